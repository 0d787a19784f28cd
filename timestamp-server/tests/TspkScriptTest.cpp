// TSPK from the script host `orv-script` run as a process: created by ProgID
// and called by method names through IDispatch, one object for the whole
// run, stamping against the loopback authority. The .tsr written is checked
// by `openssl ts -verify`.

#include <gtest/gtest.h>

#include <cctype>

#include "TspkComSupport.h"
#include "platform/crypt/CertificateStore.h"

namespace orv::tspk::comtest {
namespace {

class TspkScript : public TspkTeste {};

TEST_F(TspkScript, ProtocolaArquivoPeloHostDeScript) {
    confiarRaizTeste();
    LoopbackTsa tsa(TsaOptions::defaults(pki("")));
    const fs::path doc = pasta / "peticao.txt";
    gravarTexto(doc, "peticao inicial pelo script\n");
    const fs::path saida = pasta / "saida";
    fs::create_directories(saida);
    const fs::path tsr = saida / "peticao.txt.tsr";

    const Linhas linhas = script({"OrvTSPKCom.TSPK", "getPorta", "--", "inicialize", "--", "setServidor",
                                  tsa.httpUrl(), "--", "getServidor", "--", "setTipoArqSaida", "1", "--",
                                  "setCaminhoArqSaida", saida.string(), "--", "protocolaArquivo", doc.string(), "--",
                                  "getNomeArqSaida", "--", "verificaTSR", tsr.string(), doc.string(), "--", "getTSACN",
                                  "--", "finalize", "--", "getServidor"});
    const Linhas esperadas = {
        {"__retorno", "-50111"},                     // getPorta before inicialize
        {"__retorno", tsa.httpUrl()},                // getServidor
        {"__retorno", "0"},                          // protocolaArquivo: granted
        {"__retorno", tsr.string()},                 // getNomeArqSaida
        {"__retorno", "10"},                         // verificaTSR: valid and matching
        {"__retorno", "ACT Carimbo do Tempo Teste Orv"},  // getTSACN
        {"__retorno", ""},                           // getServidor after finalize
    };
    EXPECT_EQ(linhas, esperadas);
    EXPECT_EQ(tsa.requestCount(), 1u);

    const Saida v = openssl({"ts", "-verify", "-data", doc.string(), "-in", tsr.string(), "-CAfile",
                             pki("root-ca.pem").string(), "-untrusted", pki("chain.pem").string()});
    EXPECT_NE(v.texto.find("Verification: OK"), std::string::npos) << v.texto;
}

// A run that opens a package works in the process's private temporary
// folder; the folder goes with the run.
TEST_F(TspkScript, APackageRunLeavesNothingInTmp) {
    const fs::path pacote = pasta / "danificado.tspk";
    gravarTexto(pacote, "PK nao e um pacote\n");
    int codigo = 0;
    const Linhas linhas = script({"OrvTSPKCom.TSPK", "inicialize", "--", "verificaTSPK", pacote.string()}, &codigo);
    EXPECT_EQ(codigo, 0);
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_NE(linhas[0].second, "10");  // not a valid package
    for (const auto& e : fs::directory_iterator(arvore.root() / "tmp"))
        EXPECT_NE(e.path().filename().string().rfind("orvsigner-", 0), 0u) << e.path() << " left behind";
}

// verificaTST has no direction attributes and no return value in the type
// library: the host passes all three arguments by reference and prints them
// back; the status comes back through the third.
TEST_F(TspkScript, VerificaTstDevolvePeloTerceiroArgumento) {
    const Linhas linhas = script({"OrvTSPKCom.TSPK.1", "verificaTST", "\"00\"", "\"00\"", "0", "--", "inicialize",
                                  "--", "verificaTST", "\"\"", "\"\"", "0", "--", "setReqAutenticada", "2", "--",
                                  "getReqAutenticada", "--", "setExtrairSobreescrevendo", "5", "--",
                                  "getExtrairSobreescrevendo"});
    const Linhas esperadas = {
        {"__bloco", "00"},
        {"__BlocoAssinatura", "00"},
        {"__retorno", "-50111"},        // no engine yet
        {"__bloco", ""},
        {"__BlocoAssinatura", ""},
        {"__retorno", "-50025"},        // empty token
        {"__reqAutenticada", "0"},      // 2 clears the flag
        {"__retorno", "1"},             // non-zero is stored as 1
    };
    EXPECT_EQ(linhas, esperadas);
}

// The Certificado that Repositorio.getCertificado hands out, named in the
// script and called later in the same run; its thumbprint and name are what
// openssl reads from the same certificate.
TEST_F(TspkScript, RepositorioHandsOutACertificadoTheScriptCalls) {
    namespace crypt = orv::crypt;
    crypt::CertificateStore::open(crypt::StoreScope::LocalMachine, "MY")
        .add(crypt::CertificateContext::fromDer(lerBytes(pki("ee-person.der"))), crypt::AddDisposition::Always);
    const Linhas linhas = script({"OrvTSPKCom.Repositorio", "inicialize", "MY", "1", "--", "getCountCertificados", "--",
                                  "getCertificado", "0", "=cert", "--", "cert.getIdCertificado", "--",
                                  "cert.getAssuntoCN", "--", "finalize", "--", "cert.getIdCertificado"});
    const std::string digest =
        openssl({"x509", "-in", pki("ee-person.pem").string(), "-noout", "-fingerprint", "-sha1"}).texto;
    std::string impressao;
    for (const char c : digest.substr(digest.find('=') + 1))
        if (std::isxdigit(static_cast<unsigned char>(c))) impressao.push_back(static_cast<char>(std::toupper(c)));
    const std::string assunto = openssl({"x509", "-in", pki("ee-person.pem").string(), "-noout", "-subject",
                                         "-nameopt", "multiline"}).texto;
    const auto cn = assunto.find("commonName");
    ASSERT_NE(cn, std::string::npos) << assunto;
    const std::string nome = assunto.substr(assunto.find("= ", cn) + 2,
                                            assunto.find('\n', cn) - assunto.find("= ", cn) - 2);
    const Linhas esperadas = {
        {"__retorno", "1"},              // getCountCertificados
        {"__certificado", "<object>"},   // getCertificado 0 =cert
        {"__retorno", impressao},        // cert.getIdCertificado
        {"__retorno", nome},             // cert.getAssuntoCN
        {"__retorno", impressao},        // the object outlives finalize
    };
    EXPECT_EQ(linhas, esperadas);
}

}  // namespace
}  // namespace orv::tspk::comtest
