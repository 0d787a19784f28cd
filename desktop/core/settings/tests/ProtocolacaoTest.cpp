/*
 * Tests TOrvConfiguracaoProtocolacao, which reads the time-stamp settings of OrvSigner.ini when it
 * is built and on recarregar: the numbered server sections TSPK1 to TSPK20, the [ServidorTSPK]
 * preselection and digest, and the [Autenticacao] certificate choice. Most cases are tables that
 * pair one file's text with what the getters must return. They pin down which damaged values fall
 * back to a default and which raise ini::ConvertError out of the constructor.
 */
#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "desktop/core/settings/TOrvConfiguracaoProtocolacao.h"
#include "platform/ini/Conversions.h"
#include "platform/ini/ProfileFile.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::configuracao {
namespace {

using testing::gravar;

class Protocolacao : public ::testing::Test {
protected:
    orv::testing::TempStateTree tree;
    std::filesystem::path ini = tree.root() / "OrvSigner.ini";
};

struct CasoChecked {
    const char* linha;  // the checked line of [TSPK1], or "" for none
    bool marcado;
};

class ProtocolacaoChecked : public Protocolacao, public ::testing::WithParamInterface<CasoChecked> {};

// Only a value of 0 ticks the server; 1, an empty value, a missing line and a non-number all leave
// it unticked without raising. The "CHECKED = 0" case shows the key matches regardless of case and
// with spaces around '='.
TEST_P(ProtocolacaoChecked, OnlyZeroTicksAServer) {
    gravar(ini, std::string("[TSPK1]\nName=ACT\nHostName=act.example\nPortNumber=3180\n") + GetParam().linha);
    const TOrvConfiguracaoProtocolacao p(ini);
    const TServidorProtocolacao s = p.getServidor(0);
    EXPECT_EQ(s.checked, GetParam().marcado);
    EXPECT_EQ(s.Name, "ACT");
    EXPECT_EQ(s.HostName, "act.example");
    EXPECT_EQ(s.PortNumber, 3180);
}

INSTANTIATE_TEST_SUITE_P(Table, ProtocolacaoChecked,
                         ::testing::Values(CasoChecked{"checked=0\n", true}, CasoChecked{"checked=1\n", false},
                                           CasoChecked{"checked=\n", false}, CasoChecked{"", false},
                                           CasoChecked{"CHECKED = 0\n", true}, CasoChecked{"checked=x\n", false}));

// The stamps' digest as the configuration window saves it; a value it never
// writes is SHA-1, and a reload sees a digest saved meanwhile.
struct CasoAlgoritmo {
    const char* linha;  // the AlgoritmoHash line of [ServidorTSPK], or "" for none
    int algoritmo;
};

class ProtocolacaoAlgoritmo : public Protocolacao, public ::testing::WithParamInterface<CasoAlgoritmo> {};

// Each case then saves 512 through a separate ProfileFile and reloads, so recarregar must replace
// the digest read at construction.
TEST_P(ProtocolacaoAlgoritmo, SavedDigestIsReadAndReloaded) {
    gravar(ini, std::string("[ServidorTSPK]\nOpcaoSelecao=0\n") + GetParam().linha);
    TOrvConfiguracaoProtocolacao p(ini);
    EXPECT_EQ(p.getAlgoritmoHash(), GetParam().algoritmo);
    ini::ProfileFile(ini).writeString("ServidorTSPK", "AlgoritmoHash", "512");
    p.recarregar();
    EXPECT_EQ(p.getAlgoritmoHash(), 512);
}

// Only 256, 512 and 1 are taken; "SHA256", 384, an empty value or no line all read as 1, and the
// spaces around " 256 " are dropped.
INSTANTIATE_TEST_SUITE_P(Table, ProtocolacaoAlgoritmo,
                         ::testing::Values(CasoAlgoritmo{"AlgoritmoHash=256\n", 256},
                                           CasoAlgoritmo{"AlgoritmoHash=512\n", 512},
                                           CasoAlgoritmo{"AlgoritmoHash=1\n", 1},
                                           CasoAlgoritmo{"AlgoritmoHash= 256 \n", 256},
                                           CasoAlgoritmo{"AlgoritmoHash=SHA256\n", 1},
                                           CasoAlgoritmo{"AlgoritmoHash=384\n", 1},
                                           CasoAlgoritmo{"AlgoritmoHash=\n", 1}, CasoAlgoritmo{"", 1}));

TEST_F(Protocolacao, AServerUntickedInTheFileIsUntickedOnReload) {
    gravar(ini, "[TSPK3]\nName=A\nchecked=0\n");
    TOrvConfiguracaoProtocolacao p(ini);
    // [TSPK3] is index 2; checked=0 makes it ticked before the file changes.
    ASSERT_TRUE(p.getServidor(2).checked);
    ini::ProfileFile(ini).writeString("TSPK3", "checked", "1");
    // The reload reads checked=1 and the server becomes unticked; a reload clears a tick instead
    // of keeping the earlier one.
    EXPECT_EQ(p.recarregar(), 1);
    EXPECT_FALSE(p.getServidor(2).checked);
}

// [TSPK20] is index 19, the last slot: 20 and -1 raise std::out_of_range. An empty port gives 318,
// and a section that is absent gives an empty, unticked server on that port.
TEST_F(Protocolacao, EmptyPortGives318AndMissingSectionsAreEmptyServers) {
    gravar(ini, "[TSPK20]\nName=Last\nPortNumber=\n");
    const TOrvConfiguracaoProtocolacao p(ini);
    EXPECT_EQ(p.getServidor(19).Name, "Last");
    EXPECT_EQ(p.getServidor(19).PortNumber, 318);
    EXPECT_EQ(p.getServidor(0), (TServidorProtocolacao{"", "", 318, false}));
    EXPECT_THROW(p.getServidor(20), std::out_of_range);
    EXPECT_THROW(p.getServidor(-1), std::out_of_range);
}

TEST_F(Protocolacao, ANonNumericPortReachesTheCaller) {
    gravar(ini, "[TSPK2]\nPortNumber=abc\n");
    // Unlike a damaged checked value, a port that is not a number raises out of the constructor.
    EXPECT_THROW(TOrvConfiguracaoProtocolacao{ini}, ini::ConvertError);
}

struct CasoAutenticacao {
    const char* secao;
    int modo;
    const char* hash;
};

class ProtocolacaoAutenticacao : public Protocolacao, public ::testing::WithParamInterface<CasoAutenticacao> {};

// Each case pairs an [Autenticacao] text with the expected mode and hash.
TEST_P(ProtocolacaoAutenticacao, ModeAndCertificate) {
    gravar(ini, GetParam().secao);
    const TOrvConfiguracaoProtocolacao p(ini);
    EXPECT_EQ(p.getEscolherCertificado(), GetParam().modo);
    EXPECT_EQ(p.getHashCertificadoAutenticacao(), GetParam().hash);
}

// The hash is returned only in mode 2: modes 0 and 1 give an empty hash even when
// HashCertificadoAut is set, and a missing, empty or unknown choice (7) reads as mode 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ProtocolacaoAutenticacao,
    ::testing::Values(CasoAutenticacao{"", 1, ""}, CasoAutenticacao{"[Autenticacao]\nEscolherCertificado=\n", 1, ""},
                      CasoAutenticacao{"[Autenticacao]\nEscolherCertificado=0\nHashCertificadoAut=AB\n", 0, ""},
                      CasoAutenticacao{"[Autenticacao]\nEscolherCertificado=2\nHashCertificadoAut=AB12\n", 2, "AB12"},
                      CasoAutenticacao{"[Autenticacao]\nEscolherCertificado=1\nHashCertificadoAut=AB\n", 1, ""},
                      CasoAutenticacao{"[Autenticacao]\nEscolherCertificado=7\n", 1, ""}));

