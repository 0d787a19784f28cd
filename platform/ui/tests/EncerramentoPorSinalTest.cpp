// A signal while a modal dialog runs: the dialog closes as rejected (its
// nested loop does not keep the program alive), a question asked afterwards
// is not shown, and the program's status is 128 + the signal. Each case runs
// in a child process (a death test): the handler is one per process and the
// end it asks for cannot be taken back.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/EncerramentoPorSinal.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/RoteiroUI.h"

namespace orv::ui {
namespace {

class EncerramentoPorSinalDeathTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

[[noreturn]] void falhar(const std::string& motivo) {
    std::cerr << motivo << '\n';
    std::_Exit(1);
}

// Two nested dialogs (a message box over a question), both closed by one
// signal; the code that showed them carries on and ends with the status.
TEST_P(EncerramentoPorSinalDeathTest, FechaOsDialogosAbertosENaoMostraOutros) {
    const int sinal = GetParam();
    EXPECT_EXIT(
        {
            EncerramentoPorSinal encerramento;
            QDialog pergunta;
            int resultadoCaixa = -1;
            QTimer::singleShot(50, &pergunta, [&] {
                QMessageBox caixa(QMessageBox::Warning, QStringLiteral("Orv Signer"), QStringLiteral("Aviso"),
                                  QMessageBox::Ok);
                QTimer::singleShot(100, [sinal] { ::raise(sinal); });
                resultadoCaixa = executorModal().executar(caixa);
            });
            QElapsedTimer relogio;
            relogio.start();
            const int r = executorModal().executar(pergunta);
            if (r != mrCancel || pergunta.isVisible()) falhar("the question was not rejected");
            if (resultadoCaixa == -1) falhar("the message box never ran");
            if (relogio.elapsed() > 5000) falhar("the dialogs outlived the signal");
            if (!isEncerramentoPedido()) falhar("the end was not asked for");
            // A question asked while unwinding is never shown.
            QDialog depois;
            bool mostrada = false;
            QTimer::singleShot(0, &depois, [&] { mostrada = depois.isVisible(); });
            if (executorModal().executar(depois) != mrCancel || mostrada) falhar("a later dialog was shown");
            if (encerramento.sinal() != sinal || encerramento.verificar() != 128 + sinal) falhar("wrong signal");
            std::_Exit(encerramento.status(0));
        },
        ::testing::ExitedWithCode(128 + GetParam()), "");
}

// The scripted runner of an installed program (a dialog held open by a
// "wait" step) gives way to the signal as the Qt runner does.
TEST_P(EncerramentoPorSinalDeathTest, ORoteiroTambemCede) {
    const int sinal = GetParam();
    EXPECT_EXIT(
        {
            EncerramentoPorSinal encerramento;
            ExecutorModalRoteirizado roteiro(lerRoteiro(QStringLiteral("wait 20000\nfrmPergunta accept\n")), QString());
            definirExecutorModal(&roteiro);
            QDialog pergunta;
            pergunta.setObjectName(QStringLiteral("frmPergunta"));
            QTimer::singleShot(200, [sinal] { ::raise(sinal); });
            QElapsedTimer relogio;
            relogio.start();
            if (executorModal().executar(pergunta) != mrCancel) falhar("the scripted answer came");
            if (relogio.elapsed() > 5000) falhar("the scripted wait outlived the signal");
            QDialog depois;
            if (executorModal().executar(depois) != mrCancel) falhar("a later dialog ran");
            definirExecutorModal(nullptr);
            std::_Exit(encerramento.verificar());
        },
        ::testing::ExitedWithCode(128 + GetParam()), "");
}

// Without the event loop (a blocking wait between two steps), verificar()
// reads the signal at once.
TEST_P(EncerramentoPorSinalDeathTest, VerificarLeSemOLaco) {
    const int sinal = GetParam();
    EXPECT_EXIT(
        {
            EncerramentoPorSinal encerramento;
            if (encerramento.verificar() != 0) falhar("a signal before any came");
            ::raise(sinal);
            std::_Exit(encerramento.verificar());
        },
        ::testing::ExitedWithCode(128 + GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(Sinais, EncerramentoPorSinalDeathTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "TERM" : info.param == SIGHUP ? "HUP" : "INT");
                         });

}  // namespace
}  // namespace orv::ui
