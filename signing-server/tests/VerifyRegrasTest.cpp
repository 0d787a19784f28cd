// The signature rules of RFC 5652 (sections 5.3, 5.4, 11.1) on signatures
// crafted in the test by mutating a good one: the SignedData is assembled
// here byte by byte and its signed attributes signed with ee-person's key,
// so every rule can be broken on its own. Each case gives the per-signer
// statuses, cross-checked with `openssl cms -verify` where openssl has a
// verdict.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>

#include "VerifyTestSupport.h"
#include "platform/cms/CmsOids.h"
#include "platform/cms/DerWriter.h"
#include "platform/cms/DigestAlgorithm.h"
#include "signing-server/engine/CodigosStatus.h"
#include "signing-server/engine/CodigosVerificacao.h"
#include "signing-server/engine/Verifier.h"

namespace orv::signing::testing {
namespace {

namespace der = orv::cms::der;
using orv::cms::ByteView;

// Deleter for the Chave alias: frees the key with EVP_PKEY_free when the unique_ptr goes out of
// scope.
struct LiberaChave { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
// Deleter for the Cert alias: frees the certificate with X509_free.
struct LiberaCert { void operator()(X509* p) const { X509_free(p); } };
using Chave = std::unique_ptr<EVP_PKEY, LiberaChave>;
using Cert = std::unique_ptr<X509, LiberaCert>;

// Reads a PEM private key with no password callback. The file is closed whether or not parsing
// worked. A missing file or an unreadable key throws with the path.
Chave lerChave(const fs::path& p) {
    FILE* f = std::fopen(p.c_str(), "r");
    EVP_PKEY* k = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
    if (f) std::fclose(f);
    if (!k) throw std::runtime_error("key " + p.string());
    return Chave(k);
}

// Parses the whole file as one DER certificate. d2i_X509 advances q, so the buffer pointer itself
// is left untouched. A parse failure throws with the path.
Cert lerCert(const fs::path& p) {
    const Bytes b = lerArquivo(p);
    const unsigned char* q = b.data();
    X509* c = d2i_X509(nullptr, &q, static_cast<long>(b.size()));
    if (!c) throw std::runtime_error("certificate " + p.string());
    return Cert(c);
}

// i2d_X509 with a null output pointer allocates the buffer and returns its length. The bytes are
// copied out and the buffer is released with OPENSSL_free.
Bytes derDe(X509* c) {
    unsigned char* p = nullptr;
    const int n = i2d_X509(c, &p);
    Bytes b(p, p + n);
    OPENSSL_free(p);
    return b;
}

// ee-person's certificate again with the same issuer and serial number but
// another key, signed by the intermediate: a decoy.
Bytes chamariz() {
    // The certificate is duplicated because the unique_ptr returned by lerCert is destroyed at the
    // end of this statement.
    Cert c(X509_dup(lerCert(pki("ee-person.der")).get()));
    // A fresh 2048-bit RSA key, so a signature made with ee-person's key can never verify against
    // the decoy.
    Chave outra(EVP_RSA_gen(2048));
    X509_set_pubkey(c.get(), outra.get());
    // The decoy is re-signed by the intermediate, so its chain looks like the real one's and only
    // the key tells the two apart.
    X509_sign(c.get(), lerChave(pki("intermediate-ca.key")).get(), EVP_sha256());
    return derDe(c.get());
}

// Object identifiers written into the crafted attributes and algorithm identifiers below.
const char* kSha256 = "2.16.840.1.101.3.4.2.1";
const char* kMd5 = "1.2.840.113549.2.5";
const char* kTstInfo = "1.2.840.113549.1.9.16.1.4";
const char* kEssV1 = "1.2.840.113549.1.9.16.2.12";
const char* kEssV2 = "1.2.840.113549.1.9.16.2.47";

// One signed attribute before encoding: its type OID and the values that go into its SET.
struct Atributo {
    std::string oid;
    std::vector<Bytes> valores;
};

// Encodes the attribute as SEQUENCE { type OID, SET OF values }.
Bytes atributo(const Atributo& a) {
    return der::tlv(0x30, der::concat({ByteView(der::oid(a.oid)), ByteView(der::setOf(a.valores))}));
}

// ESSCertID(v2) for `certificado`: SHA-1 (v1) or SHA-256 (v2, default
// algorithm omitted).
Bytes ess(const Bytes& certificado, bool v2) {
    const Bytes hash = orv::cms::Digester::digest(v2 ? orv::cms::DigestAlgorithm::Sha256
                                                     : orv::cms::DigestAlgorithm::Sha1,
                                                  ByteView(certificado));
    // The ESSCertID holds only the certificate hash: no issuerSerial, and for v2 no hashAlgorithm.
    // The outer SEQUENCE is the SigningCertificate(V2) that holds a SEQUENCE OF this one ID.
    const Bytes id = der::tlv(0x30, der::octetString(ByteView(hash)));
    return der::tlv(0x30, der::tlv(0x30, id));
}

// Each value breaks one rule in montar; Nenhuma builds the good signature.
// DesanexadaComOutroConteudo builds the good signature too, and the test then verifies it against
// other content.
enum class Mutacao {
    Nenhuma, SemTipoConteudo, TipoConteudoDuplicado, TipoConteudoDoisValores, TipoConteudoDiferente,
    SemResumo, ResumoDuplicado, SemSignatarios, ChamarizPrimeiro, EssV2DeOutro, EssV1DeOutro, EssV2Certo,
    DesanexadaComOutroConteudo, Pss, Md5, DigestDesconhecido,
};

// One row of kCasos. For SemSignatarios the two per-signer statuses are 0 and are never read.
struct Caso {
    const char* nome;
    Mutacao mutacao;
    int resultado;                 // of verifiqueAssinaturaArquivo
    int statusAssinatura;          // of signer 0 (when there is one)
    int statusCertificado;         // the certificate part runs after every failure but a bad signature value
    std::optional<bool> openssl;   // openssl cms -verify's verdict; nullopt where it has none to compare
};

// The encapsulated content. The detached test writes it again to a file with the same bytes.
const std::string kConteudo = "Contrato de prestacao de servicos.\n";

// The signature of the case, written to `saida`.
void montar(const Caso& c, const fs::path& saida) {
    const Bytes conteudo(kConteudo.begin(), kConteudo.end());
    // MD5 and an unrecognised digest OID are the only cases that change digestAlgorithm. Every
    // other case declares SHA-256.
    const std::string digestOid = c.mutacao == Mutacao::Md5                  ? kMd5
                                  : c.mutacao == Mutacao::DigestDesconhecido ? "1.2.3.4.5.6.7"
                                                                             : kSha256;
    // For DigestDesconhecido the hash stays SHA-256, so the messageDigest attribute still has a
    // value.
    const EVP_MD* md = c.mutacao == Mutacao::Md5 ? EVP_md5() : EVP_sha256();
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int n = 0;
    // EVP_Digest writes n bytes, 32 for SHA-256 and 16 for MD5. The resize trims the
    // EVP_MAX_MD_SIZE buffer to that length.
    EVP_Digest(conteudo.data(), conteudo.size(), digest.data(), &n, md, nullptr);
    digest.resize(n);

    const Bytes certificado = lerArquivo(pki("ee-person.der"));
    const Bytes tipoData = der::oid(orv::cms::oids::kData);
    // Order matters: the switch below finds contentType at index 0 and messageDigest at index 1.
    std::vector<Atributo> atributos{
        {orv::cms::oids::kContentType, {tipoData}},
        {orv::cms::oids::kMessageDigest, {der::octetString(ByteView(digest))}},
    };
    switch (c.mutacao) {
        case Mutacao::SemTipoConteudo: atributos.erase(atributos.begin()); break;
        case Mutacao::TipoConteudoDuplicado: atributos.push_back({orv::cms::oids::kContentType, {tipoData}}); break;
        // A second value inside the one contentType attribute, as opposed to a second attribute.
        case Mutacao::TipoConteudoDoisValores: atributos[0].valores.push_back(der::oid(kTstInfo)); break;
        // The attribute names TSTInfo while the eContentType stays id-data.
        case Mutacao::TipoConteudoDiferente: atributos[0].valores = {der::oid(kTstInfo)}; break;
        // Erases the messageDigest attribute, which sits at index 1 while contentType is still
        // first.
        case Mutacao::SemResumo: atributos.erase(atributos.begin() + 1); break;
        // The copy's last encoded byte is flipped, so the two messageDigest attributes carry
        // different digests.
        case Mutacao::ResumoDuplicado: atributos.push_back(atributos[1]); atributos.back().valores[0].back() ^= 1; break;
        // ESS attributes naming ee-company's certificate while the signer is ee-person.
        case Mutacao::EssV2DeOutro: atributos.push_back({kEssV2, {ess(lerArquivo(pki("ee-company.der")), true)}}); break;
        case Mutacao::EssV1DeOutro: atributos.push_back({kEssV1, {ess(lerArquivo(pki("ee-company.der")), false)}}); break;
        case Mutacao::EssV2Certo: atributos.push_back({kEssV2, {ess(certificado, true)}}); break;
        default: break;
    }
    // DER SET OF order, so that openssl's re-encoding gives the same bytes.
    std::vector<Bytes> codificados;
    for (const auto& a : atributos) codificados.push_back(atributo(a));
    const Bytes conjunto = der::setOf(codificados);

    Chave chave = lerChave(pki("ee-person.key"));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_PKEY_CTX* pctx = nullptr;
    ASSERT_EQ(EVP_DigestSignInit(ctx.get(), &pctx, md, nullptr, chave.get()), 1);
    Bytes algoritmoAssinatura;
    if (c.mutacao == Mutacao::Pss) {
        // Salt length 32 and MGF1-SHA-256 must match the parameters encoded below. Otherwise the
        // Verifier would check with different PSS settings.
        ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING), 1);
        ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, 32), 1);
        ASSERT_EQ(EVP_PKEY_CTX_set_rsa_mgf1_md(pctx, EVP_sha256()), 1);
        // RSASSA-PSS-params: sha256, MGF1 with sha256, salt 32.
        const Bytes sha256 = der::tlv(0x30, der::oid(kSha256));
        const Bytes mgf = der::tlv(0x30, der::concat({ByteView(der::oid("1.2.840.113549.1.1.8")), ByteView(sha256)}));
        const Bytes params = der::tlv(0x30, der::concat({ByteView(der::tlv(0xA0, sha256)), ByteView(der::tlv(0xA1, mgf)),
                                                         ByteView(der::tlv(0xA2, der::integer(32)))}));
        algoritmoAssinatura = der::tlv(0x30, der::concat({ByteView(der::oid(orv::cms::oids::kRsaPss)), ByteView(params)}));
    } else {
        // Plain RSA PKCS#1 v1.5: rsaEncryption with NULL parameters.
        algoritmoAssinatura =
            der::tlv(0x30, der::concat({ByteView(der::oid(orv::cms::oids::kRsaEncryption)), ByteView(der::null())}));
    }
    std::size_t tamanho = 0;
    Bytes assinatura;
    if (c.mutacao == Mutacao::DigestDesconhecido) {
        assinatura = Bytes(256, 0x11);  // nobody can check it anyway
    } else {
        // Two calls: the first, with a null buffer, reports the maximum size; the second signs.
        // The final resize keeps the length actually written.
        ASSERT_EQ(EVP_DigestSign(ctx.get(), nullptr, &tamanho, conjunto.data(), conjunto.size()), 1);
        assinatura.resize(tamanho);
        ASSERT_EQ(EVP_DigestSign(ctx.get(), assinatura.data(), &tamanho, conjunto.data(), conjunto.size()), 1);
        assinatura.resize(tamanho);
    }

    Cert x = lerCert(pki("ee-person.der"));
    unsigned char* p = nullptr;
    // DER of the issuer Name and of the serial INTEGER. Together they form the
    // IssuerAndSerialNumber sid.
    int k = i2d_X509_NAME(X509_get_issuer_name(x.get()), &p);
    Bytes emissor(p, p + k);
    OPENSSL_free(p);
    p = nullptr;
    k = i2d_ASN1_INTEGER(X509_get0_serialNumber(x.get()), &p);
    Bytes serial(p, p + k);
    OPENSSL_free(p);

    Bytes atributosAssinados = conjunto;
    // Only the tag changes, from SET 0x31 to [0] IMPLICIT 0xA0. The length bytes and content are
    // identical to what was signed.
    atributosAssinados[0] = 0xA0;
    const Bytes algoritmoDigest = der::tlv(0x30, der::oid(digestOid));
    // SignerInfo version 1, as used with an IssuerAndSerialNumber sid. It carries no unsigned
    // attributes.
    const Bytes signerInfo = der::tlv(
        0x30, der::concat({ByteView(der::integer(1)), ByteView(der::tlv(0x30, der::concat({ByteView(emissor), ByteView(serial)}))),
                           ByteView(algoritmoDigest), ByteView(atributosAssinados), ByteView(algoritmoAssinatura),
                           ByteView(der::octetString(ByteView(assinatura)))}));
    // The certificates field is plain concatenated DER. With ChamarizPrimeiro the decoy precedes
    // the real certificate, and both match the sid.
    Bytes certificados;
    if (c.mutacao == Mutacao::ChamarizPrimeiro) certificados = chamariz();
    certificados.insert(certificados.end(), certificado.begin(), certificado.end());
    // Without signers both digestAlgorithms and signerInfos become empty SETs. The content and the
    // certificates stay.
    const bool semSignatarios = c.mutacao == Mutacao::SemSignatarios;
    // eContent is present as [0] EXPLICIT OCTET STRING, so every case is an attached signature.
    const Bytes conteudoEncapsulado =
        der::tlv(0x30, der::concat({ByteView(tipoData), ByteView(der::tlv(0xA0, der::octetString(ByteView(conteudo))))}));
    const Bytes signedData = der::tlv(
        0x30, der::concat({ByteView(der::integer(1)),
                           ByteView(der::tlv(0x31, semSignatarios ? Bytes{} : algoritmoDigest)),
                           ByteView(conteudoEncapsulado), ByteView(der::tlv(0xA0, certificados)),
                           ByteView(der::tlv(0x31, semSignatarios ? Bytes{} : signerInfo))}));
    const Bytes contentInfo = der::tlv(
        0x30, der::concat({ByteView(der::oid(orv::cms::oids::kSignedData)), ByteView(der::tlv(0xA0, signedData))}));
    gravarArquivo(saida, contentInfo);
}

