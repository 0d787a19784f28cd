// A signature made by the signing engine and time-stamped by the time-stamp
// server's engine (against the loopback authority) verifies afterwards: the
// certificate is judged at the token's time with the issuer's current CRL of
// the "CA" store, and openssl still accepts the signature and its token.
// Serial numbers of up to 160 bits are read whole by both servers.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <openssl/bn.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>

#include "VerifyTestSupport.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/net/NetOptions.h"
#include "signing-server/engine/InfoCarimbo.h"
#include "signing-server/engine/Signer.h"
#include "signing-server/engine/Verifier.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/engine/Protocolador.h"
#include "timestamp-server/testing/LoopbackTsa.h"

namespace orv::signing::testing {
namespace {

using orv::tspk::testing::LoopbackTsa;
using orv::tspk::testing::TsaOptions;

// A petition signed by the signing server beside itself: the signature's path.
fs::path peticaoAssinada(ArvoreComPki& arvore) {
    const fs::path doc = arvore.pasta() / "peticao.txt";
    gravarTexto(doc, "Peticao inicial.\n");
    Signer assinador;
    EXPECT_EQ(assinador.assineArquivo(doc.string(), "", "Peticao", arvore.pessoa(), 0, 0), 1);
    return arvore.pasta() / "peticao.txt.p7s";
}

// `openssl ts -verify` accepts `token` over the SHA-256 of a signer's
// signature value `valor`, under the test PKI (the files go to `pasta`).
::testing::AssertionResult tokenSobreAAssinatura(const fs::path& pasta, const Bytes& token, const Bytes& valor) {
    gravarArquivo(pasta / "token.der", token);
    gravarArquivo(pasta / "valor.bin", valor);
    const Resultado dgst = executar({"openssl", "dgst", "-sha256", "-r", (pasta / "valor.bin").string()});
    if (dgst.codigo != 0) return ::testing::AssertionFailure() << "openssl dgst: " << dgst.saida;
    const Resultado ts = executar({"openssl", "ts", "-verify", "-token_in", "-in", (pasta / "token.der").string(),
                                   "-digest", dgst.saida.substr(0, 64), "-CAfile", pki("root-ca.pem").string(),
                                   "-untrusted", pki("chain.pem").string()});
    if (ts.saida.find("Verification: OK") == std::string::npos)
        return ::testing::AssertionFailure() << "openssl ts -verify: " << ts.saida;
    return ::testing::AssertionSuccess();
}

TEST(VerifyCarimboSuite, AssinadaECarimbadaPelaSuiteVerificaComCrlDaLoja) {
    ArvoreComPki arvore;  // the intermediate's and the root's current CRLs are in "CA"
    LoopbackTsa tsa(TsaOptions::defaults(pki("")));
    orv::net::NetOptions::setConnectTimeout(std::chrono::seconds(5));

    const fs::path p7s = peticaoAssinada(arvore);
    ASSERT_TRUE(fs::exists(p7s));

    orv::tspk::Protocolador motor;
    motor.setServidor(tsa.httpUrl());
    motor.setAlgoritmo(256);
    motor.setTempoLimiteHttp(std::chrono::milliseconds(5000));
    ASSERT_EQ(motor.carimbarArquivoPkcs7(p7s.string()), orv::tspk::CodigosTSPK::SUCESSO);

    Verifier v;
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(p7s.string(), "", 0), 1);
    ASSERT_EQ(v.getCountAssinaturas(), 1);
    const VerifierStatus* s = v.getAssinatura(0);
    EXPECT_EQ(s->statusAssinatura, 1);
    ASSERT_EQ(s->temCarimbo, 1);
    EXPECT_EQ(s->carimbo->getStatus(), 1);
    EXPECT_EQ(s->statusCertificado, 1);
    EXPECT_EQ(s->statusCadeia, 0);

