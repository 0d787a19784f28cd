// The status rule and the checker's combination of rules over recording
// fakes of the signing server's Certificado: chain error bits, path flags and
// revocation answers the test PKI cannot produce on demand, rules that fail
// midway, options, the overall level and the lookup by identifier.

#include <gtest/gtest.h>

#include "MundoFake.h"
#include "desktop/core/icpbrasil/RegrasICPBrasil.h"
#include "desktop/core/icpbrasil/TVerificaICPBrasil.h"
#include "desktop/core/texts/TextoIdioma.h"

namespace orv::desktop::testes {
namespace {

// erroCadeia and statusCadeia are set on the element itself; verificarCadeia and status are the
// fake server's answers.
struct CasoStatus {
    const char* nome;
    int erroCadeia;
    int verificarCadeia;
    int status;
    int statusCadeia;
    const char* motivo;
    int nivel;
    std::vector<std::string> mensagens;
    // In the rows below this is false exactly where erroCadeia is non-zero, whatever the level.
    bool valido;  // the information line "Este certificado é válido."
};
void PrintTo(const CasoStatus& c, std::ostream* os) { *os << c.nome; }

const std::string kIndeterminada =
    "A identificação digital não foi revogada ou não foi\r\n possível determinar as informações de revogação\r\n "
    "deste certificado.";

class RegraStatus : public ::testing::TestWithParam<CasoStatus> {};
TEST_P(RegraStatus, GivesTheLevelAndMessages) {
    orv::idioma::IdiomaAtual = 1;
    const CasoStatus& c = GetParam();
    MundoFake m;
    Respostas& r = m.cert("EL");
    r.numeros["verificarCadeiaCertificacao"] = c.verificarCadeia;
    r.numeros["status"] = c.status;
    r.textos["getMotivoRevogacao"] = c.motivo;
    // A fixed revocation date keeps the "Data de Revogação" line predictable.
    r.textos["getDataRevogacao"] = "15/06/2010 09:00:00";
    TOrvCertificadoCadeia elemento("EL", m.contexto());
    elemento.setErroCadeia(c.erroCadeia);
    elemento.setStatusCadeia(c.statusCadeia);
    // The status is returned by value yet still points at elemento, as the last check requires.
    const TCertificadoStatus s = regras::status(elemento);
    EXPECT_EQ(s.getNivel(), c.nivel);
    EXPECT_EQ(s.getMensagensErro(), c.mensagens);
    EXPECT_EQ(s.getMensagensInformacao(),
              c.valido ? std::vector<std::string>{"Este certificado é válido."} : std::vector<std::string>{});
    EXPECT_EQ(s.getCertificado(), &elemento);
}
// Error bits combine and their messages keep this order: 0x4|0x20 gives the revoked line, then the
// root line. -201 adds three trust-list lines after the incomplete-path one. -608, -703 and -704
// are warnings led by kIndeterminada. With bit 0x20, -705 shows only the root line. For -901,
// reason "1" reads key compromise and "10" privilege removal, while "7" and "" read not specified.
// A statusCadeia of 0x8 empties the messages but keeps the error.
INSTANTIATE_TEST_SUITE_P(
    Tabela, RegraStatus,
    ::testing::Values(
        CasoStatus{"Valido", 0, 1, 1, 0, "", 0, {}, true},
        CasoStatus{"RevogadoERaiz", 0x4 | 0x20, 1, 1, 0, "", 1,
                   {"Este certificado está revogado.",
                    "Este certificado raiz da autoridade de certificação não é confiável porque não está no "
                    "armazenamento das autoridades de certificação da raiz de confiança."},
                   false},
        CasoStatus{"TempoEExtensao", 0x1 | 0x100, 1, 1, 0, "", 1,
                   {"O certificado expirou ou não é válido ainda.", "Este certificado contém uma extensão inválida"},
                   false},
        CasoStatus{"SemLcr", 0x1000000, 1, 1, 0, "", 1, {"Este certificado não contém sua LCR instalada!!"}, false},
        CasoStatus{"PoliticaNaoEmitida", 0x2000000, 1, 1, 0, "", 1,
                   {"Política do caminho de certificação não emitida"}, false},
        CasoStatus{"CaminhoIncompleto", 0, 0x10000, 1, 0, "", 1, {"Caminho de certificação está incompleto!!"}, true},
        CasoStatus{"CaminhoNaoConstruido", 0, -201, 1, 0, "", 1,
                   {"Caminho de certificação está incompleto!!",
                    "Lista de certificados confiáveis não contém um tempo válido",
                    "Lista de certificados confiáveis não contém uma assinatura válida",
                    "Lista de certificados confiáveis não é válida para uso"},
                   true},
        CasoStatus{"EmissorAusente", 0, 1, -608, 0, "", 2,
                   {kIndeterminada, "Não foi possível carregar o certificado do emissor"}, true},
        CasoStatus{"LcrAindaNaoValida", 0, 1, -703, 0, "", 2,
                   {kIndeterminada, "A LCR instalada não é válida na data atual\r\ne não é adequada para validar o "
                                    "certificado"},
                   true},
        CasoStatus{"LcrExpirada", 0, 1, -704, 0, "", 2,
                   {kIndeterminada, "A LCR instalada está expirada e\r\nnão é adequada para validar o certificado"}, true},
        CasoStatus{"LcrAusenteComErro", 0x20, 1, -705, 0, "", 1,
                   {"Este certificado raiz da autoridade de certificação não é confiável porque não está no "
                    "armazenamento das autoridades de certificação da raiz de confiança."},
                   false},
        CasoStatus{"Revogado", 0, 1, -901, 0, "1", 1,
                   {"Este certificado está revogado.", "Data de Revogação: 15/06/2010 09:00:00",
                    "Motivo de Revogação: Compromisso da chave"},
                   true},
        CasoStatus{"RevogadoSemMotivo", 0, 1, -901, 0, "", 1,
                   {"Este certificado está revogado.", "Data de Revogação: 15/06/2010 09:00:00",
                    "Motivo de Revogação: Não especificado"},
                   true},
        CasoStatus{"RevogadoMotivo10", 0, 1, -901, 0, "10", 1,
                   {"Este certificado está revogado.", "Data de Revogação: 15/06/2010 09:00:00",
                    "Motivo de Revogação: Remoção de privilégio"},
                   true},
        CasoStatus{"RevogadoMotivo7", 0, 1, -901, 0, "7", 1,
                   {"Este certificado está revogado.", "Data de Revogação: 15/06/2010 09:00:00",
                    "Motivo de Revogação: Não especificado"},
                   true},
        CasoStatus{"RaizRevogada", 0, 1, -901, 0x8, "1", 1, {}, true}),
    [](const ::testing::TestParamInfo<CasoStatus>& i) { return std::string(i.param.nome); });

// With language 2 the -705 answer gives the English indeterminate text and an empty string for the
// line that exists only in Portuguese. The language is restored right after the call because
// IdiomaAtual is global and the other tests expect Portuguese.
TEST(RegraStatusIdioma, TableMessagesFollowTheLanguagePortugueseOnlyOnesAreEmpty) {
    MundoFake m;
    m.cert("EL").numeros["verificarCadeiaCertificacao"] = 1;
    m.cert("EL").numeros["status"] = -705;
    TOrvCertificadoCadeia elemento("EL", m.contexto());
    orv::idioma::IdiomaAtual = 2;
    const TCertificadoStatus s = regras::status(elemento);
    orv::idioma::IdiomaAtual = 1;
    EXPECT_EQ(s.getMensagensInformacao(), std::vector<std::string>{"This certificate is valid."});
    EXPECT_EQ(s.getMensagensErro(),
              (std::vector<std::string>{"Digital id not revoked or it was not possible\r\nto determine the revocation info",
                                        ""}));
}

// The level keeps the worst finding, not the numeric maximum: an error outranks a warning although
// the tables write error as 1 and warning as 2. Once it is an error, later warnings or conforming
// updates leave it unchanged.
TEST(NivelConformidade, ErrorWinsOverWarningAndStays) {
    TCertificadoStatus s;
    s.atualizarNivel(ncAlerta);
    EXPECT_EQ(s.getNivel(), ncAlerta);
    s.atualizarNivel(ncErro);
    EXPECT_EQ(s.getNivel(), ncErro);
    s.atualizarNivel(ncAlerta);
    s.atualizarNivel(ncConforme);
    EXPECT_EQ(s.getNivel(), ncErro);
}

// A signer "EE" under "AC" under "RAIZ", every answer conforming.
struct Caminho {
    MundoFake m;
    std::shared_ptr<const ContextoCom> contexto;
    Caminho() {
        orv::idioma::IdiomaAtual = 1;
        for (const char* id : {"EE", "AC", "RAIZ"}) {
            Respostas& r = m.cert(id);
            r.numeros["verificarCadeiaCertificacao"] = 1;
            // All three answer the same count and hashes, so whichever certificate is asked, the
            // path reads EE, AC, RAIZ.
            r.numeros["getCountCertificadosCadeia"] = 3;
            r.textos["getHashCadeiaCertificacao#0"] = "EE";
            r.textos["getHashCadeiaCertificacao#1"] = "AC";
            r.textos["getHashCadeiaCertificacao#2"] = "RAIZ";
            r.textos["getDataInicio"] = "01/01/2020 00:00:00";
            r.textos["getDataTermino"] = "01/01/2099 00:00:00";
            r.numeros["getTamanhoChave"] = 2048;
            r.numeros["getCountUsoChaves"] = 3;
            r.numeros["getTipoICPBrasil"] = 9;
        }
        for (const char* ac : {"AC", "RAIZ"}) {
            m.cert(ac).numeros["isAC"] = 1;
            m.cert(ac).textos["getUsoChaves#0"] = "4";
            m.cert(ac).textos["getUsoChaves#1"] = "2";
            m.cert(ac).numeros["getCountUsoChaves"] = 2;
        }
        Respostas& ee = m.cert("EE");
        ee.textos["getUsoChaves#0"] = "128";
        ee.textos["getUsoChaves#1"] = "64";
        ee.textos["getUsoChaves#2"] = "32";
        ee.numeros["getCountFinalidades"] = 1;
        ee.textos["getFinalidades"] = "1.3.6.1.5.5.7.3.2";
        ee.textos["getCPF"] = "12345678900";  // wrong check digits: only the CPF option finds it
        // The context is built after the catalogue is set. A test that changes the catalogue calls
        // m.contexto() again rather than reusing contexto, as the catalogue test does.
        m.catalogo = std::make_shared<const CatalogoRaizes>(std::vector<std::string>{"RAIZ"}, "");
        contexto = m.contexto();
    }
};

TEST(Verificador, ConformingSignerAndPath) {
    Caminho c;
    TOrvCertificado ee("EE", c.contexto);
    TVerificaICPBrasil v;
    v.setCertificado(&ee);
    v.verificar();
    ASSERT_NE(v.getStatusAssinante(), nullptr);
    EXPECT_EQ(v.getStatusAssinante()->getNivel(), ncConforme);
    EXPECT_TRUE(v.getStatusAssinante()->getMensagensErro().empty());
    // The signer has its own status, so the path holds two statuses, AC and RAIZ. The lookups
    // match by identifier, and "XX", which is outside the path, gets null.
    ASSERT_EQ(v.getStatusCaminho().size(), 2u);
    EXPECT_EQ(v.getResultado(), ncConforme);
    EXPECT_EQ(v.getStatusCertificado(*v.getStatusCaminho()[1]->getCertificado()), v.getStatusCaminho()[1].get());
    EXPECT_EQ(v.getStatusCertificado(ee), v.getStatusAssinante());
    TOrvCertificado outro("XX", c.contexto);
    EXPECT_EQ(v.getStatusCertificado(outro), nullptr);
}

// One checker is reused: the second verificar starts again from the new options, so the CPF
// finding from the first run does not linger.
TEST(Verificador, CpfOptionRunsTheCpfRuleOnlyWhenOne) {
    Caminho c;
    TOrvCertificado ee("EE", c.contexto);
    TVerificaICPBrasil v;
    v.setCertificado(&ee);
    struct {
        int CPFeCNPJ = 1;
        int CaracteresEspeciaisAssunto = 0;
    } opcoes;
    v.setConfigVerificacao(opcoes);
    v.verificar();
    EXPECT_EQ(v.getStatusAssinante()->getMensagensErro(), std::vector<std::string>{"Certificado possui CPF inválido"});
    EXPECT_EQ(v.getResultado(), ncErro);
    opcoes.CPFeCNPJ = 0;
    v.setConfigVerificacao(opcoes);
    v.verificar();
    EXPECT_EQ(v.getResultado(), ncConforme);
}

// The overall result: the signer's level when it is not conforming, else
// the first path element's that is not. A signer warning (no CRL installed)
// with an authority error (a 1024-bit key) is a warning; the authority's own
// status still carries its error.
struct CasoResultado {
    const char* nome;
    // Each value is set on the fake before the signer is built, and each certificate is judged on
    // its own answer.
    int statusEE, statusAC, statusRaiz;  // the server's `status` answers
    int chaveAC;                          // the authority's key size
    int nivelAssinante, nivelAC, nivelRaiz, resultado;
};
void PrintTo(const CasoResultado& c, std::ostream* os) { *os << c.nome; }
class Resultado : public ::testing::TestWithParam<CasoResultado> {};
TEST_P(Resultado, FollowsTheSignerThenThePathInOrder) {
    const CasoResultado& k = GetParam();
    Caminho c;
    c.m.cert("EE").numeros["status"] = k.statusEE;
    c.m.cert("AC").numeros["status"] = k.statusAC;
    c.m.cert("RAIZ").numeros["status"] = k.statusRaiz;
    c.m.cert("AC").numeros["getTamanhoChave"] = k.chaveAC;
    TOrvCertificado ee("EE", c.contexto);
    TVerificaICPBrasil v;
    v.setCertificado(&ee);
    v.verificar();
    ASSERT_EQ(v.getStatusCaminho().size(), 2u);
    EXPECT_EQ(v.getStatusAssinante()->getNivel(), k.nivelAssinante);
    EXPECT_EQ(v.getStatusCaminho()[0]->getNivel(), k.nivelAC);
    EXPECT_EQ(v.getStatusCaminho()[1]->getNivel(), k.nivelRaiz);
    EXPECT_EQ(v.getResultado(), k.resultado);
}
// SignerWarningPathError: EE's -705 is a warning and AC's 1024-bit key an error, yet the result is
// the signer's warning. FirstPathWarningBeforeRootError: AC comes first in path order, so its
// warning beats RAIZ's error. OnlyTheRootInError: with signer and AC conforming, the root decides.
INSTANTIATE_TEST_SUITE_P(
    Tabela, Resultado,
    ::testing::Values(CasoResultado{"SignerWarningPathError", -705, 1, 1, 1024, ncAlerta, ncErro, ncConforme, ncAlerta},
                      CasoResultado{"SignerErrorPathWarning", -901, -705, 1, 2048, ncErro, ncAlerta, ncConforme, ncErro},
                      CasoResultado{"FirstPathWarningBeforeRootError", 1, -705, -901, 2048, ncConforme, ncAlerta, ncErro,
                                    ncAlerta},
                      CasoResultado{"OnlyTheRootInError", 1, 1, -901, 2048, ncConforme, ncConforme, ncErro, ncErro},
                      CasoResultado{"AllConforming", 1, 1, 1, 2048, ncConforme, ncConforme, ncConforme, ncConforme}),
    [](const ::testing::TestParamInfo<CasoResultado>& i) { return std::string(i.param.nome); });

// A step that fails is an error finding, never a silent "conforming"; the
// path elements after a failing one are still judged.
TEST(Verificador, AFailedStepIsAnErrorFinding) {
    Caminho c;
    // Two calls fail: the signer's key size and the authority's status. Each becomes a single
    // "could not be completed" error on its own certificate. RAIZ, judged after the failing AC,
    // stays conforming.
    c.m.cert("EE").falhas.insert("getTamanhoChave");
    c.m.cert("AC").falhas.insert("status");
    TOrvCertificado ee("EE", c.contexto);
    TVerificaICPBrasil v;
    v.setCertificado(&ee);
    v.verificar();
    EXPECT_EQ(v.getStatusAssinante()->getNivel(), ncErro);
    EXPECT_EQ(v.getStatusAssinante()->getMensagensErro(),
              std::vector<std::string>{"Não foi possível concluir a verificação deste certificado"});
    ASSERT_EQ(v.getStatusCaminho().size(), 2u);
    EXPECT_EQ(v.getStatusCaminho()[0]->getNivel(), ncErro);
    EXPECT_EQ(v.getStatusCaminho()[1]->getNivel(), ncConforme);
    EXPECT_EQ(v.getResultado(), ncErro);

    // The finding is a translated text.
    orv::idioma::IdiomaAtual = 2;
    // Running verificar again under language 2 rebuilds the finding in English. The language is
    // set back before the check so later tests keep Portuguese.
    v.verificar();
    orv::idioma::IdiomaAtual = 1;
    EXPECT_EQ(v.getStatusAssinante()->getMensagensErro(),
              std::vector<std::string>{"The check of this certificate could not be completed"});
}

TEST(Verificador, OutsideTheCatalogueOnlyTheIssuerWarningAndGeneralRules) {
    Caminho c;
    // An empty catalogue makes RAIZ a non-ICP-Brasil root, so the 512-bit key goes unreported and
    // only the issuer warning remains.
    c.m.catalogo = std::make_shared<const CatalogoRaizes>(std::vector<std::string>{}, "");
    c.m.cert("EE").numeros["getTamanhoChave"] = 512;  // the key size rule is ICP-gated
    TOrvCertificado ee("EE", c.m.contexto());
    TVerificaICPBrasil v;
    v.setCertificado(&ee);
    v.verificar();
    EXPECT_EQ(v.getStatusAssinante()->getMensagensErro(),
              std::vector<std::string>{"Certificado não é emitido por uma AC ICP-Brasil"});
    EXPECT_EQ(v.getResultado(), ncAlerta);

    // The same certificates judged under a catalogue given to the checker.
    TVerificaICPBrasil icp;
    // A catalogue given to the checker replaces the certificates' own: RAIZ becomes ICP-Brasil,
    // the issuer warning disappears and the key-size error appears.
    icp.setCatalogo(std::make_shared<const CatalogoRaizes>(std::vector<std::string>{"RAIZ"}, ""));
    icp.setCertificado(&ee);
    icp.verificar();
    EXPECT_EQ(icp.getStatusAssinante()->getMensagensErro(),
              std::vector<std::string>{"Certificado possui o tamanho da chave menor que 1024 bits"});
}

TEST(Verificador, SignerOutsideItsOwnPathIsAnError) {
    Caminho c;
    // No path elements and a -201 chain answer: no path statuses are made, the signer's first
    // message is the incomplete-path text, and the result is the signer's error.
    c.m.cert("EE").numeros["getCountCertificadosCadeia"] = 0;
    c.m.cert("EE").numeros["verificarCadeiaCertificacao"] = -201;
    TOrvCertificado ee("EE", c.contexto);
    TVerificaICPBrasil v;
    v.setCertificado(&ee);
    v.verificar();
    ASSERT_NE(v.getStatusAssinante(), nullptr);
    EXPECT_EQ(v.getStatusAssinante()->getNivel(), ncErro);
    EXPECT_EQ(v.getStatusAssinante()->getMensagensErro().front(), "Caminho de certificação está incompleto!!");
    EXPECT_TRUE(v.getStatusCaminho().empty());
    EXPECT_EQ(v.getResultado(), ncErro);
}

}  // namespace
}  // namespace orv::desktop::testes
