// What a dialog's end means to the code that asked: only the answers the
// dialog gives itself pass; a dialog closed without one (its close button,
// the window manager's close, Escape) answers Cancel, with the Qt runner
// and the scripted one alike.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>

#include <functional>

#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/RoteiroUI.h"

namespace orv::ui {
namespace {

struct FimDoDialogo {
    const char* nome;
    std::function<void(QDialog&)> fim;
    int resposta;
};

void PrintTo(const FimDoDialogo& f, std::ostream* os) { *os << f.nome; }

class ExecutorModalFim : public ::testing::TestWithParam<FimDoDialogo> {};

TEST_P(ExecutorModalFim, OnlyTheDialogsOwnAnswersPass) {
    QDialog dialogo;
    QTimer::singleShot(50, &dialogo, [&] { GetParam().fim(dialogo); });
    // A dialog still open after 5 s fails the case rather than hang.
    QTimer::singleShot(5000, &dialogo, [&] { dialogo.done(99); });
    EXPECT_EQ(executorModal().executar(dialogo), GetParam().resposta);
    EXPECT_FALSE(dialogo.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Fins, ExecutorModalFim,
    ::testing::Values(
        // The title bar's close button, and the window manager's close, come
        // to the dialog as a close event.
        FimDoDialogo{"CloseButton", [](QDialog& d) { d.close(); }, mrCancel},
        FimDoDialogo{"Escape",
                     [](QDialog& d) {
                         QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                         QCoreApplication::sendEvent(&d, &tecla);
                     },
                     mrCancel},
        FimDoDialogo{"Reject", [](QDialog& d) { d.reject(); }, mrCancel},
        FimDoDialogo{"Accept", [](QDialog& d) { d.accept(); }, mrOk},
        FimDoDialogo{"Yes", [](QDialog& d) { d.done(mrYes); }, mrYes},
        FimDoDialogo{"No", [](QDialog& d) { d.done(mrNo); }, mrNo},
        FimDoDialogo{"Cancel", [](QDialog& d) { d.done(mrCancel); }, mrCancel}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(ExecutorModalRoteiro, AScriptedRejectIsACancelAndAnAcceptAnOk) {
    ExecutorModalRoteirizado roteiro(lerRoteiro(QStringLiteral("dlg reject\ndlg accept\n")), QString());
    QDialog d;
    d.setObjectName(QStringLiteral("dlg"));
    EXPECT_EQ(roteiro.executar(d), mrCancel);
    EXPECT_EQ(roteiro.executar(d), mrOk);
}

}  // namespace
}  // namespace orv::ui