// Short alias for status::SUCESSO, used throughout the table.
constexpr int S = status::SUCESSO;

// Every case with a signer expects resultado S: the rule broken is reported only through signer
// 0's statusAssinatura. Only the message with no signers fails as a whole, with
// ERRO_SEM_ASSINATURA.
const Caso kCasos[] = {
    {"boa", Mutacao::Nenhuma, S, S, S, true},
    {"semTipoDeConteudo", Mutacao::SemTipoConteudo, S, status::ERRO_ATRIBUTO_TIPO_CONTEUDO, S, false},
    {"tipoDeConteudoDuplicado", Mutacao::TipoConteudoDuplicado, S, status::ERRO_ATRIBUTO_TIPO_CONTEUDO, S, false},
    {"tipoDeConteudoComDoisValores", Mutacao::TipoConteudoDoisValores, S, status::ERRO_ATRIBUTO_TIPO_CONTEUDO, S,
     false},
    // openssl does not compare the attribute with the eContentType.
    {"tipoDeConteudoDiferenteDoEContentType", Mutacao::TipoConteudoDiferente, S, status::ERRO_ATRIBUTO_TIPO_CONTEUDO,
     S, std::nullopt},
    {"semResumo", Mutacao::SemResumo, S, status::ERRO_ATRIBUTO_RESUMO, S, false},
    {"resumoDuplicado", Mutacao::ResumoDuplicado, S, status::ERRO_ATRIBUTO_RESUMO, S, false},
    {"semSignatarios", Mutacao::SemSignatarios, status::ERRO_SEM_ASSINATURA, 0, 0, false},
    // openssl takes the first certificate that names the signer.
    {"chamarizPrimeiro", Mutacao::ChamarizPrimeiro, S, S, S, std::nullopt},
    // openssl 3.0's cms -verify does not look at the ESS attributes.
    {"essV2DeOutroCertificado", Mutacao::EssV2DeOutro, S, status::ERRO_CERTIFICADO_ASSINANTE, S, std::nullopt},
    {"essV1DeOutroCertificado", Mutacao::EssV1DeOutro, S, status::ERRO_CERTIFICADO_ASSINANTE, S, std::nullopt},
    {"essV2Certo", Mutacao::EssV2Certo, S, S, S, true},
    {"desanexadaComOutroConteudo", Mutacao::DesanexadaComOutroConteudo, S, status::ERRO_HASH_DIFERENTE, S,
     std::nullopt},
    {"pss", Mutacao::Pss, S, S, S, true},
    // MD5 is refused here whatever openssl accepts.
    {"md5", Mutacao::Md5, S, status::ERRO_ALGORITMO_NAO_ACEITO, S, std::nullopt},
    {"digestDesconhecido", Mutacao::DigestDesconhecido, S, status::ERRO_ALGORITMO_NAO_ACEITO, S, false},
};

