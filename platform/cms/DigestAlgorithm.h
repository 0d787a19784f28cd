#pragma once
// The digests the codec signs and verifies with, their identifiers, and a
// streaming digest over OpenSSL's EVP interface.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/cms/Bytes.h"

struct evp_md_st;
struct evp_md_ctx_st;

namespace orv::cms {

enum class DigestAlgorithm { Sha1, Sha224, Sha256, Sha384, Sha512 };

// "1.3.14.3.2.26" and friends.
const char* digestOid(DigestAlgorithm algorithm);
// The digest named by an AlgorithmIdentifier OID; nullopt for any other.
std::optional<DigestAlgorithm> digestFromOid(std::string_view oid);
// The digest named by a signature algorithm that carries one
// (sha256WithRSAEncryption, ecdsa-with-SHA256, ...); nullopt otherwise.
std::optional<DigestAlgorithm> digestOfSignatureOid(std::string_view oid);
// The signature algorithm OID of RSA PKCS #1 v1.5 with this digest.
const char* rsaSignatureOid(DigestAlgorithm algorithm);
// The signature algorithm OID of ECDSA with this digest.
const char* ecdsaSignatureOid(DigestAlgorithm algorithm);
// OpenSSL's implementation, fetched once per process.
const evp_md_st* evpDigest(DigestAlgorithm algorithm);

// Incremental digest. Throws CmsError(CryptoFailure) if OpenSSL refuses.
class Digester {
public:
    explicit Digester(DigestAlgorithm algorithm);
    ~Digester();
    Digester(const Digester&) = delete;
    Digester& operator=(const Digester&) = delete;

    void update(ByteView data);
    Bytes finish();

    static Bytes digest(DigestAlgorithm algorithm, ByteView data);

private:
    evp_md_ctx_st* ctx_;
};

}  // namespace orv::cms
