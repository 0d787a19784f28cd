// A signature with the certification path carries each CRL once: the root is
// its own issuer, so its CRL serves the intermediate and the root itself, and
// co-signing adds only the lists the signature does not carry yet. What a
// signature already carries stays byte for byte, duplicates of another
// producer included. Counted both from the decoded message and from
// `openssl pkcs7 -print_certs`, and every result verified by `openssl cms`.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>

#include "SigningTestSupport.h"
#include "certificate-library/Codificacao.h"
#include "platform/cms/Bytes.h"
#include "platform/cms/SignedDataMessage.h"
#include "signing-server/engine/Signer.h"

namespace orv::signing::testing {
namespace {

using orv::cms::SignedDataMessage;

// What the operation under test starts from.
enum class Entrada {
    Documento,          // a document, signed with the path
    NossaComCaminho,    // our signature with the path, co-signed
    AlheiaSemListas,    // openssl's signature without CRLs, co-signed
    AlheiaComRaiz,      // openssl's, carrying the root's CRL, co-signed
    AlheiaRaizDuasVezes // openssl's, carrying the root's CRL twice, co-signed
};

struct CasoCrlUnica {
    const char* nome;
    Entrada entrada;
    bool desanexada;
    int listasRaiz;           // copies of the root's CRL afterwards
    int listasIntermediaria;  // copies of the intermediate's CRL afterwards
};

void PrintTo(const CasoCrlUnica& c, std::ostream* os) { *os << c.nome; }

struct Contagem {
    int raiz = 0;
    int intermediaria = 0;
    int outras = 0;
};

Contagem contarNaMensagem(const SignedDataMessage& m) {
    const Bytes raiz = lerArquivo(pki("root-ca.crl"));
    const Bytes intermediaria = lerArquivo(pki("intermediate-ca.crl"));
    Contagem c;
    for (std::size_t i = 0; i < m.crlCount(); ++i) {
        const Bytes crl(m.crl(i).begin(), m.crl(i).end());
        if (crl == raiz) ++c.raiz;
        else if (crl == intermediaria) ++c.intermediaria;
        else ++c.outras;
    }
    return c;
}

// The CRLs openssl finds in the signature, by issuer.
Contagem contarPeloOpenssl(const fs::path& assinatura) {
    const Resultado r =
        executar({"openssl", "pkcs7", "-inform", "DER", "-in", assinatura.string(), "-print_certs", "-noout"});
    EXPECT_EQ(r.codigo, 0) << r.saida;
    Contagem c;
    const std::string marca = "Certificate Revocation List (CRL):";
    for (std::size_t p = r.saida.find(marca); p != std::string::npos; p = r.saida.find(marca, p + 1)) {
        const std::size_t emissor = r.saida.find("Issuer:", p);
        const std::string linha = r.saida.substr(emissor, r.saida.find('\n', emissor) - emissor);
        if (linha.find("CN = AC Raiz Teste Orv") != std::string::npos) ++c.raiz;
        else if (linha.find("CN = AC Intermediaria Teste Orv") != std::string::npos) ++c.intermediaria;
        else ++c.outras;
    }
    return c;
}

// openssl's signature of `doc` by ee-company, with `listasRaiz` copies of the
// root's CRL put into its CRL set (which no signature covers).
void assinaturaAlheia(const fs::path& doc, const fs::path& saida, bool desanexada, int listasRaiz) {
    std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-md", "sha256", "-in", doc.string(),
                                  "-signer", pki("ee-company.pem").string(), "-inkey", pki("ee-company.key").string(),
                                  "-outform", "DER", "-out", saida.string()};
    if (!desanexada) argv.push_back("-nodetach");
    const Resultado feito = executar(argv);
    ASSERT_EQ(feito.codigo, 0) << feito.saida;
    if (listasRaiz == 0) return;
    SignedDataMessage m = SignedDataMessage::decode(lerArquivo(saida));
    const Bytes raiz = lerArquivo(pki("root-ca.crl"));
    for (int i = 0; i < listasRaiz; ++i) m.addCrl(orv::cms::ByteView(raiz));
    gravarArquivo(saida, m.encode());
}

class SigningCrlUnica : public ::testing::TestWithParam<CasoCrlUnica> {};

TEST_P(SigningCrlUnica, EachCrlOnceAndWhatWasThereKept) {
    const CasoCrlUnica& c = GetParam();
    ArvoreComPki arvore;
    const std::string empresa = arvore.importarPkcs12("ee-company");
    const fs::path doc = arvore.pasta() / "contrato.pdf";
    gravarTexto(doc, "%PDF-1.4\ncontrato com as listas do caminho\n");
    const int separada = c.desanexada ? 1 : 0;
    const fs::path assinatura = doc.string() + (c.desanexada ? ".p7d" : ".p7s");
    const std::string documento = c.desanexada ? doc.string() : std::string();

    Signer signer;
    switch (c.entrada) {
        case Entrada::Documento: break;
        case Entrada::NossaComCaminho:
            ASSERT_EQ(signer.assineArquivo(doc.string(), "", "", arvore.pessoa(), separada, 1), 1);
            break;
        case Entrada::AlheiaSemListas: assinaturaAlheia(doc, assinatura, c.desanexada, 0); break;
        case Entrada::AlheiaComRaiz: assinaturaAlheia(doc, assinatura, c.desanexada, 1); break;
        case Entrada::AlheiaRaizDuasVezes: assinaturaAlheia(doc, assinatura, c.desanexada, 2); break;
    }
    if (HasFatalFailure()) return;

    std::vector<Bytes> antes;
    if (c.entrada == Entrada::Documento) {
        ASSERT_EQ(signer.assineArquivo(doc.string(), "", "", arvore.pessoa(), separada, 1), 1);
    } else {
        const SignedDataMessage original = SignedDataMessage::decode(lerArquivo(assinatura));
        for (std::size_t i = 0; i < original.crlCount(); ++i) antes.emplace_back(original.crl(i).begin(), original.crl(i).end());
        for (std::size_t i = 0; i < original.certificateCount(); ++i)
            antes.emplace_back(original.certificate(i).begin(), original.certificate(i).end());
        // The signer of our own signature co-signs with the other certificate.
        const std::string quem = c.entrada == Entrada::NossaComCaminho ? empresa : arvore.pessoa();
        ASSERT_EQ(signer.coAssineArquivo(assinatura.string(), documento, "", "", quem, separada, 1), 1);
    }

    std::string diagnostico;
    EXPECT_TRUE(opensslVerifica(assinatura, c.desanexada ? std::optional(doc) : std::nullopt, false, &diagnostico))
        << diagnostico;

    const SignedDataMessage m = SignedDataMessage::decode(lerArquivo(assinatura));
    const Contagem mensagem = contarNaMensagem(m);
    EXPECT_EQ(mensagem.raiz, c.listasRaiz);
    EXPECT_EQ(mensagem.intermediaria, c.listasIntermediaria);
    EXPECT_EQ(mensagem.outras, 0);
    const Contagem openssl = contarPeloOpenssl(assinatura);
    EXPECT_EQ(openssl.raiz, c.listasRaiz);
    EXPECT_EQ(openssl.intermediaria, c.listasIntermediaria);
    EXPECT_EQ(openssl.outras, 0);

    // Each certificate once as well.
    std::set<Bytes, orv::cms::BytesLess> distintos;
    for (std::size_t i = 0; i < m.certificateCount(); ++i) distintos.emplace(m.certificate(i).begin(), m.certificate(i).end());
    EXPECT_EQ(distintos.size(), m.certificateCount());

    // The elements the input carried are all still there, in their order and bytes.
    std::vector<Bytes> depois;
    for (std::size_t i = 0; i < m.crlCount(); ++i) depois.emplace_back(m.crl(i).begin(), m.crl(i).end());
    for (std::size_t i = 0; i < m.certificateCount(); ++i) depois.emplace_back(m.certificate(i).begin(), m.certificate(i).end());
    for (const Bytes& parte : antes) EXPECT_NE(std::find(depois.begin(), depois.end(), parte), depois.end());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SigningCrlUnica,
    ::testing::Values(
        CasoCrlUnica{"sign_attached", Entrada::Documento, false, 1, 1},
        CasoCrlUnica{"sign_detached", Entrada::Documento, true, 1, 1},
        CasoCrlUnica{"cosign_ours_attached", Entrada::NossaComCaminho, false, 1, 1},
        CasoCrlUnica{"cosign_ours_detached", Entrada::NossaComCaminho, true, 1, 1},
        CasoCrlUnica{"cosign_other_without_crls", Entrada::AlheiaSemListas, false, 1, 1},
        CasoCrlUnica{"cosign_other_with_the_root_crl", Entrada::AlheiaComRaiz, false, 1, 1},
        // Another producer's duplicate is its own: kept, and not added to.
        CasoCrlUnica{"cosign_other_with_the_root_crl_twice", Entrada::AlheiaRaizDuasVezes, true, 2, 1}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(SigningCrlUnicaMemoria, CoSigningInMemoryAddsNoSecondCopy) {
    ArvoreComPki arvore;
    const std::string empresa = arvore.importarPkcs12("ee-company");
    Signer signer;
    ASSERT_EQ(signer.assineMem(orv::certlib::binarioParaHex(bytesDe("dados do contrato")), "", arvore.pessoa(), 0, 1),
              1);
    ASSERT_EQ(signer.coAssineMem(signer.textoAssinatura(), "", "", empresa, 0, 1), 1);
    std::vector<std::uint8_t> der;
    ASSERT_GT(orv::certlib::hexParaBinario(signer.textoAssinatura(), der), 0);
    const fs::path arquivo = arvore.pasta() / "memoria.p7s";
    gravarArquivo(arquivo, der);

    std::string diagnostico;
    EXPECT_TRUE(opensslVerifica(arquivo, std::nullopt, false, &diagnostico)) << diagnostico;
    const SignedDataMessage m = SignedDataMessage::decode(der);
    EXPECT_EQ(m.signerCount(), 2u);
    const Contagem mensagem = contarNaMensagem(m);
    EXPECT_EQ(mensagem.raiz, 1);
    EXPECT_EQ(mensagem.intermediaria, 1);
    const Contagem openssl = contarPeloOpenssl(arquivo);
    EXPECT_EQ(openssl.raiz, 1);
    EXPECT_EQ(openssl.intermediaria, 1);
}

}  // namespace
}  // namespace orv::signing::testing
