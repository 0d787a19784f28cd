// Co-signing signatures made by another producer (`openssl cms -sign`, and a
// hand-made one with unsorted signed attributes): every existing signer,
// certificate and CRL stays byte for byte, and openssl verifies all signers.

#include <gtest/gtest.h>

#include <algorithm>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "SigningTestSupport.h"
#include "platform/cms/DerReader.h"
#include "platform/cms/DerWriter.h"
#include "platform/cms/DigestAlgorithm.h"
#include "platform/cms/SignedDataMessage.h"
#include "certificate-library/Codificacao.h"
#include "signing-server/engine/Signer.h"

namespace orv::signing::testing {
namespace {

using orv::cms::SignedDataMessage;

bool contem(const Bytes& todo, orv::cms::ByteView parte) {
    return std::search(todo.begin(), todo.end(), parte.begin(), parte.end()) != todo.end();
}

// Every byte sequence the original held per signer, certificate and CRL.
std::vector<Bytes> partesOriginais(const Bytes& original) {
    // Decodes the message and copies out, for each signer info, certificate and CRL, its bytes as
    // they stand in the message; looking each run up in the co-signed file shows any re-encoding
    // of an existing part as a missing run.
    const SignedDataMessage m = SignedDataMessage::decode(original);
    std::vector<Bytes> partes;
    for (std::size_t i = 0; i < m.signerCount(); ++i)
        partes.emplace_back(m.signer(i).encoded().begin(), m.signer(i).encoded().end());
    for (std::size_t i = 0; i < m.certificateCount(); ++i)
        partes.emplace_back(m.certificate(i).begin(), m.certificate(i).end());
    for (std::size_t i = 0; i < m.crlCount(); ++i) partes.emplace_back(m.crl(i).begin(), m.crl(i).end());
    return partes;
}

// One openssl producer setup; every field maps to an openssl cms flag or to the co-signing option.
struct CasoOpenssl {
    const char* nome;
    // Digest name given to openssl as -md, sha1 or sha256 in the rows below.
    const char* md;
    // Makes a .p7d signature without embedded content and passes the document when co-signing.
    bool desanexada;
    bool stream;  // indefinite-length BER
    bool keyid;   // signer named by subject key identifier
    bool caminho; // our co-signer adds its path and CRLs
};

class SigningCoSignOpenssl : public ::testing::TestWithParam<CasoOpenssl> {};

TEST_P(SigningCoSignOpenssl, KeepsEveryExistingSignerAndVerifies) {
    const CasoOpenssl& c = GetParam();
    ArvoreComPki arvore;
    const fs::path doc = arvore.pasta() / "documento.pdf";
    gravarTexto(doc, "%PDF-1.4\nconteúdo assinado por dois\n");
    const fs::path assinatura = arvore.pasta() / (c.desanexada ? "documento.pdf.p7d" : "documento.pdf.p7s");
    // openssl signs with the company certificate and key, with -binary so the text is signed
    // without MIME newline translation, and writes DER.
    std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-md", c.md, "-in", doc.string(),
                                  "-signer", pki("ee-company.pem").string(), "-inkey", pki("ee-company.key").string(),
                                  "-outform", "DER", "-out", assinatura.string()};
    // openssl cms -sign detaches the content by default, so attached signatures need -nodetach.
    if (!c.desanexada) argv.push_back("-nodetach");
    if (c.stream) argv.push_back("-stream");
    if (c.keyid) argv.push_back("-keyid");
    const Resultado feito = executar(argv);
    ASSERT_EQ(feito.codigo, 0) << feito.saida;
    // Kept so the original's signer, certificate and CRL bytes can be listed after the file is
    // rewritten in place.
    const Bytes original = lerArquivo(assinatura);

