// The wrappers over recording fakes of the servers' interfaces: what each
// operation calls, in which order and with which arguments, what it gives
// back without a server object, and which failures it keeps to itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <type_traits>

#include "desktop/core/texts/TextoIdioma.h"

#include "MundoFake.h"
#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/core/wrappers/TOrvRepositorio.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::desktop::testes {
namespace {

namespace fs = std::filesystem;

// Pairs the number the fake server returns from getTipoICPBrasil with the text the wrapper must
// give for it.
struct CasoTipo {
    int servidor;
    const char* tipo;
};
class TipoICPBrasil : public ::testing::TestWithParam<CasoTipo> {};
// The answer goes on the thumbprint's Respostas before the wrapper is built, because the fake
// certificate takes that object during inicialize. The test therefore checks the wrapper's
// number-to-text mapping, not the fake.
TEST_P(TipoICPBrasil, ServerNumberBecomesTheTypeText) {
    MundoFake m;
    m.cert("AA").numeros["getTipoICPBrasil"] = GetParam().servidor;
    TOrvCertificado c("AA", m.contexto());
    EXPECT_EQ(c.getTipoICPBrasil(), GetParam().tipo);
}
// The first eight numbers map to A1 to A4 and S1 to S4. The other four cases (9, 10, -1, 0) check
// that any number outside that range gives the empty text rather than raising.
INSTANTIATE_TEST_SUITE_P(Tabela, TipoICPBrasil,
                         ::testing::Values(CasoTipo{1, "A1"}, CasoTipo{2, "A2"}, CasoTipo{3, "A3"}, CasoTipo{4, "A4"},
                                           CasoTipo{5, "S1"}, CasoTipo{6, "S2"}, CasoTipo{7, "S3"},
                                           CasoTipo{8, "S4"}, CasoTipo{9, ""}, CasoTipo{10, ""}, CasoTipo{-1, ""},
                                           CasoTipo{0, ""}));

// The inner block ends the wrapper's life before the checks, so the finalize count includes its
// destructor. A count of exactly one shows the object is finalised once, not once per getter.
TEST(TOrvCertificadoFake, CreatedByThumbprintAndFinalisedOnce) {
    MundoFake m;
    m.cert("AB12").textos["getAssuntoCN"] = "FULANO";
    {
        TOrvCertificado c("AB12", m.contexto());
        EXPECT_EQ(c.getAssuntoCN(), "FULANO");
        // This answers "AB12" only because MundoFake::cert seeds getIdCertificado with the
        // thumbprint itself.
        EXPECT_EQ(c.getIdCertificado(), "AB12");
    }
    EXPECT_TRUE(m.roteiro->houve("novo.inicialize(\"AB12\")"));
    EXPECT_EQ(m.roteiro->contar("cert:AB12.finalize"), 1);
}

// Each round uses a fresh MundoFake, so no recorded call or answer leaks between values. The value
// -202 is included to show that a negative answer also reads as true.
TEST(TOrvCertificadoFake, RestrictionIsTrueForAnyNonZeroAnswer) {
    for (int resposta : {0, 1, 5, -202}) {
        MundoFake m;
        m.cert("AA").numeros["isRestricaoCaminho"] = resposta;
        TOrvCertificado c("AA", m.contexto());
        EXPECT_EQ(c.isRestricaoCaminho(), resposta != 0) << resposta;
    }
}

// Usage texts are read by index ("#0", "#1", ...) up to the count the server gives. Each known
// number adds a line "\r\n<label>(<number>)" and sets its flag.
TEST(TOrvCertificadoFake, UsagesBecomeLabelledLinesAndFlags) {
    MundoFake m;
    Respostas& r = m.cert("AA");
    r.numeros["getCountUsoChaves"] = 3;
    r.textos["getUsoChaves#0"] = "128";
    // The unknown value 999 adds no line and sets no flag, so the expected text has only two
    // lines.
    r.textos["getUsoChaves#1"] = "999";  // outside the table: nothing
    r.textos["getUsoChaves#2"] = "32";
    r.numeros["getCountFinalidades"] = 1;
    r.textos["getFinalidades"] = "1.3.6.1.5.5.7.3.8";
    TOrvCertificado c("AA", m.contexto());
    ASSERT_NE(c.getUsoChave(), nullptr);
    EXPECT_EQ(c.getUsoChave()->getTexto(), "\r\nAssinatura Digital(128)\r\nCodificação de Chaves(32)");
    EXPECT_TRUE(c.getUsoChave()->assinaturaDigital);
    EXPECT_TRUE(c.getUsoChave()->codificacaoChaves);
    EXPECT_FALSE(c.getUsoChave()->naoRepudio);
    ASSERT_NE(c.getUsoExtendido(), nullptr);
    EXPECT_TRUE(c.getUsoExtendido()->carimboTempo);
    EXPECT_EQ(c.getUsoExtendido()->getTexto(), "\r\nCarimbo do Tempo(1.3.6.1.5.5.7.3.8)");

    // "BB" has no counts set, so zero usages give a null pointer rather than an empty object.
    TOrvCertificado semUsos("BB", m.contexto());
    EXPECT_EQ(semUsos.getUsoChave(), nullptr);
    EXPECT_EQ(semUsos.getUsoExtendido(), nullptr);
}

// A server that hands out a null certificate gives the "without object"
// answers; operations that need the object raise the desktop's exception.
TEST(TOrvCertificadoFake, NullObjectGivesTheWithoutObjectAnswers) {
    MundoFake m;
    // Passing nullptr builds a wrapper with no server object, so each getter below takes its
    // fallback answer without calling the fake.
    auto c = TOrvCertificado::CreateFromInterface(nullptr, m.contexto());
    EXPECT_EQ(c->getIdCertificado(), "");
    EXPECT_EQ(c->getAssunto(), "");
    EXPECT_EQ(c->getCPF(), "");
    EXPECT_EQ(c->getCountOIDSubjectAlternativeName(), 0);
    EXPECT_EQ(c->getTamanhoChave(), 0);
    // Without an object, status gives -2 and the chain check gives -1. Both differ from the -202
    // the fake gives for an unknown thumbprint.
    EXPECT_EQ(c->status(), -2);
    EXPECT_EQ(c->setDataVerifica("01/01/2030 00:00:00"), 0);
    EXPECT_EQ(c->verificarCadeiaCertificacao(), -1);
    EXPECT_FALSE(c->isAutoAssinada());
    EXPECT_FALSE(c->isRestricaoCaminho());
    EXPECT_EQ(c->getTipoICPBrasil(), "");
    EXPECT_TRUE(c->getCadeia().empty());
    EXPECT_FALSE(c->isRaizICPBrasil());
    // Unlike the getters above, isAC and getMotivoRevogacao have no fallback answer, so they
    // raise.
    EXPECT_THROW(c->isAC(), ErroDesktop);
    EXPECT_THROW(c->getMotivoRevogacao(), ErroDesktop);
}

TEST(TOrvCertificadoFake, FailedHResultRaisesTheDesktopException) {
    MundoFake m;
    // Listing a method name in falhas makes the fake return a failed HRESULT. The wrapper turns
    // that into ErroDesktop instead of an empty text.
    m.cert("AA").falhas.insert("getAssunto");
    TOrvCertificado c("AA", m.contexto());
    EXPECT_THROW(c.getAssunto(), ErroDesktop);
}

// The path runs from the certificate to its root, each element its own
// server object made by thumbprint, with its trust bits at its position;
// it is built once.
TEST(TOrvCertificadoFake, PathBuiltOnceWithEachElementsTrustBits) {
    MundoFake m;
    Respostas& r = m.cert("EE");
    r.numeros["getCountCertificadosCadeia"] = 3;
    r.textos["getHashCadeiaCertificacao#0"] = "EE";
    r.textos["getHashCadeiaCertificacao#1"] = "AC";
    r.textos["getHashCadeiaCertificacao#2"] = "RAIZ";
    // Bits set at index 1 and index 2 must land on the path elements at those same positions.
    r.numeros["getErrorCadeiaCertificacao#1"] = 0x4;
    r.numeros["getStatusCadeiaCertificacao#2"] = 0x8;
    m.cert("AC");
    m.cert("RAIZ");
    // This catalogue knows "RAIZ" as an ICP-Brasil root and "OUTRA" as the other root. The path's
    // last element therefore gives isRaizICPBrasil true and isRaizOrv false.
    m.catalogo = std::make_shared<const CatalogoRaizes>(std::vector<std::string>{"RAIZ"}, "OUTRA");
    TOrvCertificado c("EE", m.contexto());
    const auto& cadeia = c.getCadeia();
    ASSERT_EQ(cadeia.size(), 3u);
    EXPECT_EQ(cadeia[1]->getIdCertificado(), "AC");
    EXPECT_EQ(cadeia[1]->getErroCadeia(), 0x4);
    EXPECT_EQ(cadeia[2]->getStatusCadeia(), 0x8);
    // The second call must reuse the built path; otherwise the inicialize count below would rise
    // past four.
    c.getCadeia();
    EXPECT_EQ(m.roteiro->contar("novo.inicialize"), 4);  // the certificate and three elements, once
    EXPECT_TRUE(c.isRaizICPBrasil());
    EXPECT_FALSE(c.isRaizOrv());
    // The root's hash is the id of the path's last element.
    EXPECT_EQ(c.getHashRaiz(), "RAIZ");
}

// A path certificate that cannot be opened ends the path there.
TEST(TOrvCertificadoFake, PathKeepsTheElementsMadeBeforeAFailure) {
    MundoFake m;
    Respostas& r = m.cert("EE");
    r.numeros["getCountCertificadosCadeia"] = 3;
    r.textos["getHashCadeiaCertificacao#0"] = "EE";
    r.textos["getHashCadeiaCertificacao#1"] = "AC";
    // Failing the third hash stops the build after "AC". The two elements already made stay, and
    // since no root was reached, isRaizICPBrasil is false.
    r.falhas.insert("getHashCadeiaCertificacao#2");
    TOrvCertificado c("EE", m.contexto());
    EXPECT_EQ(c.getCadeia().size(), 2u);
    EXPECT_FALSE(c.isRaizICPBrasil());
}

TEST(TOrvCertificadoFake, UnbuiltPathAsksForTheCheckAndEndsAtNoRoot) {
    MundoFake m;
    m.cert("EE").numeros["getCountCertificadosCadeia"] = 0;
    // A zero count makes the wrapper ask the server to verify the path. A catalogue holding an
    // empty thumbprint checks that an empty path does not match it as a root.
    m.catalogo = std::make_shared<const CatalogoRaizes>(std::vector<std::string>{""}, "");
    TOrvCertificado c("EE", m.contexto());
    EXPECT_TRUE(c.getCadeia().empty());
    EXPECT_FALSE(c.isRaizICPBrasil());
    EXPECT_FALSE(c.isRaizOrv());
    // EXPECT_GE because only one verification call is required here, not an exact number of them.
    EXPECT_GE(m.roteiro->contar("cert:EE.verificarCadeiaCertificacao"), 1);
}

TEST(TOrvCertificadoFake, CrlOfTheLastCheckIsWrappedOnceAndFinalised) {
    MundoFake m;
    orv::com::ComPtr<ICRL> crl;
    // The CRL fake is stored as the certificate's getLCR answer. That stored ComPtr keeps a
    // reference after the test's own pointer is reset.
    FakeICRL::create(crl, m.roteiro, std::make_shared<Respostas>(), "lcr");
    m.cert("AA").objetos["getLCR"] = orv::com::ComPtr<orv::com::IUnknown>(crl.get());
    crl.reset();
    {
        TOrvCertificado c("AA", m.contexto());
        // The first getLCR wraps the server's object and the second returns the same pointer. The
        // call count of one below shows the server was asked only once.
        TOrvCRL* l = c.getLCR();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(c.getLCR(), l);
    }
    EXPECT_EQ(m.roteiro->contar("cert:AA.getLCR"), 1);
    // One finalizar after the block shows the wrapped CRL is finalised together with its
    // certificate wrapper.
    EXPECT_EQ(m.roteiro->contar("lcr.finalizar"), 1);
}

// All ten listed thumbprints must be known roots, and the size check shows the catalogue holds no
// others. An empty thumbprint matches neither list.
TEST(CatalogoRaizesPadrao, HoldsTheFourKnownRootsAndTheCurrentOnes) {
    const CatalogoRaizes& c = CatalogoRaizes::padrao();
    for (const char* t : {"8EFDCABC93E61E925D4D1DED181A4320A467A139", "705D2B4565C7047A540694A79AF7ABB842BDC161",
                          "A9822E6C6933C63C148C2DCAA44A5CF1AAD2C42E", "6613CD8DD541FAA46421A7D19C5D2F71FC98043A",
                          "4ACADAB14B74BF4FBA7BACE64B91801C44B8CC66", "EB732FC447B6871FA926AF79C25352CD47EFB06E",
                          "6DDB4D4416ACA4AECC900ADBE0256838287BB52C", "6C155ED7271A904A0DC040F0C857FF53BF6DB290",
                          "02FE43BA8401D92265DA3735592EF37DCD5174C3", "B8F21E4D86618E16787A4DE258142FDF2D61823C"})
        EXPECT_TRUE(c.isRaizICPBrasil(t)) << t;
    EXPECT_EQ(c.raizesICPBrasil().size(), 10u);
    EXPECT_FALSE(c.isRaizICPBrasil(""));
    EXPECT_FALSE(c.isRaizOrv(""));
}

// Writes a small file into a fresh temporary tree before each test, so the sign and stamp calls
// see a file that exists.
class ComArquivo : public ::testing::Test {
protected:
    orv::testing::TempStateTree arvore;
    fs::path arquivo = arvore.root() / "contrato.pdf";
    void SetUp() override { std::ofstream(arquivo) << "conteudo"; }
};

// Building the signer alone records exactly two calls, in this order. The setters then pass their
// bools through as 1 and 0.
TEST_F(ComArquivo, NewSignerAsksForChainCrlsAndHexadecimalFirst) {
    MundoFake m;
    TOrvAssinadora a(m.contexto());
    ASSERT_EQ(m.roteiro->chamadas.size(), 2u);
    EXPECT_EQ(m.roteiro->chamadas[0], "assinador.setAddCrlCaminhoCert(1)");
    EXPECT_EQ(m.roteiro->chamadas[1], "assinador.setFormatoDadosMemoria(0)");
    a.setFormatoDadosMemoria(true);
    a.setAddCrlCaminhoCert(false);
    EXPECT_EQ(m.roteiro->chamadas[2], "assinador.setFormatoDadosMemoria(1)");
    EXPECT_EQ(m.roteiro->chamadas[3], "assinador.setAddCrlCaminhoCert(0)");
}

// The certificate reaches the server as its thumbprint text. The server's number comes back
// unchanged, including a negative one.
TEST_F(ComArquivo, SigningPassesTheThumbprintAndGivesTheServersStatus) {
    MundoFake m;
    m.assinador->numeros["assineArquivo"] = 1;
    m.assinador->numeros["coAssineArquivo"] = -30011;
    TOrvAssinadora a(m.contexto());
    m.cert("ABCD");
    TOrvCertificado c("ABCD", m.contexto());
    EXPECT_EQ(a.assineArquivo(arquivo.string(), "", "desc", &c), 1);
    EXPECT_TRUE(m.roteiro->houve("assinador.assineArquivo(\"" + arquivo.string() + "\", \"\", \"desc\", \"ABCD\")"));
    EXPECT_EQ(a.coAssineArquivo(arquivo.string(), "/saida", "d", &c), -30011);
}

// Every way a file operation can fail gives a failure code without raising:
// a vanished file and a missing certificate their own codes, the rest -1;
// none reads as a cancellation.
TEST_F(ComArquivo, FileOperationsGiveAFailureCodeOnEveryFailure) {
    MundoFake m;
    TOrvAssinadora a(m.contexto());
    m.cert("ABCD");
    TOrvCertificado c("ABCD", m.contexto());
    // Snapshot of the calls so far. Comparing against it after the missing-file cases shows the
    // wrapper checks the file before calling the server.
    const std::size_t antes = m.roteiro->chamadas.size();
    EXPECT_EQ(a.assineArquivo((arvore.root() / "nao-existe").string(), "", "", &c), -30001);
    EXPECT_EQ(a.coAssineArquivo((arvore.root() / "nao-existe").string(), "", "", &c), -30001);
    EXPECT_EQ(m.roteiro->chamadas.size(), antes);  // no server call
    EXPECT_EQ(a.assineArquivo(arquivo.string(), "", "", nullptr), -30005);
    std::string assinatura = "velha";
    // With no certificate, assineMem returns -1 and clears the output string, so the caller is
    // never left holding the old text.
    EXPECT_EQ(a.assineMem("00", "", nullptr, assinatura), -1);
    EXPECT_EQ(assinatura, "");
    m.assinador->falhas.insert("assineArquivo");
    m.assinador->falhas.insert("coAssineArquivo");
    EXPECT_EQ(a.assineArquivo(arquivo.string(), "", "", &c), -1);
    EXPECT_EQ(a.coAssineArquivo(arquivo.string(), "", "", &c), -1);
    // Both outcome mappers read -1 as Falha, while 50001 from the stamper reads as Sucesso.
    EXPECT_EQ(desfechoAssinatura(-1), Desfecho::Falha);
    EXPECT_EQ(desfechoCarimbo(-1), Desfecho::Falha);
    EXPECT_EQ(desfechoCarimbo(50001), Desfecho::Sucesso);

    // Stamping a missing file returns its own code without any tspk call, as the zero count
    // further down shows.
    TOrvCarimbadora t(m.contexto());
    EXPECT_EQ(t.CarimbarArquivoPkcs7((arvore.root() / "nao-existe.p7s").string()), -50013);
    EXPECT_EQ(desfechoAssinatura(-30001), Desfecho::Falha);
    EXPECT_EQ(desfechoCarimbo(-50013), Desfecho::Falha);
    EXPECT_EQ(m.roteiro->contar("tspk.CarimbarArquivoPkcs7"), 0);
    m.tspk->falhas.insert("CarimbarArquivoPkcs7");
    // A failed HRESULT from the stamp call becomes -1, not an exception.
    EXPECT_EQ(t.CarimbarArquivoPkcs7(arquivo.string()), -1);
}

// Each option set in turn reaches the fake unchanged. The block ends the stamper, so its finalize
// is the last call recorded.
TEST_F(ComArquivo, StamperPassesOptionsUnchanged) {
    MundoFake m;
    m.tspk->numeros["CarimbarArquivoPkcs7"] = 50001;
    {
        TOrvCarimbadora t(m.contexto());
        m.cert("ABCD");
    TOrvCertificado c("ABCD", m.contexto());
        t.setReqAutenticada(true);
        t.setReqAutenticada(false);
        t.setAlgoritmo(224);
        t.setPorta(318);
        t.setServidor("http://act.example");
        t.setCertificadoAutenticacao(&c);
        EXPECT_EQ(t.CarimbarArquivoPkcs7(arquivo.string()), 50001);
        // A null authentication certificate raises rather than being passed on. A failing setter
        // raises too, unlike the file operations above.
        EXPECT_THROW(t.setCertificadoAutenticacao(nullptr), ErroDesktop);
        m.tspk->falhas.insert("setPorta");
        EXPECT_THROW(t.setPorta(1), ErroDesktop);
    }
    const auto& ch = m.roteiro->chamadas;
    // The stamper is built before the certificate wrapper, so its inicialize comes before the
    // certificate's own call.
    EXPECT_EQ(ch.front(), "tspk.inicialize()");
    EXPECT_TRUE(m.roteiro->houve("tspk.setReqAutenticada(1)"));
    EXPECT_TRUE(m.roteiro->houve("tspk.setReqAutenticada(0)"));
    EXPECT_TRUE(m.roteiro->houve("tspk.setAlgoritmo(224)"));
    EXPECT_TRUE(m.roteiro->houve("tspk.setPorta(318)"));
    EXPECT_TRUE(m.roteiro->houve("tspk.setCertificadoAutenticacao(\"ABCD\")"));
    EXPECT_EQ(ch.back(), "tspk.finalize()");
}

// objetoCert makes both certificate objects up front. Each getCertificado wraps its own object, so
// the two wrappers give distinct ids.
TEST(TOrvRepositorioFake, OpensTheNamedStoreAndHandsOutSeparateCertificates) {
    MundoFake m;
    m.repositorio->numeros["getCountCertificados"] = 2;
    m.repositorio->objetos["getCertificado#0"] = m.objetoCert("C0");
    m.repositorio->objetos["getCertificado#1"] = m.objetoCert("C1");
    {
        TOrvRepositorio r(taIntermediaria, m.contexto());
        ASSERT_EQ(r.getCountCertificados(), 2);
        auto a = r.getCertificado(0);
        auto b = r.getCertificado(1);
        EXPECT_EQ(a->getIdCertificado(), "C0");
        EXPECT_EQ(b->getIdCertificado(), "C1");
    }
    // taIntermediaria opens the store as "CA" with 0, and the store is finalised once when the
    // wrapper goes.
    EXPECT_TRUE(m.roteiro->houve("repositorio.inicialize(\"CA\", 0)"));
    EXPECT_EQ(m.roteiro->contar("repositorio.finalize"), 1);

    MundoFake n;
    // A store number outside the known ones makes a wrapper that never initialises a server
    // object.
    TOrvRepositorio fora(7, n.contexto());
    EXPECT_EQ(n.roteiro->contar("repositorio.inicialize"), 0);
}

// A user's cancellation is its own exception with the translated text; it is
// never an ErroDesktop, so a handler that shows failures cannot show it.
TEST(Cancelamento, CarriesTheTranslatedTextAndIsNotAFailure) {
    struct Caso {
        int idioma;
        const char* assinatura;
        const char* carimbo;
    };
    for (const Caso& c : {Caso{1, "Processo de assinatura cancelado!", "Processo de Carimbo do tempo cancelado!"},
                          Caso{2, "Signing process cancelled!", "Time stamp process cancelled!"},
                          Caso{3, "¡Proceso de firma cancelado!", "¡Proceso de Sello de tiempo cancelado!"}}) {
        // IdiomaAtual is global state; it is set back to 1 after the loop so later tests do not
        // run in another language.
        orv::idioma::IdiomaAtual = c.idioma;
        EXPECT_STREQ(ProcessoCancelado::assinatura().what(), c.assinatura);
        EXPECT_STREQ(ProcessoCancelado::carimbo().what(), c.carimbo);
    }
    orv::idioma::IdiomaAtual = 1;
    // Checked at compile time: neither class derives from the other, in either direction.
    static_assert(!std::is_base_of_v<ErroDesktop, ProcessoCancelado>);
    static_assert(!std::is_base_of_v<ProcessoCancelado, ErroDesktop>);
}

TEST(ContextoFake, ObjectsThatCannotBeMadeRaiseTheDesktopException) {
    MundoFake m;
    // The context's creator returns this HRESULT for the signer class, so the constructor raises.
    // The exception carries that same HRESULT.
    m.criacaoFalha[orv::signing::CLSID_Assinador] = orv::com::REGDB_E_CLASSNOTREG;
    EXPECT_THROW(TOrvAssinadora a(m.contexto()), ErroDesktop);
    // The construction is repeated here only to catch the exception and inspect its hresult.
    try {
        TOrvAssinadora a(m.contexto());
    } catch (const ErroDesktop& e) {
        EXPECT_EQ(e.hresult(), orv::com::REGDB_E_CLASSNOTREG);
    }
}

}  // namespace
}  // namespace orv::desktop::testes