class VerifyRegras : public ::testing::TestWithParam<Caso> {};

TEST_P(VerifyRegras, StatusPorSignatarioEOpenssl) {
    const Caso& c = GetParam();
    ArvoreComPki arvore;
    const fs::path sig = arvore.pasta() / "contrato.p7s";
    montar(c, sig);
    // montar reports failures through ASSERT, which cannot stop this test body. A fatal failure
    // there ends the test before a half-written file is verified.
    if (::testing::Test::HasFatalFailure()) return;
    const bool desanexada = c.mutacao == Mutacao::DesanexadaComOutroConteudo;
    const fs::path outro = arvore.pasta() / "outro.txt";
    gravarTexto(outro, "Outro documento.\n");

    Verifier v;
    // Only DesanexadaComOutroConteudo verifies detached, with mode 1 and outro.txt. Its bytes
    // differ from kConteudo, so the messageDigest cannot match and ERRO_HASH_DIFERENTE is
    // expected.
    const int r = v.verifiqueAssinaturaArquivo(sig.string(), desanexada ? outro.string() : "", desanexada ? 1 : 0);
    EXPECT_EQ(r, c.resultado);
    if (c.mutacao == Mutacao::SemSignatarios) {
        EXPECT_EQ(v.getCountAssinaturas(), 0);
    } else {
        // ASSERT so getAssinatura(0) is never dereferenced when no signer was read.
        ASSERT_EQ(v.getCountAssinaturas(), 1);
        const VerifierStatus* s = v.getAssinatura(0);
        EXPECT_EQ(s->statusAssinatura, c.statusAssinatura);
        EXPECT_EQ(s->statusCertificado, c.statusCertificado);
        // The certificate shown is the one whose key verified, never the decoy.
        if (c.statusCertificado != -2) {
            EXPECT_EQ(s->hash, orv::crypt::CertificateContext::fromFile(pki("ee-person.der")).thumbprint());
        }
    }
    // Two checks: openssl gives the expected verdict, and its verdict equals ours. Ours counts as
    // valid when the file result is S, there is a signer, and signer 0's status is S. The &&
    // short-circuits before getAssinatura(0) when there are no signers.
    if (c.openssl) {
        const auto deles = opensslVerifica(sig, desanexada ? std::optional<fs::path>(outro) : std::nullopt, false,
                                           std::nullopt);
        EXPECT_EQ(deles.valido, *c.openssl) << deles.saida;
        EXPECT_EQ(deles.valido, r == S && c.mutacao != Mutacao::SemSignatarios &&
                                    v.getAssinatura(0)->statusAssinatura == S)
            << deles.saida;
    }
}

