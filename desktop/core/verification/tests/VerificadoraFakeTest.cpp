// The verification driver over recording fakes of the signing server's
// Verificador, Carimbo, Certificado and CRL: what it asks the server, what
// each result holds, which failures it keeps to itself and which status it
// gives back.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "MundoFake.h"
#include "desktop/core/verification/TOrvVerificadora.h"
#include "platform/os/StateLocations.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::desktop::testes {
namespace {

namespace fs = std::filesystem;

constexpr int kSemCarimbo = -30018;

// A signer certificate "S<i>" with a two-element path (itself, "RAIZ").
void signatario(MundoFake& m, int i) {
    const std::string id = "S" + std::to_string(i);
    Respostas& r = m.cert(id);
    r.numeros["getCountCertificadosCadeia"] = 2;
    r.textos["getHashCadeiaCertificacao#0"] = id;
    r.textos["getHashCadeiaCertificacao#1"] = "RAIZ";
    r.numeros["setCRL"] = 1;
    m.cert("RAIZ").numeros["setCRL"] = 0;
    m.verificador->objetos["getCertificado#" + std::to_string(i)] = m.objetoCert(id);
    m.verificador->textos["getDescricao#" + std::to_string(i)] = "descricao " + std::to_string(i);
    m.verificador->numeros["getStatusAssinatura#" + std::to_string(i)] = 1;
    m.verificador->numeros["getStatusCarimboTempo#" + std::to_string(i)] = kSemCarimbo;
}

// A token answering `status` at 15/06/2030 12:00:00 UTC for signature i.
void carimbo(MundoFake& m, int i, int status) {
    auto r = std::make_shared<Respostas>();
    r->numeros["getStatus"] = status;
    r->textos["getDataUTC"] = "15/06/2030 12:00:00";
    r->textos["getDataCalculada"] = "15/06/2030 09:00:00";
    r->objetos["getCertificadoCarimbadora"] = m.objetoCert("TSA");
    orv::com::ComPtr<ICarimbo> c;
    FakeICarimbo::create(c, m.roteiro, r, "carimbo" + std::to_string(i));
    m.verificador->objetos["getCarimboAssinatura#" + std::to_string(i)] = orv::com::ComPtr<orv::com::IUnknown>(c.get());
    m.verificador->numeros["getStatusCarimboTempo#" + std::to_string(i)] = status;
}

void crls(MundoFake& m, int n) {
    m.verificador->numeros["getCountCRLs"] = n;
    for (int k = 0; k < n; ++k) {
        orv::com::ComPtr<ICRL> c;
        FakeICRL::create(c, m.roteiro, std::make_shared<Respostas>(), "lcr" + std::to_string(k));
        m.verificador->objetos["getLCR#" + std::to_string(k)] = orv::com::ComPtr<orv::com::IUnknown>(c.get());
    }
}

class Driver : public ::testing::Test {
protected:
    orv::testing::TempStateTree arvore;
    MundoFake m;
    void SetUp() override {
        m.verificador->numeros["verifiqueAssinatura"] = 1;
        m.verificador->numeros["extrairDocumento"] = 1;
        m.verificador->numeros["verifiqueAssinaturaDetached"] = 1;
        m.verificador->numeros["verifiqueAssinaturaMem"] = 1;
        m.verificador->textos["getNomeArquivo"] = "contrato.pdf";
    }
};

TEST_F(Driver, ZeroSignaturesGiveTheVerificationStatusAndNoList) {
    m.verificador->numeros["extrairDocumento"] = -30025;
    TOrvVerificadora v(m.contexto());
    EXPECT_EQ(v.verifiqueAssinatura("/docs/contrato.pdf.p7s"), 1);
    EXPECT_EQ(v.getStatusExtracao(), -30025);
    EXPECT_EQ(v.getAssinaturas(), nullptr);
    EXPECT_TRUE(m.roteiro->houve("verificador.extrairDocumento(\"/docs/contrato.pdf.p7s\", \"" +
                                 v.getDiretorioTemporario() + "contrato.pdf\", 2, 0, 1)"));
}

TEST_F(Driver, TheExtractionFolderGoesWithTheVerifier) {
    std::string pasta;
    {
        TOrvVerificadora v(m.contexto());
        pasta = v.getDiretorioTemporario();
        ASSERT_TRUE(std::filesystem::is_directory(pasta));
        std::ofstream(pasta + "contrato.pdf") << "extraido";
    }
    EXPECT_FALSE(std::filesystem::exists(pasta));
}

// The extraction has its own status: whether it answers a code or fails
// outright, the verification's status and every signature's verdict stay,
// and no result names a document that is not this signature's (a file left
// at that path by an earlier verification goes).
struct CasoExtracao {
    const char* nome;
    int status;     // the server's answer to extrairDocumento
    bool falha;     // the call itself fails
    int esperado;   // getStatusExtracao
};
void PrintTo(const CasoExtracao& c, std::ostream* os) { *os << c.nome; }
class Extracao : public Driver, public ::testing::WithParamInterface<CasoExtracao> {};
TEST_P(Extracao, FailedExtractionNeverReplacesTheVerdict) {
    const CasoExtracao& c = GetParam();
    m.verificador->numeros["getCountAssinaturas"] = 2;
    signatario(m, 0);
    signatario(m, 1);
    m.verificador->numeros["getStatusAssinatura#1"] = -30011;
    m.verificador->numeros["extrairDocumento"] = c.status;
    if (c.falha) m.verificador->falhas.insert("extrairDocumento");
    TOrvVerificadora v(m.contexto());
    const std::string antigo = v.getDiretorioTemporario() + "contrato.pdf";
    std::ofstream(antigo) << "documento de uma verificacao anterior";

    EXPECT_EQ(v.verifiqueAssinatura("/docs/contrato.pdf.p7s"), 1);
    EXPECT_EQ(v.getStatusExtracao(), c.esperado);
    ASSERT_NE(v.getAssinaturas(), nullptr);
    ASSERT_EQ(v.getAssinaturas()->size(), 2u);
    EXPECT_EQ(v.getAssinaturas()->at(0)->getStatusAssinatura(), 1);
    EXPECT_EQ(v.getAssinaturas()->at(1)->getStatusAssinatura(), -30011);
    for (const auto& a : *v.getAssinaturas()) EXPECT_EQ(a->getArquivoExtraido(), "");
    EXPECT_FALSE(fs::exists(antigo));

    // Detached and in-memory verifications extract nothing.
    v.verifiqueAssinaturaDetached("/docs/a.p7d", "/docs/a.pdf");
    EXPECT_EQ(v.getStatusExtracao(), 0);
}
INSTANTIATE_TEST_SUITE_P(Tabela, Extracao,
                         ::testing::Values(CasoExtracao{"CannotCreate", -30016, false, -30016},
                                           CasoExtracao{"NotDecodable", -30002, false, -30002},
                                           CasoExtracao{"CallFails", 1, true, -1}),
                         [](const ::testing::TestParamInfo<CasoExtracao>& i) { return std::string(i.param.nome); });

TEST_F(Driver, OneSignatureWithoutTokenCarriesTheServersAnswers) {
    m.verificador->numeros["getCountAssinaturas"] = 1;
    signatario(m, 0);
    m.verificador->textos["getDataUTC"] = "01/02/2030 10:00:00";
    m.verificador->textos["getDataCalculada"] = "01/02/2030 07:00:00";
    m.verificador->textos["getHashDocumentoOriginal"] = "ABCDEF";
    m.verificador->numeros["getStatusCertificado"] = -608;
    m.verificador->numeros["getStatusCadeia"] = 0x20;
    TOrvVerificadora v(m.contexto());
    ASSERT_EQ(v.verifiqueAssinatura("/docs/contrato.pdf.p7s"), 1);
    ASSERT_NE(v.getAssinaturas(), nullptr);
    ASSERT_EQ(v.getAssinaturas()->size(), 1u);
    const TOrvAssinaturaDigital& a = *v.getAssinaturas()->at(0);
    EXPECT_EQ(a.getCertificado()->getIdCertificado(), "S0");
    EXPECT_EQ(a.getCarimboTempo(), nullptr);
    EXPECT_EQ(a.getArquivo(), "/docs/contrato.pdf.p7s");
    EXPECT_EQ(a.getArquivoExtraido(), v.getDiretorioTemporario() + "contrato.pdf");
    EXPECT_EQ(a.getDescricao(), "descricao 0");
    EXPECT_EQ(a.getDataUTC(), "01/02/2030 10:00:00");
    EXPECT_EQ(a.getDataCalculada(), "01/02/2030 07:00:00");
    EXPECT_EQ(a.getHashDocumentoOriginal(), "ABCDEF");
    EXPECT_EQ(a.getStatusAssinatura(), 1);
    EXPECT_EQ(a.statusCertificado(), -608);
    EXPECT_EQ(a.statusCadeia(), 0x20);
    EXPECT_EQ(m.roteiro->contar("cert:S0.setDataVerifica"), 0);
}

// Three signers: a valid token (the signer and its path judged at the token's
// UTC time against each CRL of the file), an invalid one (shown by the
// attached verification, no date applied) and one the server cannot hand
// out (no token; the signatures after it are still read).
TEST_F(Driver, ThreeSignersWithValidInvalidAndUnreadableTokens) {
    m.verificador->numeros["getCountAssinaturas"] = 3;
    for (int i = 0; i < 3; ++i) signatario(m, i);
    carimbo(m, 0, 1);
    carimbo(m, 1, -30034);
    m.verificador->numeros["getStatusCarimboTempo#2"] = 1;
    m.verificador->falhas.insert("getCarimboAssinatura#2");
    crls(m, 2);
    TOrvVerificadora v(m.contexto());
    ASSERT_EQ(v.verifiqueAssinatura("/docs/contrato.pdf.p7s"), 1);
    ASSERT_EQ(v.getAssinaturas()->size(), 3u);
    const auto& r = *v.getAssinaturas();
    ASSERT_NE(r[0]->getCarimboTempo(), nullptr);
    EXPECT_EQ(r[0]->getCarimboTempo()->getCertificadoCarimbadora()->getIdCertificado(), "TSA");
    ASSERT_NE(r[1]->getCarimboTempo(), nullptr);
    EXPECT_EQ(r[1]->getCarimboTempo()->getStatus(), -30034);
    EXPECT_EQ(r[2]->getCarimboTempo(), nullptr);
    EXPECT_EQ(r[2]->getCertificado()->getIdCertificado(), "S2");

    // The UTC text goes on unchanged (not the local one).
    EXPECT_EQ(m.roteiro->contar("cert:S0.setDataVerifica(\"15/06/2030 12:00:00\")"), 2);  // itself and its element
    EXPECT_EQ(m.roteiro->contar("cert:RAIZ.setDataVerifica(\"15/06/2030 12:00:00\")"), 1);
    EXPECT_EQ(m.roteiro->contar("cert:S1.setDataVerifica"), 0);
    EXPECT_EQ(m.roteiro->contar("cert:S2.setDataVerifica"), 0);
    // Per path element and CRL: setCRL on the signer and on the element; the
    // status is asked again only where the CRL was taken.
    EXPECT_EQ(m.roteiro->contar("cert:S0.setCRL"), 2 * 2 + 2);  // the signer per element and CRL, its own element per CRL
    EXPECT_EQ(m.roteiro->contar("cert:RAIZ.setCRL"), 2);
    EXPECT_EQ(m.roteiro->contar("cert:RAIZ.status"), 0);
    EXPECT_EQ(m.roteiro->contar("lcr0.finalizar"), 2);
    EXPECT_EQ(m.roteiro->contar("lcr1.finalizar"), 2);
}

TEST_F(Driver, DetachedAndMemoryKeepOnlyValidTokens) {
    m.verificador->numeros["getCountAssinaturas"] = 2;
    signatario(m, 0);
    signatario(m, 1);
    carimbo(m, 0, 1);
    carimbo(m, 1, -30034);
    m.verificador->textos["getArquivo"] = "conteudo assinado";
    TOrvVerificadora v(m.contexto());
    ASSERT_EQ(v.verifiqueAssinaturaDetached("/docs/a.p7d", "/docs/a.pdf"), 1);
    EXPECT_NE(v.getAssinaturas()->at(0)->getCarimboTempo(), nullptr);
    EXPECT_EQ(v.getAssinaturas()->at(1)->getCarimboTempo(), nullptr);
    EXPECT_EQ(v.getAssinaturas()->at(1)->getArquivo(), "/docs/a.p7d");
    EXPECT_EQ(v.getAssinaturas()->at(1)->getArquivoExtraido(), "/docs/a.pdf");
    EXPECT_EQ(m.roteiro->contar("verificador.extrairDocumento"), 0);

    ASSERT_EQ(v.verifiqueAssinaturaMem("3082"), 1);
    EXPECT_EQ(v.getAssinaturas()->at(1)->getCarimboTempo(), nullptr);
    EXPECT_EQ(v.getAssinaturas()->at(0)->getArquivo(), "conteudo assinado");
    EXPECT_EQ(v.getAssinaturas()->at(0)->getArquivoExtraido(), "");
}

// A failure after the server answered is reported as -1, never as the 1 of
// the verification; the results read before it stay.
TEST_F(Driver, FailureWhileReadingResultsIsReportedNotOne) {
    m.verificador->numeros["getCountAssinaturas"] = 3;
    for (int i = 0; i < 3; ++i) signatario(m, i);
    m.verificador->falhas.insert("getCertificado#1");
    TOrvVerificadora v(m.contexto());
    EXPECT_EQ(v.verifiqueAssinatura("/docs/contrato.pdf.p7s"), -1);
    ASSERT_NE(v.getAssinaturas(), nullptr);
    EXPECT_EQ(v.getAssinaturas()->size(), 1u);
    EXPECT_EQ(v.verifiqueAssinaturaDetached("/docs/a.p7d", "/docs/a"), -1);
}

// A server that hands out a null certificate or a null token: the result
// holds a certificate without object (its "without object" answers) and no
// time stamp; nothing crashes and the next signature is read.
TEST_F(Driver, NullObjectsFromTheServerGiveEmptyAnswers) {
    m.verificador->numeros["getCountAssinaturas"] = 2;
    signatario(m, 0);
    signatario(m, 1);
    m.verificador->objetos.erase("getCertificado#0");
    m.verificador->numeros["getStatusCarimboTempo#0"] = 1;  // says there is one, hands out none
    TOrvVerificadora v(m.contexto());
    ASSERT_EQ(v.verifiqueAssinatura("/docs/a.p7s"), 1);
    ASSERT_EQ(v.getAssinaturas()->size(), 2u);
    const TOrvAssinaturaDigital& a = *v.getAssinaturas()->at(0);
    EXPECT_EQ(a.getCarimboTempo(), nullptr);
    ASSERT_NE(a.getCertificado(), nullptr);
    EXPECT_FALSE(a.getCertificado()->temObjeto());
    EXPECT_EQ(a.getCertificado()->getIdCertificado(), "");
    EXPECT_EQ(a.getCertificado()->status(), -2);
    EXPECT_EQ(v.getAssinaturas()->at(1)->getCertificado()->getIdCertificado(), "S1");
}

TEST_F(Driver, VerificationCallFailingGivesMinusOneAndFreesOldResults) {
    m.verificador->numeros["getCountAssinaturas"] = 1;
    signatario(m, 0);
    TOrvVerificadora v(m.contexto());
    ASSERT_EQ(v.verifiqueAssinatura("/docs/a.p7s"), 1);
    ASSERT_EQ(v.getAssinaturas()->size(), 1u);
    m.verificador->falhas.insert("verifiqueAssinatura");
    EXPECT_EQ(v.verifiqueAssinatura("/docs/a.p7s"), -1);
    ASSERT_NE(v.getAssinaturas(), nullptr);
    EXPECT_TRUE(v.getAssinaturas()->empty());
    m.verificador->falhas.insert("isArquivoAssinadoDetached");
    EXPECT_THROW(v.isArquivoAssinadoDetached("/x"), ErroDesktop);
}

TEST_F(Driver, EachDriverHasItsOwnPrivateFolderAndFinalisesItsVerifier) {
    {
        TOrvVerificadora a(m.contexto()), b(m.contexto());
        EXPECT_NE(a.getDiretorioTemporario(), b.getDiretorioTemporario());
        struct stat st {};
        ASSERT_EQ(::stat(a.getDiretorioTemporario().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(a.getDiretorioTemporario().back(), '/');
        EXPECT_EQ(fs::path(a.getDiretorioTemporario()).parent_path().parent_path(), orv::os::privateTempDir());
    }
    EXPECT_EQ(m.roteiro->contar("verificador.inicialize"), 2);
    EXPECT_EQ(m.roteiro->contar("verificador.finalize"), 2);
}

struct CasoNome {
    const char* gravado;      // the document name recorded in the signature
    const char* assinatura;   // the signature file
    const char* extraido;     // the name in the driver's folder
};
class NomeExtraido : public ::testing::TestWithParam<CasoNome> {};
TEST_P(NomeExtraido, KeepsASafeLastComponentAndRepairsTheExtension) {
    orv::testing::TempStateTree arvore;
    MundoFake m;
    m.verificador->textos["getNomeArquivo"] = GetParam().gravado;
    TOrvVerificadora v(m.contexto());
    EXPECT_EQ(v.caminhoExtracao(GetParam().assinatura), v.getDiretorioTemporario() + GetParam().extraido);
}
INSTANTIATE_TEST_SUITE_P(
    Tabela, NomeExtraido,
    ::testing::Values(CasoNome{"contrato pdf.p7s", "/d/x.p7s", "contrato.pdf"},
                      CasoNome{"contrato pdf", "/d/x.p7s", "contrato.pdf"},
                      CasoNome{"contrato.pdf", "/d/x.p7s", "contrato.pdf"},
                      CasoNome{"Laudo.PDF.P7S.p7s", "/d/x.p7s", "Laudo.PDF"},
                      CasoNome{"", "/d/relatorio.txt.p7s", "relatorio.txt"},
                      CasoNome{"", "/d/planilha xlsx.P7S", "planilha.xlsx"},
                      CasoNome{"../../.ssh/authorized_keys", "/d/x.p7s", "authorized_keys"},
                      CasoNome{"C:\\Users\\fulano\\nota.xml", "/d/x.p7s", "nota.xml"},
                      CasoNome{"..", "/d/oficio.doc.p7s", "oficio.doc"},
                      CasoNome{"a\nb.pdf", "/d/oficio.doc.p7s", "oficio.doc"},
                      CasoNome{"", "/d/.p7s", "documento"}));

TEST(ExtensaoConhecida, FirstMatchOfTheTableWins) {
    orv::testing::TempStateTree arvore;
    MundoFake m;
    TOrvVerificadora v(m.contexto());
    EXPECT_TRUE(v.isExtensaoConhecida("/x/IMAGEM.RPPM"));
    EXPECT_EQ(v.getExtensaoEncontrada(), "rppm");
    EXPECT_TRUE(v.isExtensaoConhecida("pagina.mhtml"));
    EXPECT_EQ(v.getExtensaoEncontrada(), "mhtml");  // "html" comes later in the table
    EXPECT_FALSE(v.isExtensaoConhecida("arquivo.exe"));
    EXPECT_EQ(v.getExtensaoEncontrada(), "mhtml");
}

}  // namespace
}  // namespace orv::desktop::testes