    Signer signer;
    // The output path is empty, so the co-signature replaces the signature file itself; the
    // document goes as the second argument only for .p7d, and the last two values switch detached
    // mode and the path option.
    ASSERT_EQ(signer.coAssineArquivo(assinatura.string(), c.desanexada ? doc.string() : "", "", "segundo signatário",
                                     arvore.pessoa(), c.desanexada ? 1 : 0, c.caminho ? 1 : 0),
              1);
    const Bytes coassinada = lerArquivo(assinatura);
    // Every original part must appear unchanged somewhere in the result.
    for (const Bytes& parte : partesOriginais(original)) EXPECT_TRUE(contem(coassinada, parte));

    std::string diagnostico;
    EXPECT_TRUE(opensslVerifica(assinatura, c.desanexada ? std::optional(doc) : std::nullopt, true, &diagnostico))
        << diagnostico;
    const std::string impressao = opensslImprime(assinatura);
    // Two signatureAlgorithm lines mean exactly two signer infos, openssl's and ours.
    EXPECT_EQ(ocorrencias(impressao, "signatureAlgorithm:"), 2);
    // Detached input must stay detached: the content stays out of the co-signed message.
    EXPECT_EQ(ocorrencias(impressao, "eContent: <ABSENT>"), c.desanexada ? 1 : 0);
    // Each certificate once: openssl's signer's, ours, and with the path
    // option the intermediate and the root (the path's CRLs come along).
    EXPECT_EQ(ocorrencias(impressao, "d.certificate:"), c.caminho ? 4 : 2);
    // Two CRLs arrive with the path option and none without it.
    EXPECT_EQ(ocorrencias(impressao, "d.crl:"), c.caminho ? 2 : 0);
    // Our signer's name attribute: the signature's name without a signature extension.
    EXPECT_EQ(atributoOctetos(impressao, "1.3.6.1.4.1.311.88.2.1"),
              utf16le(c.desanexada ? u"documento.pdf.p7d" : u"documento.pdf"));
    // The description given to coAssineArquivo is stored as UTF-16LE octets under the second
    // attribute.
    EXPECT_EQ(atributoOctetos(impressao, "1.3.6.1.4.1.311.88.2.2"), utf16le(u"segundo signatário"));
}

// Both digests, attached and detached, definite DER and indefinite-length BER, issuer-and-serial
// and key-identifier signers; the path option is tried once detached and once with BER.
INSTANTIATE_TEST_SUITE_P(Produtores, SigningCoSignOpenssl, ::testing::Values(
    CasoOpenssl{"sha1_attached", "sha1", false, false, false, false},
    CasoOpenssl{"sha256_attached", "sha256", false, false, false, false},
    CasoOpenssl{"sha1_detached", "sha1", true, false, false, false},
    CasoOpenssl{"sha256_detached_path", "sha256", true, false, false, true},
    CasoOpenssl{"sha1_stream_ber", "sha1", false, true, false, false},
    CasoOpenssl{"sha256_stream_ber_path", "sha256", false, true, false, true},
    CasoOpenssl{"sha256_keyid", "sha256", false, false, true, false},
    CasoOpenssl{"sha1_keyid_stream", "sha1", false, true, true, false}),
    [](const auto& info) { return std::string(info.param.nome); });

// A producer that did not sort its signed attributes signed them as written;
// co-signing keeps that signer's bytes, and openssl verifies both.
TEST(SigningCoSignUnsorted, KeepsAnUnsortedSignerVerifiable) {
    namespace der = orv::cms::der;
    using orv::cms::ByteView;
    ArvoreComPki arvore;
    const Bytes conteudo = bytesDe("documento com atributos fora de ordem");
    const Bytes certificado = lerArquivo(pki("ee-company.der"));
    // messageDigest attribute holding the SHA-256 digest of the content.
    const Bytes md = orv::cms::Attribute::make(
        orv::cms::oids::kMessageDigest,
        {der::octetString(ByteView(orv::cms::Digester::digest(orv::cms::DigestAlgorithm::Sha256, ByteView(conteudo))))}).encoded;
    const Bytes ct = orv::cms::Attribute::make(orv::cms::oids::kContentType, {der::oid(orv::cms::oids::kData)}).encoded;
    // ASSERT_GT compares the encodings byte by byte, and DER orders a SET OF by its elements'
    // encodings, so a greater md placed first is out of order.
    ASSERT_GT(md, ct);  // messageDigest first is not DER order
    // Wrapped as a SET (0x31) in this unsorted order; CMS hashes and signs the signed attributes
    // under that SET tag, not the [0] tag they carry inside the signerInfo.
    Bytes atributos = der::tlv(0x31, ByteView(der::concat({md, ct})));
    // The value to sign: the SHA-256 digest of the attribute SET exactly as written.
    const Bytes resumo = orv::cms::Digester::digest(orv::cms::DigestAlgorithm::Sha256, ByteView(atributos));

    // The company key in PEM, read with OpenSSL; the same key openssl cms used in the
    // parameterised test.
    FILE* f = std::fopen(pki("ee-company.key").c_str(), "r");
    ASSERT_NE(f, nullptr);
    EVP_PKEY* chave = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    ASSERT_NE(chave, nullptr);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(chave, nullptr);
    std::size_t n = 0;
    ASSERT_EQ(EVP_PKEY_sign_init(ctx), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256()), 1);
    // The first EVP_PKEY_sign call, with a null buffer, only reports the needed size; the second
    // may report fewer bytes, hence the resize.
    ASSERT_EQ(EVP_PKEY_sign(ctx, nullptr, &n, resumo.data(), resumo.size()), 1);
    Bytes assinaturaValor(n);
    ASSERT_EQ(EVP_PKEY_sign(ctx, assinaturaValor.data(), &n, resumo.data(), resumo.size()), 1);
    assinaturaValor.resize(n);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(chave);

