/*
 * Reads a DER time-stamp request by hand and, when it carries the private detached-signature
 * extension, turns its imprint into a detached CMS signature. `pedidoDestacado` walks the request
 * with `ler`, hands each [0] element to `pedeDestacada`, and converts the imprint's algorithm OID
 * to dotted text with `textoOid`. `assinarDestacado` then takes that `PedidoDestacado`, so
 * `algoritmo` must be an OID OpenSSL can resolve to a digest. Every read is bounded by the length
 * checks in `ler`.
 */
#include "timestamp-server/demo/RespostaDestacada.h"

#include <memory>

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/objects.h>

namespace orv::tspk::demo {

namespace {

// 1.3.6.1.4.1.13579.2.5.0
constexpr std::uint8_t OID_DESTACADA[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0xEA, 0x0B, 0x02, 0x05, 0x00};

// An element's tag, and its contents as a pointer into the caller's buffer with a length; it owns
// nothing and is valid only while that buffer lives.
struct Elemento {
    std::uint8_t tag = 0;
    const std::uint8_t* conteudo = nullptr;
    std::size_t tamanho = 0;
};

// One element at `p` within [p, fim): definite lengths of up to four bytes
// (a long form is taken even when a short one would do: the private arc
// writes it so). Advances `p` past it.
bool ler(const std::uint8_t*& p, const std::uint8_t* fim, Elemento& e) {
    if (fim - p < 2) return false;
    e.tag = *p++;
    std::size_t n = *p++;
    if (n & 0x80) {
        const std::size_t bytes = n & 0x7F;
        // At most four length bytes keep n within 32 bits; zero length bytes (the indefinite form)
        // are refused. For example, 0x82 0x01 0x2C gives n = 300.
        if (bytes == 0 || bytes > 4 || static_cast<std::size_t>(fim - p) < bytes) return false;
        n = 0;
        for (std::size_t i = 0; i < bytes; ++i) n = (n << 8) | *p++;
    }
    // The contents must fit in what remains, so conteudo to conteudo+tamanho always lies inside
    // the original range.
    if (static_cast<std::size_t>(fim - p) < n) return false;
    e.conteudo = p;
    e.tamanho = n;
    p += n;
    return true;
}

// Rewraps the OID's contents with tag 0x06 and a short-form length so OpenSSL can decode them,
// then prints the dotted form; empty on any failure.
std::string textoOid(const Elemento& oid) {
    std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)> objeto(nullptr, ASN1_OBJECT_free);
    std::vector<std::uint8_t> der = {0x06};
    if (oid.tamanho > 127) return {};
    der.push_back(static_cast<std::uint8_t>(oid.tamanho));
    der.insert(der.end(), oid.conteudo, oid.conteudo + oid.tamanho);
    const unsigned char* q = der.data();
    objeto.reset(d2i_ASN1_OBJECT(nullptr, &q, static_cast<long>(der.size())));
    if (!objeto) {
        ERR_clear_error();
        return {};
    }
    char texto[128];
    const int n = OBJ_obj2txt(texto, sizeof texto, objeto.get(), 1);
    // A result of 128 or more means the text was truncated, so that case also yields empty.
    return n > 0 && n < static_cast<int>(sizeof texto) ? std::string(texto) : std::string();
}

bool pedeDestacada(const Elemento& extensoes) {
    const std::uint8_t* p = extensoes.conteudo;
    const std::uint8_t* fim = p + extensoes.tamanho;
    // [0] holds the Extensions SEQUENCE, or (IMPLICIT) the Extension elements themselves.
    if (p < fim && *p == 0x30) {
        const std::uint8_t* q = p;
        Elemento primeiro;
        // The first element is taken as the wrapping Extensions only when its own contents start
        // with a SEQUENCE tag; otherwise p stays on the Extension elements themselves.
        if (ler(q, fim, primeiro) && primeiro.tamanho > 0 && primeiro.conteudo[0] == 0x30) {
            p = primeiro.conteudo;
            fim = p + primeiro.tamanho;
        }
    }
    while (p < fim) {
        Elemento extensao, oid;
        // A malformed extension, or one that does not start with an OID, ends the search as not
        // asked for, even if a later extension would match.
        if (!ler(p, fim, extensao) || extensao.tag != 0x30) return false;
        const std::uint8_t* q = extensao.conteudo;
        if (!ler(q, extensao.conteudo + extensao.tamanho, oid) || oid.tag != 0x06) return false;
        if (oid.tamanho == sizeof OID_DESTACADA &&
            std::equal(oid.conteudo, oid.conteudo + oid.tamanho, OID_DESTACADA))
            return true;
    }
    return false;
}

}  // namespace

