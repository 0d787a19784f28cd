// A signature made by the signing engine and time-stamped by the time-stamp
// server's engine (against the loopback authority) verifies afterwards: the
// certificate is judged at the token's time with the issuer's current CRL of
// the "CA" store, and openssl still accepts the signature and its token.

#include <gtest/gtest.h>

#include <chrono>

#include "VerifyTestSupport.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/net/NetOptions.h"
#include "signing-server/engine/Signer.h"
#include "signing-server/engine/Verifier.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/engine/Protocolador.h"
#include "timestamp-server/testing/LoopbackTsa.h"

namespace orv::signing::testing {
namespace {

using orv::tspk::testing::LoopbackTsa;
using orv::tspk::testing::TsaOptions;

TEST(VerifyCarimboSuite, AssinadaECarimbadaPelaSuiteVerificaComCrlDaLoja) {
    ArvoreComPki arvore;  // the intermediate's and the root's current CRLs are in "CA"
    LoopbackTsa tsa(TsaOptions::defaults(pki("")));
    orv::net::NetOptions::setConnectTimeout(std::chrono::seconds(5));

    const fs::path doc = arvore.pasta() / "peticao.txt";
    gravarTexto(doc, "Peticao inicial.\n");
    Signer assinador;
    ASSERT_EQ(assinador.assineArquivo(doc.string(), "", "Peticao", arvore.pessoa(), 0, 0), 1);
    const fs::path p7s = arvore.pasta() / "peticao.txt.p7s";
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
    gravarArquivo(arvore.pasta() / "token.der", atributo->values.front());
    gravarArquivo(arvore.pasta() / "valor.bin", m.signer(0).signature());
    const Resultado dgst = executar({"openssl", "dgst", "-sha256", "-r", (arvore.pasta() / "valor.bin").string()});
    ASSERT_EQ(dgst.codigo, 0);
    const Resultado ts = executar({"openssl", "ts", "-verify", "-token_in", "-in", (arvore.pasta() / "token.der").string(),
                                   "-digest", dgst.saida.substr(0, 64), "-CAfile", pki("root-ca.pem").string(),
                                   "-untrusted", pki("chain.pem").string()});
    EXPECT_NE(ts.saida.find("Verification: OK"), std::string::npos) << ts.saida;
    // The signature is SHA-256 throughout.
    EXPECT_EQ(m.signer(0).digestAlgorithm().oid, "2.16.840.1.101.3.4.2.1");
    EXPECT_EQ(m.signer(0).signatureAlgorithm().oid, "1.2.840.113549.1.1.11");
}

}  // namespace
}  // namespace orv::signing::testing
