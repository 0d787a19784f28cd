// The classes Certificado, CRL and Repositorio from the script host
// `orv-script` run as a process, by ProgID and method names through
// IDispatch, as a script reaches them. Values are compared with what the
// openssl command line reads from the same files.

#include <gtest/gtest.h>

#include <algorithm>

#include "CertComSupport.h"
#include "certificate-library/Codificacao.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::signing::testing {
namespace {

// A script: one object, the calls in order, and every output value in the
// order the host printed them (each getter prints exactly one).
class Roteiro {
public:
    // Method calls start after the host path and the ProgID, at index 2.
    explicit Roteiro(std::string progId) : argv_{ORV_SCRIPT, std::move(progId)} {}
    // Every call after the first is preceded by "--". Example: chamar("a").chamar("b", {"1"})
    // gives host, progId, "a", "--", "b", "1".
    Roteiro& chamar(const std::string& metodo, const std::vector<std::string>& args = {}) {
        if (argv_.size() > 2) argv_.push_back("--");
        argv_.push_back(metodo);
        argv_.insert(argv_.end(), args.begin(), args.end());
        return *this;
    }
    // Runs the host once for the whole script. Only lines holding "=" count, and the value is the
    // text after the first "=", unescaped; calls with no result print nothing, so the tests'
    // indices skip them.
    std::vector<std::string> executarTodos() const {
        const Resultado r = executar(argv_);
        // A nonzero exit is reported with the whole output, but the values are still returned.
        EXPECT_EQ(r.codigo, 0) << r.saida;
        std::vector<std::string> valores;
        for (const auto& l : linhasDe(r.saida)) {
            const auto igual = l.find('=');
            if (igual != std::string::npos) valores.push_back(semEscapes(l.substr(igual + 1)));
        }
        return valores;
    }

private:
    std::vector<std::string> argv_;
};

class CertComScript : public ::testing::Test {
protected:
    void SetUp() override { registrarServidor(); }
    FusoUtc fuso;  // the host inherits TZ: dates in UTC
    ArvoreComPki arvore;
};

// Fingerprints from openssl are hex pairs joined by colons; the server gives bare hex, so "AB:CD"
// becomes "ABCD".
std::string semDoisPontos(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ':'), s.end());
    return s;
}

TEST_F(CertComScript, CertificadoGettersAgreeWithOpenssl) {
    for (const std::string stem : {"ee-person", "ee-company", "intermediate-ca"}) {
        SCOPED_TRACE(stem);
        const std::string pem = pki(stem + ".pem").string();
        const std::string b64 = orv::certlib::codificarBase64(lerArquivo(pki(stem + ".der")));
        const auto v = Roteiro("OrvSignerCOM.Certificado")
                           .chamar("InicializeCertBase64", {"\"" + b64 + "\""})
                           .chamar("getIdCertificado")
                           .chamar("getNumeroSerial")
                           .chamar("getDataInicio")
                           .chamar("getDataTermino")
                           .chamar("getAssuntoCN")
                           .chamar("getEmissorCN")
                           .chamar("getAssunto")
                           .chamar("getTamanhoChave")
                           .chamar("isAC")
                           .chamar("getCountAssuntoOU")
                           .chamar("status")
                           .executarTodos();
        // Twelve calls, eleven values: InicializeCertBase64 prints none.
        ASSERT_EQ(v.size(), 11u);
        const std::string x = openssl({"x509", "-in", pem, "-noout", "-serial", "-fingerprint", "-sha1", "-startdate",
                                       "-enddate", "-text"});
        const NomeOpenssl assunto = nomeOpenssl("x509", pem, "-subject");
        // getIdCertificado is the SHA-1 thumbprint.
        EXPECT_EQ(v[0], semDoisPontos(valorOpenssl(x, "sha1 Fingerprint")));
        // The stored bytes: ee-company's C0FFEE01 keeps its sign byte.
        const std::string serial = valorOpenssl(x, "serial");
        // openssl prints the serial without the leading zero byte. A first digit 8 to F means DER
        // kept a 00 sign byte, so it is prefixed; a serial such as 1A2B is compared unchanged.
        EXPECT_EQ(v[1], std::string("89ABCDEF").find(serial.front()) != std::string::npos ? "00" + serial : serial);
        if (stem == "ee-company") {
            EXPECT_EQ(v[1], "00C0FFEE01");
        }
        EXPECT_EQ(v[2], dataDoOpenssl(valorOpenssl(x, "notBefore")));
        EXPECT_EQ(v[3], dataDoOpenssl(valorOpenssl(x, "notAfter")));
        EXPECT_EQ(v[4], assunto.primeiro("CN"));
        EXPECT_EQ(v[5], nomeOpenssl("x509", pem, "-issuer").primeiro("CN"));
        EXPECT_EQ(v[6], assunto.texto());
        // Takes the four characters after "Public-Key: (", so "(2048 bit)" gives "2048"; this
        // assumes a four-digit key size.
        EXPECT_EQ(v[7], x.substr(x.find("Public-Key: (") + 13, 4));
        EXPECT_EQ(v[8], x.find("CA:TRUE") != std::string::npos ? "1" : "0");
        EXPECT_EQ(v[9], std::to_string(assunto.valores("OU").size()));
        EXPECT_EQ(v[10], "1") << "valid and not revoked with the PKI in the stores";
    }
}