    // Pulls the serial and issuer Name out of the certificate for issuerAndSerialNumber: enter the
    // TBSCertificate, skip the optional [0] version, read the serial, skip the signature
    // algorithm, read the issuer.
    const orv::cms::Tlv cert = orv::cms::DerReader::single(ByteView(certificado), "cert");
    orv::cms::DerReader tbs = orv::cms::DerReader(cert.content).enter(orv::cms::DerReader(cert.content).peek());
    tbs.nextIf(0xA0);
    const orv::cms::Tlv serial = tbs.expect(0x02, "serial");
    tbs.next();
    const orv::cms::Tlv emissor = tbs.expect(0x30, "issuer");
    // Retags the already hashed SET as [0] IMPLICIT, the form signedAttrs takes inside the
    // signerInfo.
    atributos[0] = 0xA0;
    // AlgorithmIdentifier for SHA-256 without parameters, used as the signer's digest algorithm
    // and in SignedData's digestAlgorithms SET.
    const Bytes sha256 = der::tlv(0x30, ByteView(der::oid("2.16.840.1.101.3.4.2.1")));
    // SignerInfo version 1: issuerAndSerialNumber, digest algorithm, the unsorted attributes,
    // rsaEncryption with NULL parameters, then the signature value.
    const Bytes signerInfo = der::tlv(0x30, ByteView(der::concat(
        {der::integer(1), der::tlv(0x30, ByteView(der::concat({emissor.element, serial.element}))), sha256, atributos,
         der::tlv(0x30, ByteView(der::concat({der::oid(orv::cms::oids::kRsaEncryption), der::null()}))),
         der::octetString(ByteView(assinaturaValor))})));
    // SignedData version 1 with the content embedded as an OCTET STRING under [0], the certificate
    // under [0] and the single signerInfo in a SET.
    const Bytes signedData = der::tlv(0x30, ByteView(der::concat(
        {der::integer(1), der::tlv(0x31, ByteView(sha256)),
         der::tlv(0x30, ByteView(der::concat({der::oid(orv::cms::oids::kData),
                                              der::tlv(0xA0, ByteView(der::octetString(ByteView(conteudo))))}))),
         der::tlv(0xA0, ByteView(certificado)), der::tlv(0x31, ByteView(signerInfo))})));
    // ContentInfo: the signedData type wrapping the SignedData under [0].
    const Bytes mensagem = der::tlv(0x30, ByteView(der::concat(
        {der::oid(orv::cms::oids::kSignedData), der::tlv(0xA0, ByteView(signedData))})));
    const fs::path arquivo = arvore.pasta() / "fora-de-ordem.p7s";
    gravarArquivo(arquivo, mensagem);
    // openssl must accept the unsorted signer before co-signing, so a later failure points at the
    // co-signing step.
    ASSERT_TRUE(opensslVerifica(arquivo, std::nullopt, true));

