/*
 * Each test of the Qt choosers creates a ConduzirModal before the blocking call, so its timer is
 * already watching when exec() starts. Its action then works the real QFileDialog: selecting a
 * file, pressing Escape, or picking a folder. The last test checks the scripted choosers: answers
 * come out in queue order and every request is recorded.
 */
#include "platform/ui/DialogosArquivo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QTest>

#include <fstream>

#include "platform/os/testing/TempStateTree.h"
#include "platform/ui/testing/ConduzirModal.h"
#include "platform/ui/testing/DialogosArquivoRoteirizados.h"

namespace orv::ui {
namespace {

using testing::ConduzirModal;

class DialogosArquivoQtTest : public ::testing::Test {
protected:
    orv::testing::TempStateTree tree;
    // This depends on tree being declared above it, because members are initialised in declaration
    // order.
    QString raiz = QString::fromStdString(tree.root().string());
    DialogosArquivoQt dialogos;
};

TEST_F(DialogosArquivoQtTest, ARealChooserDrivenByTheTestGivesTheChosenFile) {
    // This creates the file that the action then selects in the dialog.
    std::ofstream((tree.root() / "documento.pdf").string()) << "x";
    PedidoArquivo pedido{QStringLiteral("Abrir"), raiz, QStringLiteral("PDF (*.pdf)")};
    ConduzirModal conduzir([&](QWidget& w) {
        auto& d = static_cast<QFileDialog&>(w);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Abrir"));
        EXPECT_EQ(d.objectName(), QStringLiteral("dlgArquivo"));
        d.selectFile(raiz + QStringLiteral("/documento.pdf"));
        static_cast<QDialog&>(d).accept();  // public in QDialog
    });
    const auto escolhido = dialogos.abrirArquivo(nullptr, pedido);
    EXPECT_TRUE(conduzir.concluido()) << conduzir.erro().toStdString();
    ASSERT_TRUE(escolhido);
    // Both sides are normalised with cleanPath, so a separator difference in the returned path
    // does not fail the comparison.
    EXPECT_EQ(QDir::cleanPath(*escolhido), QDir::cleanPath(raiz + QStringLiteral("/documento.pdf")));
}

TEST_F(DialogosArquivoQtTest, ACancelledChooserGivesNothing) {
    // Escape rejects the QDialog, so the chooser must answer nullopt.
    ConduzirModal conduzir([](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    EXPECT_FALSE(dialogos.escolherPasta(nullptr, {QStringLiteral("Pasta"), raiz, {}}));
    EXPECT_TRUE(conduzir.concluido()) << conduzir.erro().toStdString();
}

TEST_F(DialogosArquivoQtTest, AFolderChooserGivesTheFolder) {
    QDir(raiz).mkdir(QStringLiteral("saida"));
    ConduzirModal conduzir([&](QWidget& w) {
        auto& d = static_cast<QFileDialog&>(w);
        d.setDirectory(raiz + QStringLiteral("/saida"));
        // The folder itself is both the directory and the selection, so accept() returns it. Only
        // its ending is compared below, because the returned form of the path may differ.
        d.selectFile(raiz + QStringLiteral("/saida"));
        static_cast<QDialog&>(d).accept();  // public in QDialog
    });
    const auto pasta = dialogos.escolherPasta(nullptr, {QStringLiteral("Pasta"), raiz, {}});
    EXPECT_TRUE(conduzir.concluido()) << conduzir.erro().toStdString();
    ASSERT_TRUE(pasta);
    EXPECT_TRUE(QDir::cleanPath(*pasta).endsWith(QStringLiteral("/saida"))) << pasta->toStdString();
}

TEST(DialogosArquivoRoteirizados, AnswerInOrderAndRecordTheRequests) {
    testing::DialogosArquivoRoteirizados d;
    d.respostas.push_back(QStringList{QStringLiteral("/a.p7s"), QStringLiteral("/b.p7s")});
    // This is consumed by the save call, which then answers cancelled.
    d.respostas.push_back(std::nullopt);
    DialogosArquivo& i = d;
    EXPECT_EQ(i.abrirArquivos(nullptr, {QStringLiteral("t"), {}, {}}),
              (QStringList{QStringLiteral("/a.p7s"), QStringLiteral("/b.p7s")}));
    EXPECT_FALSE(i.salvarArquivo(nullptr, {QStringLiteral("s"), {}, {}}));
    EXPECT_FALSE(i.escolherPasta(nullptr, {QStringLiteral("p"), {}, {}}));  // unscripted: cancelled
    // Three requests are recorded even though only two answers were scripted, because the folder
    // call is recorded too.
    ASSERT_EQ(d.pedidos.size(), 3u);
    EXPECT_EQ(d.pedidos[1].titulo, QStringLiteral("s"));
}

}  // namespace
}  // namespace orv::ui
