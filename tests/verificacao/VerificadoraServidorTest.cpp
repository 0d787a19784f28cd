// The driver over the real servers: a contract signed and co-signed through
// TOrvAssinadora (three signers), one stamped by TOrvCarimbadora through a
// loopback time-stamping authority, then verified, extracted and read back
// through TOrvVerificadora; the extracted document is compared with the
// original and the signature is checked by `openssl cms -verify`.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ArvoreIcp.h"
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "platform/crypt/testing/PkiDeTeste.h"
#include "timestamp-server/testing/LoopbackTsa.h"

namespace orv::desktop::testes {
namespace {

std::string ler(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(VerificadoraServidor, ThreeSignersOneStampedReadBackAndExtracted) {
    ArvoreIcp arvore;
    orv::crypt::testing::confiarNaPkiDeTeste(ORV_TEST_PKI_DIR);
    const fs::path doc = arvore.pasta() / "contrato pdf";
    std::ofstream(doc, std::ios::binary) << "%PDF-1.4 contrato de teste\n";
    const fs::path p7s = arvore.pasta() / "contrato.p7s";

    TOrvCertificado cert(arvore.signatario());
    TOrvAssinadora assinadora;
    ASSERT_EQ(assinadora.assineArquivo(doc.string(), p7s.string(), "Primeira", &cert), 1);
    ASSERT_EQ(assinadora.coAssineArquivo(p7s.string(), "", "Segunda", &cert), 1);

    orv::tspk::testing::LoopbackTsa tsa(orv::tspk::testing::TsaOptions::defaults(ORV_TEST_PKI_DIR));
    {
        TOrvCarimbadora carimbadora;
        carimbadora.setServidor(tsa.httpUrl());
        carimbadora.setReqAutenticada(false);
        ASSERT_GT(carimbadora.CarimbarArquivoPkcs7(p7s.string()), 0);
    }
    ASSERT_EQ(assinadora.coAssineArquivo(p7s.string(), "", "Terceira", &cert), 1);

    const fs::path cadeia = arvore.pasta() / "cadeia.pem";
    std::ofstream(cadeia) << ler(icp("icp-ac.pem")) << ler(icp("icp-root.pem"));
    const auto r = executar({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", p7s.string(), "-CAfile",
                             cadeia.string(), "-purpose", "any", "-out", "/dev/null"});
    EXPECT_EQ(r.codigo, 0) << r.saida;

    TOrvVerificadora verificadora;
    ASSERT_EQ(verificadora.verifiqueAssinatura(p7s.string()), 1);
    ASSERT_NE(verificadora.getAssinaturas(), nullptr);
    const auto& assinaturas = *verificadora.getAssinaturas();
    ASSERT_EQ(assinaturas.size(), 3u);
    int carimbadas = 0;
    for (const auto& a : assinaturas) {
        EXPECT_EQ(a->getStatusAssinatura(), 1);
        EXPECT_EQ(a->getCertificado()->getIdCertificado(), arvore.signatario());
        EXPECT_EQ(a->getArquivo(), p7s.string());
        if (a->getCarimboTempo()) {
            ++carimbadas;
            EXPECT_EQ(a->getCarimboTempo()->getStatus(), 1);
            ASSERT_NE(a->getCarimboTempo()->getCertificadoCarimbadora(), nullptr);
            EXPECT_EQ(a->getCarimboTempo()->getCertificadoCarimbadora()->getAssuntoCN(), "ACT Carimbo do Tempo Teste Orv");
        }
    }
    // The stamper stamps every signer without a token: the two of that moment.
    EXPECT_EQ(carimbadas, 2);
    // The recorded name "contrato pdf" comes out repaired in the driver's own folder.
    const std::string extraido = assinaturas[0]->getArquivoExtraido();
    EXPECT_EQ(extraido, verificadora.getDiretorioTemporario() + "contrato.pdf");
    EXPECT_EQ(ler(extraido), ler(doc));
}

// The extraction cannot write where the document goes (a folder stands
// there): the verification's status and every verdict stay, the extraction
// says what went wrong, and no result names a document.
TEST(VerificadoraServidor, FailedExtractionKeepsTheVerdicts) {
    ArvoreIcp arvore;
    orv::crypt::testing::confiarNaPkiDeTeste(ORV_TEST_PKI_DIR);
    const fs::path doc = arvore.pasta() / "contrato.pdf";
    std::ofstream(doc, std::ios::binary) << "%PDF-1.4 contrato de teste\n";
    const fs::path p7s = arvore.pasta() / "contrato.pdf.p7s";
    TOrvCertificado cert(arvore.signatario());
    TOrvAssinadora assinadora;
    ASSERT_EQ(assinadora.assineArquivo(doc.string(), p7s.string(), "Primeira", &cert), 1);

    TOrvVerificadora verificadora;
    const fs::path obstaculo = fs::path(verificadora.getDiretorioTemporario()) / "contrato.pdf" / "ocupado";
    fs::create_directories(obstaculo);
    ASSERT_EQ(verificadora.verifiqueAssinatura(p7s.string()), 1);
    EXPECT_LT(verificadora.getStatusExtracao(), 0);
    ASSERT_NE(verificadora.getAssinaturas(), nullptr);
    ASSERT_EQ(verificadora.getAssinaturas()->size(), 1u);
    const TOrvAssinaturaDigital& a = *verificadora.getAssinaturas()->front();
    EXPECT_EQ(a.getStatusAssinatura(), 1);
    EXPECT_EQ(a.getArquivoExtraido(), "");
    const VeredictoAssinatura v = a.julgar(OpcoesICPBrasil{});
    EXPECT_TRUE(v.integra());
    EXPECT_EQ(v.carimbo(), EstadoCarimbo::Ausente);

    // Once the way is clear the same driver extracts it.
    fs::remove_all(fs::path(verificadora.getDiretorioTemporario()) / "contrato.pdf");
    ASSERT_EQ(verificadora.verifiqueAssinatura(p7s.string()), 1);
    EXPECT_EQ(verificadora.getStatusExtracao(), 1);
    EXPECT_EQ(ler(verificadora.getAssinaturas()->front()->getArquivoExtraido()), ler(doc));
}

// One verdict per signature, read from the core: a stamped signature and an
// unstamped one by the same signer, under a catalogue that holds the
// ICP-Brasil test root.
TEST(VerificadoraServidor, OneVerdictPerSignatureFromTheCore) {
    ArvoreIcp arvore;
    orv::crypt::testing::confiarNaPkiDeTeste(ORV_TEST_PKI_DIR);
    const fs::path doc = arvore.pasta() / "contrato.pdf";
    std::ofstream(doc, std::ios::binary) << "%PDF-1.4 contrato de teste\n";
    const fs::path p7s = arvore.pasta() / "contrato.pdf.p7s";
    TOrvCertificado cert(arvore.signatario());
    TOrvAssinadora assinadora;
    ASSERT_EQ(assinadora.assineArquivo(doc.string(), p7s.string(), "Primeira", &cert), 1);
    orv::tspk::testing::LoopbackTsa tsa(orv::tspk::testing::TsaOptions::defaults(ORV_TEST_PKI_DIR));
    {
        TOrvCarimbadora carimbadora;
        carimbadora.setServidor(tsa.httpUrl());
        carimbadora.setReqAutenticada(false);
        ASSERT_GT(carimbadora.CarimbarArquivoPkcs7(p7s.string()), 0);
    }
    ASSERT_EQ(assinadora.coAssineArquivo(p7s.string(), "", "Segunda", &cert), 1);
    const auto r = executar({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", p7s.string(), "-noverify",
                             "-out", "/dev/null"});
    EXPECT_EQ(r.codigo, 0) << r.saida;

    const auto contexto = ContextoCom::comCatalogo(CatalogoRaizes({thumbprintIcp("icp-root")}, ""));
    TOrvVerificadora verificadora(contexto);
    ASSERT_EQ(verificadora.verifiqueAssinatura(p7s.string()), 1);
    ASSERT_EQ(verificadora.getStatusExtracao(), 1);
    const auto& lista = *verificadora.getAssinaturas();
    ASSERT_EQ(lista.size(), 2u);
    const VeredictoAssinatura carimbada = lista[0]->julgar(OpcoesICPBrasil{});
    const VeredictoAssinatura simples = lista[1]->julgar(OpcoesICPBrasil{});
    for (const VeredictoAssinatura* v : {&carimbada, &simples}) {
        EXPECT_TRUE(v->integra());
        EXPECT_TRUE(v->raizICPBrasil());
        // icp-a1-valido lives longer than an A1 may: an error on the signer,
        // which the overall result follows.
        EXPECT_EQ(v->nivelCertificado(), ncErro);
        EXPECT_EQ(v->nivelCaminho(), ncErro);
        EXPECT_FALSE(v->icpBrasil());
    }
    EXPECT_EQ(carimbada.carimbo(), EstadoCarimbo::Valido);
    EXPECT_EQ(simples.carimbo(), EstadoCarimbo::Ausente);

}

TEST(VerificadoraServidor, FileThatIsNotASignatureGivesTheServersError) {
    ArvoreIcp arvore;
    const fs::path falso = arvore.pasta() / "falso.p7s";
    std::ofstream(falso) << "isto nao e uma assinatura";
    TOrvVerificadora verificadora;
    const int status = verificadora.verifiqueAssinatura(falso.string());
    EXPECT_LT(status, 0);
    EXPECT_NE(status, -1);
    EXPECT_EQ(verificadora.getAssinaturas(), nullptr);
}

}  // namespace
}  // namespace orv::desktop::testes