std::optional<PedidoDestacado> pedidoDestacado(const std::uint8_t* requisicao, std::size_t tamanho) {
    const std::uint8_t* p = requisicao;
    const std::uint8_t* fim = requisicao + tamanho;
    Elemento externo;
    // The request must be exactly one SEQUENCE with no trailing bytes.
    if (!ler(p, fim, externo) || externo.tag != 0x30 || p != fim) return std::nullopt;
    p = externo.conteudo;
    fim = p + externo.tamanho;
    Elemento versao, imprint;
    if (!ler(p, fim, versao) || versao.tag != 0x02 || !ler(p, fim, imprint) || imprint.tag != 0x30)
        return std::nullopt;
    bool destacada = false;
    while (p < fim) {
        Elemento e;
        if (!ler(p, fim, e)) return std::nullopt;
        // Fields after the imprint are skipped by tag and only [0] is searched, but every element
        // must still parse.
        if (e.tag == 0xA0) destacada = destacada || pedeDestacada(e);
    }
    if (!destacada) return std::nullopt;

    const std::uint8_t* q = imprint.conteudo;
    const std::uint8_t* fimImprint = q + imprint.tamanho;
    Elemento algoritmo, hash, oid;
    // MessageImprint is an AlgorithmIdentifier followed by the hash OCTET STRING; any algorithm
    // parameters after the OID are ignored.
    if (!ler(q, fimImprint, algoritmo) || algoritmo.tag != 0x30 || !ler(q, fimImprint, hash) || hash.tag != 0x04)
        return std::nullopt;
    const std::uint8_t* r = algoritmo.conteudo;
    if (!ler(r, algoritmo.conteudo + algoritmo.tamanho, oid) || oid.tag != 0x06) return std::nullopt;
    PedidoDestacado pedido;
    pedido.algoritmo = textoOid(oid);
    pedido.imprint.assign(hash.conteudo, hash.conteudo + hash.tamanho);
    // An algorithm OID that OpenSSL cannot decode makes the whole request count as not detached.
    if (pedido.algoritmo.empty()) return std::nullopt;
    return pedido;
}

std::vector<std::uint8_t> assinarDestacado(const PedidoDestacado& pedido, X509* certificado, EVP_PKEY* chave,
                                           STACK_OF(X509) * cadeia, std::string& erro) {
    // Each failure records its step, drops OpenSSL's queued errors and returns an empty vector.
    auto falha = [&erro](const char* passo) {
        erro = passo;
        ERR_clear_error();
        return std::vector<std::uint8_t>{};
    };
    const EVP_MD* md = EVP_get_digestbyname(pedido.algoritmo.c_str());
    if (!md) return falha("unknown digest algorithm of the imprint");
    // The imprint must have exactly the digest's length, for example 32 bytes for SHA-256.
    if (pedido.imprint.size() != static_cast<std::size_t>(EVP_MD_get_size(md)))
        return falha("the imprint's length does not suit its algorithm");

    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        CMS_sign(nullptr, nullptr, cadeia, nullptr, CMS_PARTIAL | CMS_DETACHED | CMS_BINARY), CMS_ContentInfo_free);
    if (!cms) return falha("CMS_sign");
    // No content is digested here: the document's digest is the imprint, so
    // the message-digest attribute is set to it and the attributes signed.
    CMS_SignerInfo* si = CMS_add1_signer(cms.get(), certificado, chave, md, CMS_PARTIAL | CMS_NOSMIMECAP | CMS_BINARY);
    if (!si) return falha("CMS_add1_signer");
    if (CMS_signed_add1_attr_by_NID(si, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, pedido.imprint.data(),
                                    static_cast<int>(pedido.imprint.size())) != 1 ||
        CMS_signed_add1_attr_by_NID(si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data), -1) != 1)
        return falha("adding the signed attributes");
    // Signs the signed attributes, which now include the imprint as the message digest.
    if (CMS_SignerInfo_sign(si) != 1) return falha("CMS_SignerInfo_sign");
    // Marks the content as absent, so the encoding carries no eContent.
    if (CMS_set_detached(cms.get(), 1) != 1) return falha("CMS_set_detached");
    // The first call only measures; the second writes and must produce the same length.
    const int n = i2d_CMS_ContentInfo(cms.get(), nullptr);
    if (n <= 0) return falha("i2d_CMS_ContentInfo");
    std::vector<std::uint8_t> der(static_cast<std::size_t>(n));
    unsigned char* out = der.data();
    if (i2d_CMS_ContentInfo(cms.get(), &out) != n) return falha("i2d_CMS_ContentInfo");
    return der;
}

}  // namespace orv::tspk::demo
