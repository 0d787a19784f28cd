#pragma once
// Test helper: makes CRLs and certificates with OpenSSL, for the cases the
// shared test PKI does not hold (issuer names with two OUs or a comma, CRLs
// without a CN, other signature algorithms, odd CRL numbers, many entries).
// It only builds inputs; every check compares against `openssl` run as a
// process or against fixed expectations.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace orv::certlib::testing {

using Bytes = std::vector<std::uint8_t>;

struct LiberaChave { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct LiberaX509 { void operator()(X509* p) const { X509_free(p); } };
struct LiberaCrl { void operator()(X509_CRL* p) const { X509_CRL_free(p); } };
using ChavePtr = std::unique_ptr<EVP_PKEY, LiberaChave>;
using X509Ptr = std::unique_ptr<X509, LiberaX509>;
using CrlPtr = std::unique_ptr<X509_CRL, LiberaCrl>;

inline ChavePtr lerChave(const std::filesystem::path& pem) {
    FILE* f = std::fopen(pem.c_str(), "r");
    if (!f) throw std::runtime_error("cannot open " + pem.string());
    EVP_PKEY* k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (!k) throw std::runtime_error("cannot read key " + pem.string());
    return ChavePtr(k);
}

inline X509Ptr lerCertificado(const std::filesystem::path& pem) {
    FILE* f = std::fopen(pem.c_str(), "r");
    if (!f) throw std::runtime_error("cannot open " + pem.string());
    X509* c = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (!c) throw std::runtime_error("cannot read certificate " + pem.string());
    return X509Ptr(c);
}

inline Bytes derDe(X509_CRL* crl) {
    unsigned char* p = nullptr;
    const int n = i2d_X509_CRL(crl, &p);
    if (n <= 0) throw std::runtime_error("i2d_X509_CRL");
    Bytes out(p, p + n);
    OPENSSL_free(p);
    return out;
}

inline Bytes derDe(X509* cert) {
    unsigned char* p = nullptr;
    const int n = i2d_X509(cert, &p);
    if (n <= 0) throw std::runtime_error("i2d_X509");
    Bytes out(p, p + n);
    OPENSSL_free(p);
    return out;
}

inline void gravar(const std::filesystem::path& p, const Bytes& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

inline Bytes lerBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// One revoked entry: serial content bytes (big-endian, positive), revocation
// time (ASN.1 generalized/UTC text) and reason (-1: no reason extension).
struct Revogado {
    Bytes serial;
    std::string data = "20100615120000Z";
    int motivo = -1;
};

struct OpcoesCrl {
    // Issuer attributes in encoded order, each (type as a short name or a
    // dotted OID, UTF-8 value). Ignored when emissorDe is set.
    std::vector<std::pair<std::string, std::string>> emissor;
    X509* emissorDe = nullptr;       // take the issuer name from this certificate's subject
    EVP_PKEY* chave = nullptr;       // signing key
    const EVP_MD* digest = nullptr;  // default SHA-256
    std::string thisUpdate = "20200101000000Z";
    std::optional<std::string> nextUpdate = std::string("20990101000000Z");
    std::optional<Bytes> numeroConteudo;   // CRL number INTEGER content bytes
    std::optional<Bytes> akiChave;         // authority key identifier keyId
    std::optional<Bytes> deltaDe;          // delta CRL indicator: the base CRL number
    std::vector<Revogado> revogados;
    bool versao1 = false;
};

inline ASN1_TIME* tempo(const std::string& texto) {
    ASN1_TIME* t = ASN1_TIME_new();
    if (!ASN1_TIME_set_string_X509(t, texto.c_str())) throw std::runtime_error("bad time " + texto);
    return t;
}

// The DER bytes of an X.509 extension's value (OCTET STRING content) wrapped
// as an extension.
inline void adicionarExtensao(X509_CRL* crl, int nid, const Bytes& valor) {
    ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(os, valor.data(), static_cast<int>(valor.size()));
    X509_EXTENSION* ext = X509_EXTENSION_create_by_NID(nullptr, nid, 0, os);
    X509_CRL_add_ext(crl, ext, -1);
    X509_EXTENSION_free(ext);
    ASN1_OCTET_STRING_free(os);
}

inline Bytes integerDer(const Bytes& conteudo) {
    Bytes v = conteudo;
    v.insert(v.begin(), {0x02, static_cast<std::uint8_t>(conteudo.size())});
    return v;
}

inline CrlPtr fazerCrl(const OpcoesCrl& o) {
    CrlPtr crl(X509_CRL_new());
    if (!o.versao1) X509_CRL_set_version(crl.get(), 1);
    X509_NAME* nome = nullptr;
    if (o.emissorDe) {
        nome = X509_NAME_dup(X509_get_subject_name(o.emissorDe));
    } else {
        nome = X509_NAME_new();
        for (const auto& [tipo, valor] : o.emissor)
            if (!X509_NAME_add_entry_by_txt(nome, tipo.c_str(), MBSTRING_UTF8,
                                            reinterpret_cast<const unsigned char*>(valor.data()),
                                            static_cast<int>(valor.size()), -1, 0))
                throw std::runtime_error("bad name attribute " + tipo);
    }
    X509_CRL_set_issuer_name(crl.get(), nome);
    X509_NAME_free(nome);
    ASN1_TIME* t = tempo(o.thisUpdate);
    X509_CRL_set1_lastUpdate(crl.get(), t);
    ASN1_TIME_free(t);
    if (o.nextUpdate) {
        t = tempo(*o.nextUpdate);
        X509_CRL_set1_nextUpdate(crl.get(), t);
        ASN1_TIME_free(t);
    }
    for (const auto& r : o.revogados) {
        X509_REVOKED* rev = X509_REVOKED_new();
        BIGNUM* bn = BN_bin2bn(r.serial.data(), static_cast<int>(r.serial.size()), nullptr);
        ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(bn, nullptr);
        X509_REVOKED_set_serialNumber(rev, serial);
        ASN1_INTEGER_free(serial);
        BN_free(bn);
        t = tempo(r.data);
        X509_REVOKED_set_revocationDate(rev, t);
        ASN1_TIME_free(t);
        if (r.motivo >= 0) {
            ASN1_ENUMERATED* e = ASN1_ENUMERATED_new();
            ASN1_ENUMERATED_set(e, r.motivo);
            X509_REVOKED_add1_ext_i2d(rev, NID_crl_reason, e, 0, 0);
            ASN1_ENUMERATED_free(e);
        }
        X509_CRL_add0_revoked(crl.get(), rev);
    }
    if (o.akiChave) {
        Bytes v{0x30, static_cast<std::uint8_t>(o.akiChave->size() + 2), 0x80,
                static_cast<std::uint8_t>(o.akiChave->size())};
        v.insert(v.end(), o.akiChave->begin(), o.akiChave->end());
        adicionarExtensao(crl.get(), NID_authority_key_identifier, v);
    }
    if (o.numeroConteudo) adicionarExtensao(crl.get(), NID_crl_number, integerDer(*o.numeroConteudo));
    if (o.deltaDe) adicionarExtensao(crl.get(), NID_delta_crl, integerDer(*o.deltaDe));
    X509_CRL_sort(crl.get());
    if (!X509_CRL_sign(crl.get(), o.chave, o.digest ? o.digest : EVP_sha256()))
        throw std::runtime_error("X509_CRL_sign");
    return crl;
}

// A self-signed certificate with `sujeito` as its subject and `chave` as its
// key: an impostor of a CA whose name it copies.
inline X509Ptr fazerCertificadoImpostor(X509_NAME* sujeito, EVP_PKEY* chave) {
    X509Ptr c(X509_new());
    X509_set_version(c.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c.get()), 0x5151);
    X509_set_subject_name(c.get(), sujeito);
    X509_set_issuer_name(c.get(), sujeito);
    ASN1_TIME* t = tempo("20000101000000Z");
    X509_set1_notBefore(c.get(), t);
    ASN1_TIME_free(t);
    t = tempo("20991231000000Z");
    X509_set1_notAfter(c.get(), t);
    ASN1_TIME_free(t);
    X509_set_pubkey(c.get(), chave);
    if (!X509_sign(c.get(), chave, EVP_sha256())) throw std::runtime_error("X509_sign");
    return c;
}

// Replaces every occurrence of `de` by `para` (same length) in `bytes`.
inline int trocarBytes(Bytes& bytes, const Bytes& de, const Bytes& para) {
    int n = 0;
    for (std::size_t i = 0; i + de.size() <= bytes.size(); ++i)
        if (std::equal(de.begin(), de.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i))) {
            std::copy(para.begin(), para.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i));
            ++n;
        }
    return n;
}

}  // namespace orv::certlib::testing
