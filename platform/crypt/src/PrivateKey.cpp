/*
 * Wraps an owned OpenSSL EVP_PKEY in a move-only object. It signs precomputed digests with RSA
 * PKCS#1 v1.5 or EC keys and checks whether the key matches a certificate. OpenSSL failures go
 * through ossl::fail, and argument errors throw CryptError.
 */
#include "platform/crypt/PrivateKey.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "Ossl.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CryptError.h"

namespace orv::crypt {

namespace {
// A value outside the five listed cases falls through to the throw.
const EVP_MD* mdOf(DigestAlgorithm a) {
    switch (a) {
    case DigestAlgorithm::Sha1: return EVP_sha1();
    case DigestAlgorithm::Sha224: return EVP_sha224();
    case DigestAlgorithm::Sha256: return EVP_sha256();
    case DigestAlgorithm::Sha384: return EVP_sha384();
    case DigestAlgorithm::Sha512: return EVP_sha512();
    }
    throw CryptError(CryptErrc::InvalidArgument, "unknown digest algorithm");
}
}  // namespace

// Takes ownership. A null key is refused, so only a moved-from object holds null.
PrivateKey::PrivateKey(EVP_PKEY* key) : key_(key) {
    if (!key_) throw CryptError(CryptErrc::InvalidArgument, "null private key");
}
// The moved-from object keeps null, which EVP_PKEY_free ignores in its destructor.
PrivateKey::PrivateKey(PrivateKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
PrivateKey& PrivateKey::operator=(PrivateKey&& other) noexcept {
    if (this != &other) {
        EVP_PKEY_free(key_);
        key_ = other.key_;
        other.key_ = nullptr;
    }
    return *this;
}
PrivateKey::~PrivateKey() { EVP_PKEY_free(key_); }

// RSA and EC are named directly; other keys report OpenSSL's type name, or an empty string when
// OpenSSL has none.
std::string PrivateKey::typeName() const {
    if (EVP_PKEY_is_a(key_, "RSA")) return "RSA";
    if (EVP_PKEY_is_a(key_, "EC")) return "EC";
    const char* n = EVP_PKEY_get0_type_name(key_);
    return n ? n : "";
}

int PrivateKey::bits() const { return EVP_PKEY_get_bits(key_); }

// The digest must already be computed: for Sha256, exactly 32 bytes.
Bytes PrivateKey::signDigest(DigestAlgorithm algorithm, ByteView digest) const {
    if (digest.size() != digestSize(algorithm))
        throw CryptError(CryptErrc::InvalidArgument, "the digest size does not match its algorithm");
    bool rsa = EVP_PKEY_is_a(key_, "RSA");
    bool ec = EVP_PKEY_is_a(key_, "EC");
    if (!rsa && !ec) throw CryptError(CryptErrc::Unsupported, "only RSA and EC keys sign");
    ossl::EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new(key_, nullptr));
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1) ossl::fail("starting a signature");
    if (rsa && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) ossl::fail("RSA padding");
    // With the digest named, PKCS#1 v1.5 signs its DigestInfo.
    if (EVP_PKEY_CTX_set_signature_md(ctx.get(), mdOf(algorithm)) != 1) ossl::fail("signature digest");
    // The first call, with a null buffer, gives the maximum length. The second writes the
    // signature and shrinks len to the size actually produced, which varies for EC signatures.
    std::size_t len = 0;
    if (EVP_PKEY_sign(ctx.get(), nullptr, &len, digest.data(), digest.size()) != 1) ossl::fail("signing");
    Bytes sig(len);
    if (EVP_PKEY_sign(ctx.get(), sig.data(), &len, digest.data(), digest.size()) != 1) ossl::fail("signing");
    sig.resize(len);
    return sig;
}

bool PrivateKey::matches(const CertificateContext& cert) const {
    // The error queue is cleared so that a mismatch leaves no stale OpenSSL error behind.
    bool ok = X509_check_private_key(cert.x509(), key_) == 1;
    ERR_clear_error();
    return ok;
}

}  // namespace orv::crypt