TEST_F(CertComScript, CertificadoByThumbprintWithItsChainAndCrl) {
    const auto v = Roteiro("OrvSignerCOM.Certificado.1")
                       .chamar("status")
                       .chamar("isAutoAssinada")
                       .chamar("getLCR")
                       .chamar("inicialize", {arvore.pessoa()})
                       .chamar("getCPF")
                       .chamar("verificarCadeiaCertificacao")
                       .chamar("getCountCertificadosCadeia")
                       .chamar("getHashCadeiaCertificacao", {"2"})
                       .chamar("verificarCRL")
                       .chamar("getLCR")
                       .chamar("finalize")
                       .chamar("getIdCertificado")
                       .executarTodos();
    // Twelve calls, ten values: inicialize and finalize print none.
    ASSERT_EQ(v.size(), 10u);
    // -30031 is the server's answer when no certificate is loaded; isAutoAssinada then gives 0 and
    // getLCR gives no object.
    EXPECT_EQ(v[0], "-30031");
    EXPECT_EQ(v[1], "0");
    EXPECT_EQ(v[2], "<null>");
    EXPECT_EQ(v[3], "12345678909");
    // The chain has three certificates, and index 2 is the root, so the chain runs from the
    // end-entity certificate upward.
    EXPECT_EQ(v[4], "0");
    EXPECT_EQ(v[5], "3");
    EXPECT_EQ(v[6], semDoisPontos(valorOpenssl(
                        openssl({"x509", "-in", pki("root-ca.pem").string(), "-noout", "-fingerprint", "-sha1"}),
                        "sha1 Fingerprint")));
    // Once verificarCRL succeeds, getLCR hands out an object where it gave none before.
    EXPECT_EQ(v[7], "1");
    EXPECT_EQ(v[8], "<object>");
    // After finalize the thumbprint is empty.
    EXPECT_EQ(v[9], "");
}

TEST_F(CertComScript, CrlGettersAgreeWithOpenssl) {
    const std::string crl = pki("intermediate-ca.crl.pem").string();
    const auto v = Roteiro("OrvSignerCOM.CRL")
                       .chamar("getVersao")
                       .chamar("inicializar", {crl})
                       .chamar("getDataInicio")
                       .chamar("getDataTermino")
                       .chamar("getNumeroLista")
                       .chamar("getVersao")
                       .chamar("getEmissor")
                       .chamar("getEmissorOU")
                       .chamar("getMultiplosEmissorOU", {"0"})
                       .chamar("finalizar")
                       .chamar("getEmissorCN")
                       .executarTodos();
    // Eleven calls, ten values: finalizar prints none, and getVersao before inicializar gives
    // -30031.
    ASSERT_EQ(v.size(), 10u);
    const std::string s = openssl({"crl", "-in", crl, "-noout", "-lastupdate", "-nextupdate", "-crlnumber"});
    const NomeOpenssl emissor = nomeOpenssl("crl", crl, "-issuer");
    EXPECT_EQ(v[0], "-30031");
    EXPECT_EQ(v[1], "1");
    EXPECT_EQ(v[2], dataDoOpenssl(valorOpenssl(s, "lastUpdate")));
    EXPECT_EQ(v[3], dataDoOpenssl(valorOpenssl(s, "nextUpdate")));
    // openssl prints the CRL number in hex and the server in decimal: "1000" becomes 4096.
    EXPECT_EQ(v[4], std::to_string(std::stoi(valorOpenssl(s, "crlNumber"), nullptr, 16)));
    EXPECT_EQ(v[5], "1");
    EXPECT_EQ(v[6], emissor.texto());
    // getEmissorOU is the last OU that openssl lists, while getMultiplosEmissorOU(0) gives an
    // empty text.
    EXPECT_EQ(v[7], emissor.valores("OU").back());
    EXPECT_EQ(v[8], "");
    EXPECT_EQ(v[9], "");
}

TEST_F(CertComScript, RepositorioListsAddsAndExports) {
    const std::string hex = orv::certlib::binarioParaHex(lerArquivo(pki("ee-company.der")));
    const auto v = Roteiro("OrvSignerCOM.Repositorio")
                       .chamar("existeCartaoLeitora")
                       .chamar("inicialize", {"MY", "0"})
                       .chamar("getCountCertificados")
                       .chamar("getCertificadoBase64", {"0"})
                       .chamar("getCertificado", {"0"})
                       .chamar("getCertificado", {"1"})
                       .chamar("existeCartaoLeitora")
                       .chamar("adicionar", {"\"" + hex + "\"", "1"})
                       .chamar("inicialize", {"MY", "0"})
                       .chamar("getCountCertificados")
                       .executarTodos();
    // Eleven calls, eight values: neither inicialize prints one.
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0], "-30031");
    // "MY" starts with one certificate, ee-person.
    EXPECT_EQ(v[1], "1");
    EXPECT_EQ(orv::certlib::decodificarBase64(v[2]), lerArquivo(pki("ee-person.der")));
    // The base64 text is broken into lines with CRLF.
    EXPECT_NE(v[2].find("\r\n"), std::string::npos);
    EXPECT_EQ(v[3], "<object>");
    // Index 1 is past the single certificate, so no object.
    EXPECT_EQ(v[4], "<null>");
    EXPECT_EQ(v[5], "0") << "no smart-card reader in the test machine";
    EXPECT_EQ(v[6], "1");
    // The count is read again after a fresh inicialize, and it now includes the added ee-company.
    EXPECT_EQ(v[7], "2");
}