    Signer signer;
    ASSERT_EQ(signer.coAssineArquivo(arquivo.string(), "", "", "", arvore.pessoa(), 0, 0), 1);
    const Bytes coassinada = lerArquivo(arquivo);
    // The hand-made signerInfo must survive byte for byte; sorting its attributes would change the
    // hashed bytes and break its signature.
    EXPECT_TRUE(contem(coassinada, ByteView(signerInfo)));
    std::string diagnostico;
    EXPECT_TRUE(opensslVerifica(arquivo, std::nullopt, true, &diagnostico)) << diagnostico;
    EXPECT_EQ(ocorrencias(opensslImprime(arquivo), "signatureAlgorithm:"), 2);
}

// Memory co-signing in each format: the result round-trips through the
// format and keeps the first signer.
TEST(SigningCoSignMemory, RoundTripsThroughEachFormat) {
    ArvoreComPki arvore;
    // Thumbprint of a second certificate, so the co-signature comes from a different signer than
    // the first.
    const std::string empresa = arvore.importarPkcs12("ee-company");
    // The three formats setFormatoDadosMemoria accepts here; the bad-input cases show 3 and -1
    // refused with -30027.
    for (int formato : {0, 1, 2}) {
        SCOPED_TRACE(formato);
        Signer signer;
        ASSERT_EQ(signer.setFormatoDadosMemoria(formato), 1);
        // The same five bytes in each format: hex, Base64, and raw text for format 2, as the
        // detached check against hello.txt bears out.
        const std::string dados = formato == 0 ? "48656C6C6F" : formato == 1 ? "SGVsbG8=" : "Hello";
        ASSERT_EQ(signer.assineMem(dados, "", arvore.pessoa(), 0, 0), 1);
        const std::string primeira = signer.textoAssinatura();
        ASSERT_EQ(signer.coAssineMem(primeira, "", "", empresa, 0, 0), 1);
        const std::string segunda = signer.textoAssinatura();
        std::vector<std::uint8_t> der;
        // Format 0 gives hex signature text; formats 1 and 2 both give Base64, so format 2 only
        // makes the input document raw.
        if (formato == 0) orv::certlib::hexParaBinario(segunda, der);
        else der = orv::certlib::decodificarBase64(segunda);
        const fs::path arquivo = arvore.pasta() / "memoria.p7s";
        gravarArquivo(arquivo, der);
        std::string diagnostico;
        EXPECT_TRUE(opensslVerifica(arquivo, std::nullopt, true, &diagnostico)) << diagnostico;
        EXPECT_EQ(ocorrencias(opensslImprime(arquivo), "signatureAlgorithm:"), 2);

        // Detached: the document travels apart in the same format.
        ASSERT_EQ(signer.assineMem(dados, "", arvore.pessoa(), 1, 0), 1);
        // Format 2 takes the detached document for co-signing as Base64, not as the raw text that
        // assineMem received.
        ASSERT_EQ(signer.coAssineMem(signer.textoAssinatura(), formato == 2 ? "SGVsbG8=" : dados, "", empresa, 1, 0), 1);
        der.clear();
        if (formato == 0) orv::certlib::hexParaBinario(signer.textoAssinatura(), der);
        else der = orv::certlib::decodificarBase64(signer.textoAssinatura());
        gravarArquivo(arquivo, der);
        const fs::path original = arvore.pasta() / "hello.txt";
        gravarTexto(original, "Hello");
        // The detached co-signature is checked against a file holding the signed bytes.
        EXPECT_TRUE(opensslVerifica(arquivo, original, true, &diagnostico)) << diagnostico;
    }
}

}  // namespace
}  // namespace orv::signing::testing
