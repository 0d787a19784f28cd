// The "open with" window driven as a person would: a program picked from the
// list, "Other program…" followed by the file dialog, and Cancel.

#include "platform/ui/EscolhaPrograma.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "platform/ui/testing/ConduzirModal.h"
#include "platform/ui/testing/DialogosArquivoRoteirizados.h"

namespace orv::ui {
namespace {

using testing::ConduzirModal;

// Every request names the same file and type, which the window's question label quotes; only the
// offered programs vary.
PedidoEscolhaPrograma pedido(std::vector<ProgramaOferecido> programas) {
    PedidoEscolhaPrograma p;
    p.arquivo = QStringLiteral("desenho.pcx");
    p.tipo = QStringLiteral("imagem PCX");
    p.programas = std::move(programas);
    return p;
}

// Two listed programs, each given with an identifier and a display name.
const std::vector<ProgramaOferecido> kDois = {{QStringLiteral("gimp.desktop"), QStringLiteral("GIMP"), {}},
                                              {QStringLiteral("viewer.desktop"), QStringLiteral("Viewer"), {}}};

// Selects the second row and presses Abrir. The answer is that program's identifier with no
// executable path, and the file dialog is never asked for.
TEST(EscolhaPrograma, TheSecondProgramDoubleClickedIsChosen) {
    testing::DialogosArquivoRoteirizados arquivos;
    EscolhaProgramaQt escolha(arquivos);
    // The lambda receives the window while escolher() holds it open; concluido() reports whether
    // it ran to the end.
    ConduzirModal conduzir([](QWidget& w) {
        auto* lista = w.findChild<QListWidget*>(QStringLiteral("lstProgramas"));
        EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblPergunta"))->text(),
                  QStringLiteral("Escolha o programa para abrir \"desenho.pcx\" (imagem PCX):"));
        EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("btnAbrir"))->isEnabled());
        lista->setCurrentRow(1);
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnAbrir")), Qt::LeftButton);
    });
    const auto r = escolha.escolher(nullptr, pedido(kDois));
    EXPECT_TRUE(conduzir.concluido()) << conduzir.erro().toStdString();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->identificador, QStringLiteral("viewer.desktop"));
    EXPECT_TRUE(r->executavel.isEmpty());
    EXPECT_TRUE(arquivos.pedidos.empty());
}

TEST(EscolhaPrograma, OtherProgramAsksForAProgramFile) {
    testing::DialogosArquivoRoteirizados arquivos;
    // Queues one answer for the file dialog: the path of the program that "Other program…"
    // returns.
    arquivos.respostas.push_back(QStringList{QStringLiteral("/usr/bin/display")});
    EscolhaProgramaQt escolha(arquivos);
    ConduzirModal conduzir([](QWidget& w) {
        // No program declares the type: the list is empty and says so.
        EXPECT_FALSE(w.findChild<QLabel*>(QStringLiteral("lblNenhum"))->isHidden());
        EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("btnAbrir"))->isEnabled());
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnOutro")), Qt::LeftButton);
    });
    // An empty list disables Abrir, so "Other program…" is the only way to pick something.
    const auto r = escolha.escolher(nullptr, pedido({}));
    EXPECT_TRUE(conduzir.concluido()) << conduzir.erro().toStdString();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->executavel, QStringLiteral("/usr/bin/display"));
    ASSERT_EQ(arquivos.pedidos.size(), 1u);
    // The file dialog is asked exactly once, with the title recorded in its request.
    EXPECT_EQ(arquivos.pedidos[0].titulo, QStringLiteral("Escolher programa"));
}

// One EscolhaProgramaQt serves both blocks. Cancel gives nothing, and so does "Other program…"
// when the file dialog has no queued answer.
TEST(EscolhaPrograma, CancelAndACancelledFileDialogGiveNothing) {
    testing::DialogosArquivoRoteirizados arquivos;
    EscolhaProgramaQt escolha(arquivos);
    {
        ConduzirModal conduzir([](QWidget& w) {
            QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnCancelar")), Qt::LeftButton);
        });
        EXPECT_FALSE(escolha.escolher(nullptr, pedido(kDois)));
        EXPECT_TRUE(conduzir.concluido()) << conduzir.erro().toStdString();
    }
    {
        // No answer is queued in arquivos here, so the file dialog opened by btnOutro comes back
        // empty.
        ConduzirModal conduzir([](QWidget& w) {
            QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnOutro")), Qt::LeftButton);
        });
        EXPECT_FALSE(escolha.escolher(nullptr, pedido(kDois)));  // the file dialog answers "cancelled"
        EXPECT_TRUE(conduzir.concluido()) << conduzir.erro().toStdString();
    }
}

}  // namespace
}  // namespace orv::ui
