#pragma once
// A private key (OpenSSL EVP_PKEY), able to sign a digest that the caller
// computed, as CryptSignHash / NCryptSignHash do for a key container. The key
// is in memory, or on a token (Pkcs11KeyProvider): then it signs on the token
// through OpenSSL's usual calls, and its EVP_PKEY keeps the token's session.

#include <memory>
#include <string>

#include <openssl/types.h>

#include "platform/crypt/Bytes.h"
#include "platform/crypt/DigestAlgorithm.h"

namespace orv::crypt {

class CertificateContext;

class PrivateKey {
public:
    // Takes ownership of `key` (must not be null: InvalidArgument).
    explicit PrivateKey(EVP_PKEY* key);
    PrivateKey(PrivateKey&&) noexcept;
    PrivateKey& operator=(PrivateKey&&) noexcept;
    PrivateKey(const PrivateKey&) = delete;
    PrivateKey& operator=(const PrivateKey&) = delete;
    ~PrivateKey();

    // Valid while this object lives; EVP_PKEY_up_ref to keep it longer (a
    // token key then keeps its token session and login as long).
    EVP_PKEY* evp() const { return key_; }
    // "RSA" or "EC".
    std::string typeName() const;
    int bits() const;

    // Signs `digest`, which must be exactly digestSize(algorithm) bytes
    // (InvalidArgument otherwise). RSA: PKCS#1 v1.5 over the DigestInfo of the
    // algorithm (its AlgorithmIdentifier with NULL parameters) and the digest.
    // EC: ECDSA, the DER Ecdsa-Sig-Value. Other key types: Unsupported.
    Bytes signDigest(DigestAlgorithm algorithm, ByteView digest) const;

    // The certificate carries this key's public half.
    bool matches(const CertificateContext& cert) const;

private:
    EVP_PKEY* key_ = nullptr;
};

}  // namespace orv::crypt