// Instances are named after Caso::nome, so each nome must be a unique gtest identifier.
INSTANTIATE_TEST_SUITE_P(Mutacoes, VerifyRegras, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

// The detached verification of a message that carries its content: the
// same document verifies, and extraction writes that content.
TEST(VerifyRegrasDesanexada, MesmoConteudoVerifica) {
    ArvoreComPki arvore;
    const fs::path sig = arvore.pasta() / "contrato.p7s";
    // The good signature, still attached, verified detached against a file holding exactly the
    // same bytes.
    montar(kCasos[0], sig);
    const fs::path mesmo = arvore.pasta() / "mesmo.txt";
    gravarTexto(mesmo, kConteudo);
    Verifier v;
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(sig.string(), mesmo.string(), 1), 1);
    EXPECT_EQ(v.getAssinatura(0)->statusAssinatura, 1);
    const fs::path extraido = arvore.pasta() / "extraido.txt";
    // The extracted file must equal kConteudo byte for byte.
    ASSERT_EQ(v.extrairDocumento(sig.string(), extraido.string(), 0, true, 1), 1);
    EXPECT_EQ(lerArquivo(extraido), bytesDe(kConteudo));
}

// The same verdict from memory: an unsigned message is no signature.
TEST(VerifyRegrasMemoria, SemSignatariosNaMemoria) {
    ArvoreComPki arvore;
    const fs::path sig = arvore.pasta() / "vazia.p7s";
    // montar reads only the mutation, so the expected values in this Caso are never checked.
    montar({"semSignatarios", Mutacao::SemSignatarios, 0, 0, 0, std::nullopt}, sig);
    Verifier v;
    // The format is set before the call, and the message is then handed over as hex text.
    ASSERT_EQ(v.setFormatoDadosMemoria(0), 1);
    std::string hex;
    // Uppercase hex, high nibble first: a byte 0xA0 becomes "A0".
    for (std::uint8_t b : lerArquivo(sig)) {
        static const char* d = "0123456789ABCDEF";
        hex += d[b >> 4];
        hex += d[b & 15];
    }
    EXPECT_EQ(v.verifiqueAssinaturaMem(hex, "", 0), status::ERRO_SEM_ASSINATURA);
    EXPECT_EQ(v.getCountAssinaturas(), 0);
}

