/*
 * Tests TOrvConfiguracaoGeral, which reads the OrvSigner.ini groups (signed-document folder,
 * proxy, security, update, CRL download, certificate checking, time-stamp servers) when it is
 * built and again on recarregar, and the free lerConfigVerificacaoCertificado. Each test writes
 * the file's bytes with gravar before building the reader, so what a getter returns is what that
 * read found. The cases cover a missing file, a full file, a value that fails to convert partway
 * through the read, and a reload after the file was saved again.
 */
#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "desktop/core/settings/TOrvConfiguracaoGeral.h"
#include "platform/os/StateLocations.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::configuracao {
namespace {

using testing::gravar;

class ConfiguracaoGeral : public ::testing::Test {
protected:
    orv::testing::TempStateTree tree;
    // Only a path: nothing exists there until a test calls gravar, which is how the missing-file
    // case is made.
    std::filesystem::path ini = tree.root() / "OrvSigner.ini";
};

TEST_F(ConfiguracaoGeral, AMissingFileGivesTheReadersDefaults) {
    const TOrvConfiguracaoGeral g(ini);
    EXPECT_EQ(g.getConfigDiretorioDocumento().Modo, 0);
    EXPECT_FALSE(g.getConfigProxy().AtivarProxy);
    EXPECT_EQ(g.getConfigProxy().Porta, 8080);  // AtivarProxy "0" is not empty: the rest is read
    // A missing EscolherCertificado means the fixed certificate here
    // (the start-up values read the opposite default).
    EXPECT_TRUE(g.isCertificadoFixo());
    // The start-up reader in ConfiguracaoInicial.cpp uses "0" for this same missing key; this
    // reader gives an empty string.
    EXPECT_EQ(g.getHashCertificado(), "");
    EXPECT_FALSE(g.isNaoBaixarLCR());
    EXPECT_EQ(g.getTipoAtualizacao(), 0);
    EXPECT_EQ(g.getConfigVerificacaoCertificado().CPFeCNPJ, 0);
    // The nested protocol settings read their own [Autenticacao] default, 1, independent of the
    // [Seguranca] choice above.
    EXPECT_EQ(g.getConfiguracaoProtocolacao().getEscolherCertificado(), 1);
    EXPECT_EQ(g.getCaminhoIni(), ini);
}

TEST_F(ConfiguracaoGeral, ReadsEveryGroup) {
    // Several keys read inverted or loosely: AtivarProxy=-1 counts as on, EscolherCertificado=0
    // means the fixed certificate, Download=0 means do not download the CRL, and checked=0 ticks
    // the server.
    gravar(ini,
           "[Geral]\nDeixarDocAssinadoDirCorrente=1\nDirDocumentoAssinado=/srv/assinados\n"
           "[ConfigProxy]\nAtivarProxy=-1\nURLProxy=proxy.local\nPorta=3128\nUsuario=ana\nSenha=s3nha\n"
           "[Seguranca]\nEscolherCertificado=0\nHashCertificado=0123456789ABCDEF0123456789ABCDEF01234567\n"
           "[Atualizacao]\ntipo=2\n[LCR]\nDownload=0\n"
           "[VerificacaoCertificado]\nCPFeCNPJ=1\nCaracteresEspeciaisAssunto=2\n"
           "[TSPK1]\nName=ACT\nchecked=0\n");
    const TOrvConfiguracaoGeral g(ini);
    EXPECT_EQ(g.getConfigDiretorioDocumento().Modo, 1);
    EXPECT_EQ(g.getConfigDiretorioDocumento().Diretorio, "/srv/assinados");
    const TConfigProxy p = g.getConfigProxy();
    EXPECT_TRUE(p.AtivarProxy);
    EXPECT_EQ(p.URLProxy, "proxy.local");
    EXPECT_EQ(p.Porta, 3128);
    EXPECT_EQ(p.Usuario, "ana");
    EXPECT_EQ(p.Senha, "s3nha");
    EXPECT_TRUE(g.isCertificadoFixo());
    EXPECT_EQ(g.getHashCertificado(), "0123456789ABCDEF0123456789ABCDEF01234567");
    EXPECT_EQ(g.getTipoAtualizacao(), 2);
    EXPECT_TRUE(g.isNaoBaixarLCR());
    EXPECT_EQ(g.getConfigVerificacaoCertificado().CPFeCNPJ, 1);
    EXPECT_EQ(g.getConfigVerificacaoCertificado().CaracteresEspeciaisAssunto, 2);
    // Server index 0 is the [TSPK1] section: indexes start at zero while the section numbers start
    // at one.
    EXPECT_TRUE(g.getConfiguracaoProtocolacao().getServidor(0).checked);
}

// The checker's options every window takes: the user's settings file, and
// zeros while there is none (not the program folder's defaults).
TEST_F(ConfiguracaoGeral, CheckerOptionsComeFromTheUsersSettingsFile) {
    // The free function reads the settings folder's file, not `ini`, so the user's file is removed
    // first to reach the no-file case.
    const std::filesystem::path usuario = orv::os::settingsDir() / "OrvSigner.ini";
    std::filesystem::remove(usuario);
    EXPECT_EQ(lerConfigVerificacaoCertificado().CPFeCNPJ, 0);
    EXPECT_EQ(lerConfigVerificacaoCertificado().CaracteresEspeciaisAssunto, 0);
    gravar(usuario, "[VerificacaoCertificado]\nCPFeCNPJ=1\nCaracteresEspeciaisAssunto=1\n");
    EXPECT_EQ(lerConfigVerificacaoCertificado().CPFeCNPJ, 1);
    EXPECT_EQ(lerConfigVerificacaoCertificado().CaracteresEspeciaisAssunto, 1);
}

// One damaged file and the three values the reader must report after the read stops partway.
struct CasoParcial {
    const char* nome;
    const char* conteudo;
    bool proxyAtivo;
    bool certificadoFixo;
    bool naoBaixarLCR;
};

class ConfiguracaoGeralParcial : public ConfiguracaoGeral, public ::testing::WithParamInterface<CasoParcial> {};

// A value that does not convert stops the reading there; what was read
// stays, the rest keeps its start value, and nothing raises.
TEST_P(ConfiguracaoGeralParcial, ADamagedValueKeepsTheStartValuesOfTheRest) {
    gravar(ini, GetParam().conteudo);
    TOrvConfiguracaoGeral g(ini);
    EXPECT_EQ(g.getConfigProxy().AtivarProxy, GetParam().proxyAtivo);
    EXPECT_EQ(g.isCertificadoFixo(), GetParam().certificadoFixo);
    EXPECT_EQ(g.isNaoBaixarLCR(), GetParam().naoBaixarLCR);
    EXPECT_NO_THROW(g.recarregar());
}

// The expected values show how far each read got: in BadProxyPort AtivarProxy=True is taken as on,
// then Porta=x stops the read, so Download=0 is never reached and isNaoBaixarLCR stays false. In
// BadUpdateType the missing choice gives the fixed certificate before tipo=x stops the read; in
// EmptyChoiceSkipsUpdateType an empty choice reads as not fixed, tipo is skipped, and Download=0
// is reached.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfiguracaoGeralParcial,
    ::testing::Values(
        CasoParcial{"BadFolderMode", "[Geral]\nDeixarDocAssinadoDirCorrente=x\n[ConfigProxy]\nAtivarProxy=1\n[LCR]\nDownload=0\n",
                    false, false, false},
        CasoParcial{"BadProxyFlag", "[ConfigProxy]\nAtivarProxy=sim\n[LCR]\nDownload=0\n", false, false, false},
        CasoParcial{"BadProxyPort", "[ConfigProxy]\nAtivarProxy=True\nPorta=x\n[LCR]\nDownload=0\n", true, false, false},
        CasoParcial{"BadUpdateType", "[ConfigProxy]\nAtivarProxy=\n[Atualizacao]\ntipo=x\n[LCR]\nDownload=0\n", false, true,
                    false},
        CasoParcial{"EmptyChoiceSkipsUpdateType",
                    "[Seguranca]\nEscolherCertificado=\n[Atualizacao]\ntipo=x\n[LCR]\nDownload=0\n", false, false, true},
        CasoParcial{"BadTimeStampPort", "[TSPK1]\nPortNumber=x\n[LCR]\nDownload=0\n", false, false, false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(ConfiguracaoGeral, ReloadSeesAChangeSavedMeanwhile) {
    gravar(ini, "[LCR]\nDownload=1\n");
    TOrvConfiguracaoGeral g(ini);
    EXPECT_FALSE(g.isNaoBaixarLCR());
    // Rewritten under the same open reader; nothing changes until recarregar re-reads the file.
    gravar(ini, "[LCR]\nDownload=0\n[Seguranca]\nEscolherCertificado=1\n");
    g.recarregar();
    EXPECT_TRUE(g.isNaoBaixarLCR());
    EXPECT_FALSE(g.isCertificadoFixo());
}

}  // namespace
}  // namespace orv::configuracao
