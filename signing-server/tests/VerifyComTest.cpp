// The classes Verificador and Carimbo through COM (registered into the
// test's own registry, created by ProgID, called through their function
// tables) and through the script host run as a process.

#include <gtest/gtest.h>

#include <sstream>

#include "VerifyComSupport.h"
#include "certificate-library/Certificate.h"
#include "certificate-library/Hash.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Runtime.h"
#include "platform/com/testing/ChamadasCom.h"
#include "signing-server/interfaces/ICRL.h"
#include "signing-server/interfaces/ICarimbo.h"
#include "signing-server/interfaces/ICertificado.h"
#include "signing-server/interfaces/IVerificador.h"

namespace orv::signing::testing {
namespace {

using namespace orv::com;
using orv::testing::criar;

// The token's serial number 0x3FD492FFA57D2701 in decimal.
const std::string kSerialToken = "4599462746142877441";

// The fixture registers the module and initialises COM afresh for every test below, and adds only
// the building of the signature those tests share.
class VerifyCom : public BaseVerifyCom {
protected:
    // Two signers (ee-company, ee-person) over one document, the CRLs inside, and a token from the test authority on signer 1.
    fs::path assinaturaComCarimbo() {
        const fs::path doc = arvore.pasta() / "acordao.txt";
        gravarTexto(doc, "Acordao da turma.\n");
        const fs::path sig = arvore.pasta() / "acordao.txt.p7s";
        // The false asks for an attached signature, and the signers keep this order, so index 0 is
        // ee-company and index 1 is ee-person throughout these tests.
        opensslAssina(doc, sig, {"ee-company", "ee-person"}, "sha256", false);
        auto m = orv::cms::SignedDataMessage::decodeFile(sig);
        // Both issuers' CRLs: judged at the token's time, every path element's
        // revocation is checked only against CRLs carried with the signature.
        m.addCrl(orv::cms::ByteView(lerArquivo(pki("intermediate-ca.crl"))));
        m.addCrl(orv::cms::ByteView(lerArquivo(pki("root-ca.crl"))));
        // The CRLs are written into the signature file before the token is attached, so
        // anexarCarimbo works on the message that already carries them.
        m.encodeToFile(sig);
        // The token request covers signer 1's signature value, not the document, which is why only
        // signer 1 gets a token.
        std::string digest = orv::certlib::calcularHash(valorAssinatura(sig, 1), 1);
        // The digest string is lowercased character by character before it goes into the token
        // request; the unsigned char cast keeps std::tolower defined for every byte.
        for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A 64-bit serial number: openssl ts steps the file's value before use.
        anexarCarimbo(sig, 1,
                      opensslCarimbo(arvore.pasta() / "tsa", digest, "sha256", "tsa", "3FD492FFA57D2700", true));
        return sig;
    }
};

// Objects that have verified nothing still answer S_OK, and the failure travels only in the out
// parameter; st is reused for every answer.
TEST_F(VerifyCom, NewObjectsAnswerWithoutResults) {
    auto v = criar<IVerificador>("OrvSignerCOM.Verificador");
    ASSERT_TRUE(v);
    INT st = 0;
    EXPECT_EQ(v->getStatusAssinatura(0, &st), S_OK);
    EXPECT_EQ(st, -30018);
    EXPECT_EQ(v->getCountAssinaturas(&st), S_OK);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(v->setFormatoDadosMemoria(2, &st), S_OK);
    EXPECT_EQ(st, -30027);
    // b is seeded with a non-null value so the check below proves getHash wrote nullptr rather
    // than leaving the argument untouched; b is never freed or read here.
    BSTR b = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(v->getHash(0, &b), S_OK);
    EXPECT_EQ(b, nullptr);
    ComPtr<ICarimbo> semToken;
    EXPECT_EQ(v->getCarimboAssinatura(0, semToken.put()), S_OK);
    EXPECT_FALSE(semToken);
    // A null path is refused with -401, the same status the engine gives an empty path.
    EXPECT_EQ(v->verifiqueAssinatura(nullptr, &st), S_OK);
    EXPECT_EQ(st, -401);

    // A Carimbo created by ProgID rather than handed out by a verification has no token behind it:
    // status and nonce are -30031, the date is empty and there is no authority certificate.
    auto c = criar<ICarimbo>("OrvSignerCOM.Carimbo");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->getStatus(&st), S_OK);
    EXPECT_EQ(st, -30031);
    EXPECT_EQ(c->getNonce(&st), S_OK);
    EXPECT_EQ(st, -30031);
    EXPECT_EQ(c->getDataUTC(&b), S_OK);
    EXPECT_EQ(texto(b), "");
    ComPtr<ICertificado> cert;
    EXPECT_EQ(c->getCertificadoCarimbadora(cert.put()), S_OK);
    EXPECT_FALSE(cert);
}

TEST_F(VerifyCom, SignersTokenAndObjectsHandedOut) {
    const fs::path sig = assinaturaComCarimbo();
    auto v = criar<IVerificador>("OrvSignerCOM.Verificador");
    ASSERT_TRUE(v);
    // Bstr::attach takes ownership of the string bstrFromUtf8 allocates, so it is freed when
    // caminho goes out of scope.
    Bstr caminho(Bstr::attach(bstrFromUtf8(sig.string())));
    INT st = 0;
    ASSERT_EQ(v->verifiqueAssinatura(caminho.get(), &st), S_OK);
    ASSERT_EQ(st, 1);
    ASSERT_EQ(v->getCountAssinaturas(&st), S_OK);
    ASSERT_EQ(st, 2);
    // Each signer is expected to report signature 1, certificate 1 and path 0; the HRESULTs are
    // not checked in this loop.
    for (INT i = 0; i < 2; ++i) {
        v->getStatusAssinatura(i, &st);
        EXPECT_EQ(st, 1);
        v->getStatusCertificado(i, &st);
        EXPECT_EQ(st, 1);
        v->getStatusCadeia(i, &st);
        EXPECT_EQ(st, 0);
    }
    BSTR b = nullptr;
    v->getArquivo(0, &b);
    EXPECT_EQ(texto(b), "Acordao da turma.\n");
    v->getArquivo(1, &b);
    EXPECT_EQ(texto(b), "");
    // Only signer 1 carries a token; signer 0 answers -30018, the same status as an index with no
    // signature at all.
    v->getStatusCarimboTempo(0, &st);
    EXPECT_EQ(st, -30018);
    v->getStatusCarimboTempo(1, &st);
    EXPECT_EQ(st, 1);
    v->getDataCarimboTempo(1, &b);
    const std::string dataToken = texto(b);
    // A date of 19 characters has the length of a form such as 15/01/2015 10:00:00; its exact
    // value is checked against the token's calculated date below.
    EXPECT_EQ(dataToken.size(), 19u);
    v->getCountCRLs(&st);
    EXPECT_EQ(st, 4);  // both CRLs once per signer that reached its certificate part
    v->getHash(0, &b);
    const std::string hash0 = texto(b);

    ComPtr<ICertificado> cert;
    ASSERT_EQ(v->getCertificado(0, cert.put()), S_OK);
    ASSERT_TRUE(cert);
    cert->getIdCertificado(&b);
    // The certificate's id is the same text as the signer's hash, which is what lets the two be
    // compared.
    EXPECT_EQ(texto(b), hash0);
    ComPtr<ICertificado> cadeia;
    ASSERT_EQ(v->getCertificadoCadeia(0, cadeia.put()), S_OK);
    EXPECT_TRUE(cadeia);
    ComPtr<ICRL> crl;
    ASSERT_EQ(v->getLCR(0, crl.put()), S_OK);
    ASSERT_TRUE(crl);
    crl->getVersao(&st);
    EXPECT_EQ(st, 1);
    ComPtr<ICRL> nenhuma;
    // With four CRLs the indices run from 0 to 3, so index 4 gives S_OK and a null object rather
    // than an error.
    EXPECT_EQ(v->getLCR(4, nenhuma.put()), S_OK);
    EXPECT_FALSE(nenhuma);

    ComPtr<ICarimbo> carimbo;
    ASSERT_EQ(v->getCarimboAssinatura(1, carimbo.put()), S_OK);
    ASSERT_TRUE(carimbo);
    // ler snapshots the token as status, version, then the six strings in list order: [2] UTC
    // date, [3] calculated date, [4] TSA hash, [5] serial, [6] policy, [7] accuracy.
    auto ler = [&] {
        std::vector<std::string> valores;
        INT n = 0;
        carimbo->getStatus(&n);
        valores.push_back(std::to_string(n));
        carimbo->getVersao(&n);
        valores.push_back(std::to_string(n));
        // The braced list needs every member pointer to have the same type, so these six getters
        // share one signature taking a BSTR*.
        for (auto metodo : {&ICarimbo::getDataUTC, &ICarimbo::getDataCalculada, &ICarimbo::getTSAHash,
                            &ICarimbo::getNumeroSerial, &ICarimbo::getPolitica, &ICarimbo::getAccuracySegundos}) {
            BSTR t = nullptr;
            (carimbo.get()->*metodo)(&t);
            // texto frees every string as it reads it, so the snapshot leaks none.
            valores.push_back(texto(t));
        }
        return valores;
    };
    const auto antes = ler();
    EXPECT_EQ(antes[0], "1");
    EXPECT_EQ(antes[1], "1");
    EXPECT_EQ(antes[3], dataToken);
    EXPECT_EQ(antes[5], kSerialToken) << "the whole serial number, not its low 32 bits (2776442625)";
    EXPECT_EQ(antes[6], "2.16.76.1.6.1");
    ComPtr<ICertificado> tsa;
    ASSERT_EQ(carimbo->getCertificadoCarimbadora(tsa.put()), S_OK);
    ASSERT_TRUE(tsa);
    tsa->getIdCertificado(&b);
    // The authority's id is the certificate hash of tsa.der, computed the same way outside COM.
    EXPECT_EQ(texto(b), orv::certlib::Certificate::getHashContexto(
                            orv::crypt::CertificateContext::fromFile(pki("tsa.der"))));

    // The token outlives the result it came from: another verification, then
    // the release of the Verificador.
    v->verifiqueAssinatura(caminho.get(), &st);
    EXPECT_EQ(ler(), antes);
    v.reset();
    // carimbo still holds its own reference after v.reset(), so the token's answers must stay
    // identical to the first snapshot.
    EXPECT_EQ(ler(), antes);
}

TEST_F(VerifyCom, ExtractionToANamedFileKeepsTheResults) {
    const fs::path sig = assinaturaComCarimbo();
    auto v = criar<IVerificador>("OrvSignerCOM.Verificador");
    Bstr caminho(Bstr::attach(bstrFromUtf8(sig.string())));
    INT st = 0;
    v->verifiqueAssinatura(caminho.get(), &st);
    const fs::path saida = arvore.pasta() / "extraido.txt";
    Bstr destino(Bstr::attach(bstrFromUtf8(saida.string())));
    // The extraction writes the content to the named file without replacing the verification
    // results, which the count of 2 below confirms.
    ASSERT_EQ(v->extrairDocumento(caminho.get(), destino.get(), 2, 0, 1, &st), S_OK);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(lerArquivo(saida), bytesDe("Acordao da turma.\n"));
    v->getCountAssinaturas(&st);
    EXPECT_EQ(st, 2);
    v->isArquivoAssinadoDetached(caminho.get(), &st);
    EXPECT_EQ(st, -30043);
}

// Through the script host, as a script reaches the dual interface.
TEST_F(VerifyCom, ScriptHostVerifiesAndReadsEachSigner) {
    const fs::path sig = assinaturaComCarimbo();
    // Calls are separated by "--". Here that means the verification, the count, the four statuses
    // of signer 1, the file name of signer 0 and the status of a signer index that does not exist.
    const Resultado r = executar({ORV_SCRIPT, "OrvSignerCOM.Verificador", "verifiqueAssinatura", sig.string(), "--",
                                  "getCountAssinaturas", "--", "getStatusAssinatura", "1", "--",
                                  "getStatusCertificado", "1", "--", "getStatusCadeia", "1", "--",
                                  "getStatusCarimboTempo", "1", "--", "getNomeArquivo", "0", "--",
                                  "getStatusAssinatura", "5"});
    ASSERT_EQ(r.codigo, 0) << r.saida;
    std::vector<std::string> valores;
    std::istringstream linhas(r.saida);
    // Each value is the text after the first '=' of an output line; lines without '=' are skipped.
    for (std::string linha; std::getline(linhas, linha);)
        if (const auto igual = linha.find('='); igual != std::string::npos) valores.push_back(linha.substr(igual + 1));
    ASSERT_EQ(valores.size(), 8u) << r.saida;
    // The eight values map in call order: verification 1, count 2, signer 1's statuses 1, 1, 0, 1,
    // an empty file name, and -30018 for index 5.
    EXPECT_EQ(valores, (std::vector<std::string>{"1", "2", "1", "1", "0", "1", "", "-30018"})) << r.saida;
}

// The objects the Verificador hands out, named in the script and called
// later in the same run, as a script does with Set c = v.getCertificado(0):
// the signer's certificate, a path certificate, a CRL, the signer's token and
// the authority's certificate inside it.
TEST_F(VerifyCom, ScriptHostCallsTheObjectsItHandsOut) {
    const fs::path sig = assinaturaComCarimbo();
    // What the same objects answer through their function tables.
    std::string idCadeia;
    {
        auto v = criar<IVerificador>("OrvSignerCOM.Verificador");
        ASSERT_TRUE(v);
        Bstr caminho(Bstr::attach(bstrFromUtf8(sig.string())));
        INT st = 0;
        ASSERT_EQ(v->verifiqueAssinatura(caminho.get(), &st), S_OK);
        ComPtr<ICertificado> cadeia;
        ASSERT_EQ(v->getCertificadoCadeia(0, cadeia.put()), S_OK);
        ASSERT_TRUE(cadeia);
        BSTR b = nullptr;
        cadeia->getIdCertificado(&b);
        idCadeia = texto(b);
    }
    // An "=name" after a call binds the object it returns to that name, and "name.method" calls it
    // later in the same run.
    const Resultado r = executar(
        {ORV_SCRIPT, "OrvSignerCOM.Verificador", "verifiqueAssinatura", sig.string(), "--", "getHash", "0", "--",
         "getCertificado", "0", "=cert", "--", "cert.getIdCertificado", "--", "getCertificadoCadeia", "0", "=cadeia",
         "--", "cadeia.getIdCertificado", "--", "getLCR", "0", "=crl", "--", "crl.getVersao", "--",
         "getCarimboAssinatura", "1", "=carimbo", "--", "carimbo.getStatus", "--", "carimbo.getNumeroSerial", "--",
         "carimbo.getCertificadoCarimbadora", "=tsa", "--", "tsa.getIdCertificado"});
    ASSERT_EQ(r.codigo, 0) << r.saida;
    std::vector<std::string> valores;
    std::istringstream linhas(r.saida);
    for (std::string linha; std::getline(linhas, linha);)
        if (const auto igual = linha.find('='); igual != std::string::npos) valores.push_back(linha.substr(igual + 1));
    ASSERT_EQ(valores.size(), 13u) << r.saida;
    const std::string hash0 = valores[1];
    const std::string idTsa =
        orv::certlib::Certificate::getHashContexto(orv::crypt::CertificateContext::fromFile(pki("tsa.der")));
    // Returned objects print as "<object>". The certificate id repeats hash0, the CRL version and
    // the token status are 1, and the serial and authority id match the values taken outside the
    // script.
    EXPECT_EQ(valores, (std::vector<std::string>{"1", hash0, "<object>", hash0, "<object>", idCadeia, "<object>", "1",
                                                 "<object>", "1", kSerialToken, "<object>", idTsa}))
        << r.saida;
}

}  // namespace
}  // namespace orv::signing::testing