// A signer whose certificate the message does not carry: the one of the
// user's stores whose key verifies is taken, shown and judged.
TEST(VerifyRegrasLojas, CertificadoDoSignatarioDaLoja) {
    ArvoreComPki arvore;  // ee-person is in "MY"
    const fs::path doc = arvore.pasta() / "doc.txt";
    gravarTexto(doc, kConteudo);
    const fs::path sig = arvore.pasta() / "doc.p7s";
    // -nocerts leaves the message without ee-person's certificate, so it has to come from the
    // user's stores.
    opensslAssina(doc, sig, {"ee-person"}, "sha256", false, {"-nocerts"});
    Verifier v;
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(sig.string(), "", 0), 1);
    const VerifierStatus* s = v.getAssinatura(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->statusAssinatura, 1);
    EXPECT_EQ(s->statusCertificado, 1);
    EXPECT_EQ(s->hash, arvore.pessoa());
}

// Every new code has its row in the server's table.
TEST(VerifyRegrasCodigos, NaTabela) {
    // Each code must have a row in the Assinatura family. ASSERT_NE stops at the first missing row
    // and prints its code.
    for (int codigo : {status::ERRO_SEM_ASSINATURA, status::ERRO_ATRIBUTO_TIPO_CONTEUDO, status::ERRO_ATRIBUTO_RESUMO,
                       status::ERRO_CERTIFICADO_ASSINANTE, status::ERRO_ALGORITMO_NAO_ACEITO}) {
        const CodigoStatus* linha = buscarCodigoStatus(codigo);
        ASSERT_NE(linha, nullptr) << codigo;
        EXPECT_EQ(linha->familia, FamiliaStatus::Assinatura);
    }
}

}  // namespace
}  // namespace orv::signing::testing
