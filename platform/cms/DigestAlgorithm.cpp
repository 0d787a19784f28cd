/*
 * Maps each supported digest, through the single kDigests table, to its AlgorithmIdentifier OID,
 * its OpenSSL fetch name and the RSA and ECDSA signature OIDs that imply it. Lookups by algorithm
 * throw InvalidArgument for a value without a row, while lookups by OID return nullopt. evpDigest
 * fetches every row once, on first use, and hands out the shared EVP_MD. Digester takes it at
 * construction; callers then call update any number of times and finish once.
 */
#include "platform/cms/DigestAlgorithm.h"

#include <openssl/evp.h>

#include <array>

#include "platform/cms/CmsError.h"

namespace orv::cms {

namespace {

// One row per algorithm; the OIDs are dotted text, compared as strings.
struct DigestEntry {
    DigestAlgorithm algorithm;
    const char* oid;
    const char* opensslName;
    const char* rsaSignatureOid;
    const char* ecdsaSignatureOid;
};

// One table for every name of a digest: the AlgorithmIdentifier OID, the
// name OpenSSL fetches it by, and the signature algorithms that imply it.
constexpr std::array<DigestEntry, 5> kDigests{{
    {DigestAlgorithm::Sha1, "1.3.14.3.2.26", "SHA1", "1.2.840.113549.1.1.5", "1.2.840.10045.4.1"},
    {DigestAlgorithm::Sha224, "2.16.840.1.101.3.4.2.4", "SHA224", "1.2.840.113549.1.1.14", "1.2.840.10045.4.3.1"},
    {DigestAlgorithm::Sha256, "2.16.840.1.101.3.4.2.1", "SHA256", "1.2.840.113549.1.1.11", "1.2.840.10045.4.3.2"},
    {DigestAlgorithm::Sha384, "2.16.840.1.101.3.4.2.2", "SHA384", "1.2.840.113549.1.1.12", "1.2.840.10045.4.3.3"},
    {DigestAlgorithm::Sha512, "2.16.840.1.101.3.4.2.3", "SHA512", "1.2.840.113549.1.1.13", "1.2.840.10045.4.3.4"},
}};

// Linear search over the five rows; an enum value with no row, such as one cast from an integer,
// throws.
const DigestEntry& entry(DigestAlgorithm a) {
    for (const DigestEntry& e : kDigests)
        if (e.algorithm == a) return e;
    throw CmsError(CmsErrc::InvalidArgument, "unknown digest algorithm");
}

}  // namespace

const char* digestOid(DigestAlgorithm a) { return entry(a).oid; }

const char* ecdsaSignatureOid(DigestAlgorithm a) { return entry(a).ecdsaSignatureOid; }
const char* rsaSignatureOid(DigestAlgorithm a) { return entry(a).rsaSignatureOid; }

std::optional<DigestAlgorithm> digestFromOid(std::string_view oid) {
    for (const DigestEntry& e : kDigests)
        if (oid == e.oid) return e.algorithm;
    return std::nullopt;
}

// Either signature column matches, so "1.2.840.10045.4.3.2" yields Sha256.
std::optional<DigestAlgorithm> digestOfSignatureOid(std::string_view oid) {
    for (const DigestEntry& e : kDigests)
        if (oid == e.rsaSignatureOid || oid == e.ecdsaSignatureOid) return e.algorithm;
    return std::nullopt;
}

const EVP_MD* evpDigest(DigestAlgorithm a) {
    // Fetched once: an explicit fetch avoids OpenSSL's per-call implicit
    // fetch, which matters when a thousand small messages are signed in a row.
    static const std::array<EVP_MD*, kDigests.size()> fetched = [] {
        // A name the loaded OpenSSL cannot fetch leaves nullptr in its slot. It is reported on
        // each use below, not when the table is built.
        std::array<EVP_MD*, kDigests.size()> mds{};
        for (std::size_t i = 0; i < kDigests.size(); ++i) mds[i] = EVP_MD_fetch(nullptr, kDigests[i].opensslName, nullptr);
        return mds;
    }();
    for (std::size_t i = 0; i < kDigests.size(); ++i) {
        if (kDigests[i].algorithm == a) {
            // Unsupported means the row exists but OpenSSL lacks the digest; InvalidArgument below
            // means no row exists.
            if (!fetched[i]) throw CmsError(CmsErrc::Unsupported, std::string("digest not available: ") + kDigests[i].opensslName);
            return fetched[i];
        }
    }
    throw CmsError(CmsErrc::InvalidArgument, "unknown digest algorithm");
}

Digester::Digester(DigestAlgorithm a) : ctx_(EVP_MD_CTX_new()) {
    // The constructor frees the context itself because the destructor does not run when it throws;
    // EVP_MD_CTX_free accepts nullptr, which covers a failed allocation.
    if (!ctx_ || EVP_DigestInit_ex(ctx_, evpDigest(a), nullptr) != 1) {
        EVP_MD_CTX_free(ctx_);
        throw CmsError(CmsErrc::CryptoFailure, "digest initialisation failed");
    }
}

Digester::~Digester() { EVP_MD_CTX_free(ctx_); }

void Digester::update(ByteView data) {
    // An empty view never reaches OpenSSL, so a null data pointer with size zero is harmless.
    if (!data.empty() && EVP_DigestUpdate(ctx_, data.data(), data.size()) != 1)
        throw CmsError(CmsErrc::CryptoFailure, "digest update failed");
}

Bytes Digester::finish() {
    // Sized for the largest digest OpenSSL produces, then cut to the reported length, e.g. 32 for
    // Sha256.
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx_, out.data(), &n) != 1) throw CmsError(CmsErrc::CryptoFailure, "digest failed");
    out.resize(n);
    return out;
}

// One-shot form over a single buffer, with its own context.
Bytes Digester::digest(DigestAlgorithm a, ByteView data) {
    Digester d(a);
    d.update(data);
    return d.finish();
}

}  // namespace orv::cms