// An extension value through IDispatch: the bytes 0x80 to 0xFF arrive as the
// characters U+0080 to U+00FF (the host prints them in UTF-8).
TEST_F(CertComScript, BinaryExtensionValueKeepsEveryByte) {
    const Bytes der = certificadoComValorBinario(arvore.pasta() / "gerado");
    Roteiro roteiro("OrvSignerCOM.Certificado");
    roteiro.chamar("InicializeCertBase64", {"\"" + orv::certlib::codificarBase64(der) + "\""})
        .chamar("getCountExtensoes");
    // Six OIDs are requested, whatever the count; oids[0] is the count and the OIDs follow.
    for (int i = 0; i < 6; ++i) roteiro.chamar("getExtensaoOID", {std::to_string(i)});
    const auto oids = roteiro.executarTodos();
    ASSERT_GE(oids.size(), 2u);
    // The index is counted from the first OID, so 0 is the first extension. If the OID is missing
    // it reaches past the count, and the assertion below fails.
    const auto indice = std::find(oids.begin() + 1, oids.end(), kOidValorBinario) - (oids.begin() + 1);
    ASSERT_LT(indice, std::stoi(oids[0])) << ::testing::PrintToString(oids);

    const auto v = Roteiro("OrvSignerCOM.Certificado")
                       .chamar("InicializeCertBase64", {"\"" + orv::certlib::codificarBase64(der) + "\""})
                       .chamar("getExtensaoValor", {std::to_string(indice)})
                       .executarTodos();
    ASSERT_EQ(v.size(), 1u);
    std::string esperado;
    // The expected text is each byte 0x80 to 0xFF as a two-byte UTF-8 character: 0xE9 gives 0xC3
    // 0xA9.
    for (int b = 0x80; b <= 0xFF; ++b) {
        esperado.push_back(static_cast<char>(0xC0 | (b >> 6)));
        esperado.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
    EXPECT_EQ(v[0], esperado);
    // EF BF BD is U+FFFD in UTF-8, the mark of a byte that failed to convert.
    EXPECT_EQ(v[0].find("\xEF\xBF\xBD"), std::string::npos) << "no U+FFFD";
}

// The objects that Repositorio.getCertificado and Certificado.getLCR hand
// out, named in the script and called later in the same run.
TEST_F(CertComScript, NamedObjectsFromRepositorioAndCertificado) {
    const std::string crl = pki("intermediate-ca.crl.pem").string();
    // "=cert" and "=lcr" name the returned objects, and "cert." or "lcr." sends later calls to
    // them.
    const auto v = Roteiro("OrvSignerCOM.Repositorio")
                       .chamar("inicialize", {"MY", "0"})
                       .chamar("getCertificado", {"0", "=cert"})
                       .chamar("cert.getIdCertificado")
                       .chamar("cert.verificarCadeiaCertificacao")
                       .chamar("cert.verificarCRL")
                       .chamar("cert.getLCR", {"=lcr"})
                       .chamar("lcr.getNumeroLista")
                       .chamar("lcr.getEmissor")
                       .executarTodos();
    // Repositorio.inicialize has no result, so the first line is the object.
    ASSERT_EQ(v.size(), 7u) << ::testing::PrintToString(v);
    EXPECT_EQ(v[0], "<object>");
    EXPECT_EQ(v[1], semDoisPontos(valorOpenssl(
                        openssl({"x509", "-in", pki("ee-person.pem").string(), "-noout", "-fingerprint", "-sha1"}),
                        "sha1 Fingerprint")));
    // As for the object made by thumbprint, the chain check gives 0 and the CRL check gives 1.
    EXPECT_EQ(v[2], "0");
    EXPECT_EQ(v[3], "1");
    EXPECT_EQ(v[4], "<object>");
    const std::string s = openssl({"crl", "-in", crl, "-noout", "-crlnumber"});
    // The CRL number is converted from hex to decimal, as in CrlGettersAgreeWithOpenssl.
    EXPECT_EQ(v[5], std::to_string(std::stoi(valorOpenssl(s, "crlNumber"), nullptr, 16)));
    EXPECT_EQ(v[6], nomeOpenssl("crl", crl, "-issuer").texto());
}

}  // namespace
}  // namespace orv::signing::testing