// The preselected server is read only when OpcaoSelecao=1; its port " 3318 " is trimmed before
// conversion.
TEST_F(Protocolacao, PreSelectedServerOnlyWithOpcaoSelecaoOne) {
    gravar(ini, "[ServidorTSPK]\nOpcaoSelecao=1\nServidor=ACT Teste\nHost=127.0.0.1\nPorta= 3318 \n");
    const TOrvConfiguracaoProtocolacao p(ini);
    EXPECT_TRUE(p.isServidorPadrao());
    EXPECT_EQ(p.getServidorPadrao(), (TServidorProtocolacao{"ACT Teste", "127.0.0.1", 3318, false}));

    // With OpcaoSelecao=0 the bad port is never converted, so no exception, and the server stays
    // empty.
    gravar(ini, "[ServidorTSPK]\nOpcaoSelecao=0\nServidor=ACT\nPorta=abc\n");
    const TOrvConfiguracaoProtocolacao q(ini);
    EXPECT_FALSE(q.isServidorPadrao());
    EXPECT_EQ(q.getServidorPadrao().Name, "");

    // With OpcaoSelecao=1 an empty Porta raises, unlike an empty PortNumber in a TSPK section,
    // which gives 318.
    gravar(ini, "[ServidorTSPK]\nOpcaoSelecao=1\nServidor=ACT\nPorta=\n");
    EXPECT_THROW(TOrvConfiguracaoProtocolacao{ini}, ini::ConvertError);
}

}  // namespace
}  // namespace orv::configuracao