    // openssl: the signature, and the token over the signature value.
    const auto cms = opensslVerifica(p7s, std::nullopt, false, std::nullopt);
    EXPECT_TRUE(cms.valido) << cms.saida;
    const auto m = orv::cms::SignedDataMessage::decodeFile(p7s);
    const auto* atributo = m.signer(0).findUnsignedAttribute("1.2.840.113549.1.9.16.2.14");
    ASSERT_NE(atributo, nullptr);
    EXPECT_TRUE(tokenSobreAAssinatura(arvore.pasta(), atributo->values.front(), m.signer(0).signature()));
    // The signature is SHA-256 throughout.
    EXPECT_EQ(m.signer(0).digestAlgorithm().oid, "2.16.840.1.101.3.4.2.1");
    EXPECT_EQ(m.signer(0).signatureAlgorithm().oid, "1.2.840.113549.1.1.11");
}

// Serial numbers of every size an authority writes, up to 160 bits, given
// by `openssl ts -reply` (its serial file holds the value before the token's):
// stamped and checked by the time-stamp server, then read by the signing
// server's verifier, each showing the whole number in decimal.
struct SerialDoCarimbo {
    const char* nome;
    const char* anterior;  // hexadecimal in the serial file: the token's serial number less one
    const char* decimal;   // the token's serial number
    std::size_t octetos;   // its INTEGER content octets, sign byte included
};
void PrintTo(const SerialDoCarimbo& s, std::ostream* os) { *os << s.nome; }

const SerialDoCarimbo kSeriais[] = {
    {"eight_bytes", "3FD492FFA57D2700", "4599462746142877441", 8},
    {"64_bits_top_bit_set", "BFD492FFA57D2700", "13822834782997653249", 9},
    {"sixteen_bytes", "5A0102030405060708090A0B0C0D0E0E", "119635752721248671367393590820962373135", 16},
    {"twenty_bytes", "7FEEDDCCBBAA99887766554433221100FFEEDD00", "730368726734123118469632302676385618847016606977",
     20},
    {"160_bits_top_bit_set", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE",
     "1461501637330902918203684832716283019655932542975", 21},
};

// The token's serial number as OpenSSL's own TS code reads it: unsigned
// decimal, and the count of its INTEGER content octets.
struct SerialOpenssl {
    std::string decimal;
    std::size_t octetos = 0;
};
SerialOpenssl serialPeloOpenssl(const Bytes& token) {
    SerialOpenssl r;
    const unsigned char* p = token.data();
    std::unique_ptr<PKCS7, decltype(&PKCS7_free)> pkcs7(d2i_PKCS7(nullptr, &p, static_cast<long>(token.size())),
                                                        PKCS7_free);
    if (!pkcs7) return r;
    std::unique_ptr<TS_TST_INFO, decltype(&TS_TST_INFO_free)> info(PKCS7_to_TS_TST_INFO(pkcs7.get()),
                                                                   TS_TST_INFO_free);
    if (!info) return r;
    const ASN1_INTEGER* serial = TS_TST_INFO_get_serial(info.get());
    const int der = i2d_ASN1_INTEGER(serial, nullptr);  // tag, one length octet, content
    r.octetos = der > 2 ? static_cast<std::size_t>(der - 2) : 0;
    std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(ASN1_INTEGER_to_BN(serial, nullptr), BN_free);
    if (!bn) return r;
    char* dec = BN_bn2dec(bn.get());
    r.decimal = dec ? dec : "";
    OPENSSL_free(dec);
    return r;
}

class VerifyCarimboSerial : public ::testing::TestWithParam<SerialDoCarimbo> {};

TEST_P(VerifyCarimboSerial, BothServersReadTheWholeSerialNumber) {
    const SerialDoCarimbo& c = GetParam();
    ArvoreComPki arvore;
    TsaOptions opcoes = TsaOptions::defaults(pki(""));
    opcoes.firstSerial = c.anterior;
    LoopbackTsa tsa(opcoes);
    orv::net::NetOptions::setConnectTimeout(std::chrono::seconds(5));

    const fs::path p7s = peticaoAssinada(arvore);
    const fs::path doc = arvore.pasta() / "peticao.txt";

    // The time-stamp server stamps the signature...
    orv::tspk::Protocolador motor;
    motor.setServidor(tsa.httpUrl());
    motor.setAlgoritmo(256);
    motor.setTempoLimiteHttp(std::chrono::milliseconds(5000));
    ASSERT_EQ(motor.carimbarArquivoPkcs7(p7s.string()), orv::tspk::CodigosTSPK::SUCESSO);
    EXPECT_EQ(motor.getNumeroSerieRecibo(), c.decimal);

    // ...and checks a response openssl gave for the document itself (a
    // configuration of its own: the same serial number again).
    const fs::path tsq = arvore.pasta() / "peticao.tsq";
    ASSERT_EQ(executar({"openssl", "ts", "-query", "-data", doc.string(), "-sha256", "-cert", "-out", tsq.string()})
                  .codigo,
              0);
    const fs::path tsr = arvore.pasta() / "peticao.txt.tsr";
    gravarArquivo(tsr, tsa.reply(lerArquivo(tsq), opcoes));
    orv::tspk::Protocolador verificador;
    EXPECT_EQ(verificador.verificaTSR(tsr.string(), doc.string()), orv::tspk::CodigosTSPK::VALIDO_CONFERE);
    EXPECT_EQ(verificador.getNumeroSerieRecibo(), c.decimal);

    // The signing server's verifier reads the stamped signature's token.
    Verifier v;
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(p7s.string(), "", 0), 1);
    const VerifierStatus* s = v.getAssinatura(0);
    ASSERT_EQ(s->temCarimbo, 1);
    EXPECT_EQ(s->carimbo->getStatus(), 1);
    ASSERT_NE(s->carimbo->getInfo(), nullptr);
    EXPECT_EQ(s->carimbo->getInfo()->getNumeroSerial(), c.decimal);

    // openssl: the token is its own, with the expected serial number and
    // encoding, and it verifies over the signature value.
    const auto m = orv::cms::SignedDataMessage::decodeFile(p7s);
    const auto* atributo = m.signer(0).findUnsignedAttribute("1.2.840.113549.1.9.16.2.14");
    ASSERT_NE(atributo, nullptr);
    const Bytes& token = atributo->values.front();
    const SerialOpenssl doOpenssl = serialPeloOpenssl(token);
    EXPECT_EQ(doOpenssl.decimal, c.decimal);
    EXPECT_EQ(doOpenssl.octetos, c.octetos);
    EXPECT_TRUE(tokenSobreAAssinatura(arvore.pasta(), token, m.signer(0).signature()));
    const Resultado tsDoc = executar({"openssl", "ts", "-verify", "-in", tsr.string(), "-data", doc.string(), "-CAfile",
                                      pki("root-ca.pem").string(), "-untrusted", pki("chain.pem").string()});
    EXPECT_NE(tsDoc.saida.find("Verification: OK"), std::string::npos) << tsDoc.saida;
}

INSTANTIATE_TEST_SUITE_P(Tamanhos, VerifyCarimboSerial, ::testing::ValuesIn(kSeriais),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
}  // namespace orv::signing::testing
