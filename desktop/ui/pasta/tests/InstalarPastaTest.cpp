// The group's one entry fills its three slots; the windowless run without
// the servers ends with one error box, never a hang.

#include "desktop/ui/comum/testing/FakesJanelas.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>

#include "desktop/ui/pasta/InstalarPasta.h"
#include "platform/os/testing/TempStateTree.h"
#include "platform/ui/ExecutorModal.h"

namespace orv::desktop::ui::testes {
namespace {

using namespace orv::desktop::ui::falsos;

// Answers every modal dialog with OK and keeps the texts it showed.
class ExecutorQueRegistra final : public orv::ui::ExecutorModal {
public:
    int executar(QDialog& dialogo) override {
        QString texto;
        for (const QLabel* l : dialogo.findChildren<QLabel*>()) texto += l->text();
        textos << texto;
        return 1;
    }
    QStringList textos;
};

TEST(InstalarPasta, FillsItsThreeSlotsOnly) {
    FabricasJanelas f;
    instalarPasta(f);
    EXPECT_TRUE(f.abaPasta);
    EXPECT_TRUE(f.operacaoPasta);
    EXPECT_TRUE(f.execucaoSemJanela);
    EXPECT_FALSE(f.seletorCertificado);
    EXPECT_FALSE(f.configuracao);
    EXPECT_FALSE(f.documento);

    orv::testing::TempStateTree arvore;
    JanelaPrincipalFalsa principal;
    auto aba = f.abaPasta(principal, nullptr);
    ASSERT_NE(aba, nullptr);
    EXPECT_EQ(aba->widget()->objectName(), QStringLiteral("fDiretorio"));
}

TEST(InstalarPasta, TheWindowlessRunWithoutServersShowsOneError) {
    orv::testing::TempStateTree arvore;  // no server registered in this tree
    ExecutorQueRegistra executor;
    orv::ui::definirExecutorModal(&executor);
    FabricasJanelas f;
    instalarPasta(f);
    const int codigo = f.execucaoSemJanela({QStringLiteral("/nao/existe.pdf"), QStringLiteral("1")});
    orv::ui::definirExecutorModal(nullptr);
    EXPECT_EQ(codigo, 1);
    EXPECT_EQ(executor.textos.size(), 1);
}

TEST(InstalarPasta, TheFolderRunWithNothingSelectedSaysSo) {
    ExecutorQueRegistra executor;
    orv::ui::definirExecutorModal(&executor);
    FabricasJanelas f;
    instalarPasta(f);
    JanelaPrincipalFalsa principal;
    f.operacaoPasta(principal, OperacaoArquivo::Assinar);
    orv::ui::definirExecutorModal(nullptr);
    ASSERT_EQ(executor.textos.size(), 1);
    EXPECT_TRUE(executor.textos[0].contains(QString::fromUtf8("Você não selecionou um arquivo.")));
}

}  // namespace
}  // namespace orv::desktop::ui::testes
