#include "platform/crypt/CrlContext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <array>
#include <list>
#include <mutex>
#include <unordered_map>

#include "CrlParsed.h"
#include "Der.h"
#include "FileRead.h"
#include "Ossl.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"
#include "platform/os/RegularFile.h"

namespace orv::crypt {

namespace {

void appendLength(Bytes& out, std::size_t n) {
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
        return;
    }
    Bytes digits;
    for (; n; n >>= 8) digits.insert(digits.begin(), static_cast<std::uint8_t>(n & 0xFF));
    out.push_back(static_cast<std::uint8_t>(0x80 | digits.size()));
    out.insert(out.end(), digits.begin(), digits.end());
}

}  // namespace

namespace crlparts {

Bytes wrap(std::uint8_t tag, const Bytes& content) {
    Bytes out{tag};
    appendLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

}  // namespace crlparts

namespace {

using crlparts::entryAt;
using crlparts::hasRedundantSignOctet;
using crlparts::parse;
using crlparts::rowSerial;
using crlparts::sameBytes;
using crlparts::serialLess;
using crlparts::toEntry;
using crlparts::wrap;

// A certificate may sign CRLs unless its key usage, when present, leaves
// cRLSign out (RFC 5280 section 4.2.1.3); an unreadable key usage allows
// nothing.
bool mayIssueCrls(const CertificateContext& cert) {
    auto ku = cert.findExtension("2.5.29.15");
    if (!ku) return true;
    try {
        return (ExtensionDecoder::keyUsage(ku->value).firstByte & KeyUsage::CrlSign) != 0;
    } catch (const CryptError&) {
        return false;
    }
}

// An INTEGER's content octets as sign and magnitude (leading zero octets
// and, for a negative number, its two's complement undone: OpenSSL's reading).
struct SerialKey {
    bool negative = false;
    Bytes magnitude;
};
SerialKey serialKeyOf(ByteView content) {
    SerialKey k;
    if (content.empty()) return k;
    k.negative = (content[0] & 0x80) != 0;
    Bytes m(content.begin(), content.end());
    if (k.negative) {
        for (auto& b : m) b = static_cast<std::uint8_t>(~b);
        for (auto it = m.rbegin(); it != m.rend(); ++it)
            if (++*it != 0) break;
    }
    auto first = std::find_if(m.begin(), m.end(), [](std::uint8_t b) { return b != 0; });
    k.magnitude.assign(first, m.end());
    return k;
}

// --- lists parsed once per process ---------------------------------------------
// Keyed by the SHA-256 of the encoding; the most recently used lists are
// kept (up to a total size), so that a new certificate object or a new
// verification finds the list already parsed.
class ParsedCache {
public:
    static ParsedCache& instance() {
        static ParsedCache cache;
        return cache;
    }

    std::shared_ptr<const ParsedCrl> find(const std::array<std::uint8_t, 32>& key) {
        std::lock_guard lock(mutex_);
        for (auto it = lists_.begin(); it != lists_.end(); ++it) {
            if (it->key != key) continue;
            lists_.splice(lists_.begin(), lists_, it);
            return lists_.front().parsed;
        }
        return nullptr;
    }

    void keep(const std::array<std::uint8_t, 32>& key, std::shared_ptr<const ParsedCrl> parsed) {
        std::lock_guard lock(mutex_);
        const std::size_t cost = costOf(*parsed);
        lists_.push_front(Item{key, std::move(parsed), cost});
        total_ += cost;
        while (lists_.size() > 1 && (total_ > kBudget || lists_.size() > kMaxLists)) {
            total_ -= lists_.back().cost;
            lists_.pop_back();
        }
    }

    // The file a store read it from, while that file stays the same one.
    struct FileIdentity {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t seconds = 0, nanoseconds = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    std::shared_ptr<const ParsedCrl> findFile(const std::string& path, const FileIdentity& id) {
        std::lock_guard lock(mutex_);
        auto it = files_.find(path);
        if (it == files_.end() || !(it->second.identity == id)) return nullptr;
        return it->second.parsed.lock();
    }
    void keepFile(const std::string& path, const FileIdentity& id, const std::shared_ptr<const ParsedCrl>& parsed) {
        std::lock_guard lock(mutex_);
        if (files_.size() >= kMaxFiles) files_.clear();
        files_[path] = FileEntry{id, parsed};
    }

private:
    static constexpr std::size_t kBudget = 96u << 20;
    static constexpr std::size_t kMaxLists = 16;
    static constexpr std::size_t kMaxFiles = 256;
    // The encoding and its table of entries, read now or later: a row
    // (24 bytes) per entry of at least 24 encoded bytes.
    static std::size_t costOf(const ParsedCrl& p) { return p.der.size() * 2; }

    struct Item {
        std::array<std::uint8_t, 32> key;
        std::shared_ptr<const ParsedCrl> parsed;
        std::size_t cost;
    };
    struct FileEntry {
        FileIdentity identity;
        std::weak_ptr<const ParsedCrl> parsed;
    };
    std::mutex mutex_;
    std::list<Item> lists_;
    std::size_t total_ = 0;
    std::unordered_map<std::string, FileEntry> files_;
};

std::array<std::uint8_t, 32> sha256Key(ByteView der) {
    std::array<std::uint8_t, 32> key{};
    unsigned int n = 0;
    if (EVP_Digest(der.data(), der.size(), key.data(), &n, EVP_sha256(), nullptr) != 1 || n != key.size())
        ossl::fail("SHA-256");
    return key;
}

// The list of these bytes, parsed (its header) once per process. `owned`,
// when given, holds the same bytes and is kept instead of a copy.
std::shared_ptr<const ParsedCrl> parsedOf(ByteView der, Bytes* owned = nullptr) {
    if (der.size() > CrlContext::MaxEncodedSize) throw CryptError(CryptErrc::TooLarge, "CRL larger than 64 MiB");
    if (der.empty()) throw CryptError(CryptErrc::Malformed, "empty CRL");
    const auto key = sha256Key(der);
    std::shared_ptr<const ParsedCrl> parsed = ParsedCache::instance().find(key);
    if (!parsed) {
        parsed = owned ? parse(std::move(*owned)) : parse(Bytes(der.begin(), der.end()));
        ParsedCache::instance().keep(key, parsed);
    }
    return parsed;
}

}  // namespace

CrlContext CrlContext::fromDer(ByteView der, CrlEntries entries) {
    std::shared_ptr<const ParsedCrl> parsed = parsedOf(der);
    if (entries == CrlEntries::Now) parsed->entries();
    auto d = std::make_shared<Data>();
    d->p = std::move(parsed);
    return CrlContext(std::move(d));
}

void CrlContext::readEntries() const { data().p->entries(); }

CrlContext CrlContext::fromStoreFile(const std::filesystem::path& path) {
    // One descriptor for the identity and the bytes: the cache can never
    // remember a list under the identity of another file.
    orv::os::OpenedFile f = orv::os::openRegularFile(path.string(), MaxEncodedSize);
    if (f.error != orv::os::FileReadError::None)
        return fromDer(readWholeFile(path, MaxEncodedSize), CrlEntries::OnFirstUse);  // its error, as any read gives it
    struct stat st {};
    if (::fstat(f.fd.get(), &st) != 0) return fromDer(readWholeFile(path, MaxEncodedSize), CrlEntries::OnFirstUse);
    const ParsedCache::FileIdentity id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                                       f.size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    if (auto parsed = ParsedCache::instance().findFile(path.string(), id)) {
        auto d = std::make_shared<Data>();
        d->p = std::move(parsed);
        return CrlContext(std::move(d));
    }
    Bytes der;
    int systemError = 0;
    switch (orv::os::readExactly(f.fd.get(), f.size, der, &systemError)) {
    case orv::os::FileReadError::None: break;
    case orv::os::FileReadError::Changed: throw CryptError(CryptErrc::Io, path.string() + " changed while it was read");
    default:
        throw CryptError(CryptErrc::Io, "cannot read " + path.string() + ": " + std::strerror(systemError));
    }
    auto d = std::make_shared<Data>();
    d->p = parsedOf(der, &der);  // the bytes just read are kept, not copied
    ParsedCache::instance().keepFile(path.string(), id, d->p);
    return CrlContext(std::move(d));
}

CrlContext CrlContext::fromPem(std::string_view pem, CrlEntries entries) {
    return fromDer(pemBlock(pem, {"X509 CRL"}, MaxEncodedSize, "X509 CRL"), entries);
}

CrlContext CrlContext::fromEncoded(ByteView bytes, CrlEntries entries) {
    if (!bytes.empty() && bytes[0] == 0x30) return fromDer(bytes, entries);
    return fromPem(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), entries);
}

CrlContext CrlContext::fromFile(const std::filesystem::path& path) {
    const Bytes bytes = readWholeFile(path, MaxEncodedSize * 2);
    // A plain sentence rather than the decoder's complaint about no data.
    if (bytes.empty()) throw CryptError(CryptErrc::InvalidArgument, path.string() + " is empty");
    return fromEncoded(bytes);
}

const CrlContext::Data& CrlContext::data() const {
    if (!d_) throw CryptError(CryptErrc::InvalidArgument, "empty CRL context");
    return *d_;
}

CrlContext CrlContext::detached() const {
    // A context of its own (its own properties) over the same parsed list.
    auto d = std::make_shared<Data>();
    d->p = data().p;
    return CrlContext(std::move(d));
}
const Bytes& CrlContext::der() const { return data().p->der; }
X509_CRL* CrlContext::x509Crl() const { return data().p->wholeCrl(); }
const X509_NAME* CrlContext::issuerName() const { return X509_CRL_get_issuer(data().p->headerOrWhole()); }
const Sha1Hash& CrlContext::sha1() const { return data().p->sha1; }
std::string CrlContext::thumbprint() const { return toHexUpper(data().p->sha1); }
int CrlContext::version() const { return static_cast<int>(X509_CRL_get_version(data().p->headerOrWhole())); }
const DistinguishedName& CrlContext::issuer() const { return data().p->issuer; }
orv::os::FileTime CrlContext::thisUpdate() const { return data().p->thisUpdate; }
std::optional<orv::os::FileTime> CrlContext::nextUpdate() const { return data().p->nextUpdate; }

std::string CrlContext::signatureAlgorithmOid() const {
    const ASN1_BIT_STRING* sig = nullptr;
    const X509_ALGOR* alg = nullptr;
    X509_CRL_get0_signature(data().p->headerOrWhole(), &sig, &alg);
    const ASN1_OBJECT* obj = nullptr;
    X509_ALGOR_get0(&obj, nullptr, nullptr, alg);
    return ossl::oidOf(obj);
}

const std::vector<Extension>& CrlContext::extensions() const { return data().p->extensions; }

std::optional<Extension> CrlContext::findExtension(std::string_view oid) const {
    for (const auto& e : data().p->extensions)
        if (e.oid == oid) return e;
    return std::nullopt;
}

namespace {

// The value of the list's extension `oid` as `decode` reads it; nullopt when
// the extension is absent or its value malformed.
template <class Decode>
auto decodedExtension(const CrlContext& crl, std::string_view oid, Decode decode)
    -> std::optional<decltype(decode(ByteView{}))> {
    auto ext = crl.findExtension(oid);
    if (!ext) return std::nullopt;
    try {
        return decode(ByteView(ext->value));
    } catch (const CryptError&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<Bytes> CrlContext::crlNumber() const {
    return decodedExtension(*this, "2.5.29.20", ExtensionDecoder::crlNumber);
}

std::optional<AuthorityKeyIdentifier> CrlContext::authorityKeyIdentifier() const {
    return decodedExtension(*this, "2.5.29.35", ExtensionDecoder::authorityKeyIdentifier);
}

bool CrlContext::isDelta() const { return findExtension("2.5.29.27").has_value(); }

std::optional<IssuingDistributionPoint> CrlContext::issuingDistributionPoint() const { return data().p->idp; }


std::optional<Bytes> CrlContext::baseCrlNumber() const {
    // BaseCRLNumber is a CRLNumber: the same INTEGER.
    return decodedExtension(*this, "2.5.29.27", ExtensionDecoder::crlNumber);
}


std::size_t CrlContext::revokedCount() const {
    const ParsedCrl& p = *data().p;
    if (!p.entries().useWhole) return p.entries().rows.size();
    int n = sk_X509_REVOKED_num(X509_CRL_get_REVOKED(p.wholeCrl()));  // -1 for a CRL without entries
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

namespace {

// OpenSSL's lookup in its whole parse (it sorts the entries once, under the
// CRL's own lock).
std::optional<RevokedEntry> findInWhole(const ParsedCrl& p, const ASN1_INTEGER* serial) {
    X509_REVOKED* entry = nullptr;
    const int found = X509_CRL_get0_by_serial(p.wholeCrl(), &entry, const_cast<ASN1_INTEGER*>(serial));
    if (found == 0 || !entry) return std::nullopt;
    return toEntry(entry);
}

}  // namespace

std::vector<RevokedEntry> CrlContext::revokedEntries() const {
    const ParsedCrl& p = *data().p;
    std::vector<RevokedEntry> out;
    if (!p.entries().useWhole) {
        // In the list's own order.
        for (der::Reader r(ByteView(p.der).subspan(p.revokedList, p.revokedListLength)); !r.atEnd();) {
            const der::Tlv entry = r.read();
            out.push_back(entryAt(p, static_cast<std::uint32_t>(entry.whole.data() - p.der.data()),
                                  static_cast<std::uint32_t>(entry.whole.size())));
        }
        return out;
    }
    const STACK_OF(X509_REVOKED)* revoked = X509_CRL_get_REVOKED(p.wholeCrl());
    for (int i = 0; i < sk_X509_REVOKED_num(revoked); ++i) out.push_back(toEntry(sk_X509_REVOKED_value(revoked, i)));
    return out;
}

std::optional<RevokedEntry> CrlContext::findEntryBySerial(ByteView serialContent) const {
    const ParsedCrl& p = *data().p;
    const EntryTable& entries = p.entries();
    if (!entries.useWhole) {
        const SerialKey key = serialKeyOf(serialContent);
        const ByteView magnitude(key.magnitude);
        auto it = std::lower_bound(entries.rows.begin(), entries.rows.end(), 0, [&](const RevokedRow& row, int) {
            return serialLess(row.negative, rowSerial(p, row), key.negative, magnitude);
        });
        if (it == entries.rows.end() || it->negative != key.negative || !sameBytes(rowSerial(p, *it), magnitude))
            return std::nullopt;
        return entryAt(p, it->element, it->elementLength);
    }
    // The minimal form of the number (OpenSSL refuses redundant sign octets).
    while (hasRedundantSignOctet(serialContent)) serialContent = serialContent.subspan(1);
    const Bytes encoded = wrap(der::Integer, Bytes(serialContent.begin(), serialContent.end()));
    const unsigned char* q = encoded.data();
    std::unique_ptr<ASN1_INTEGER, ossl::Deleter<ASN1_INTEGER_free>> serial(
        d2i_ASN1_INTEGER(nullptr, &q, static_cast<long>(encoded.size())));
    if (!serial) {
        ERR_clear_error();
        return std::nullopt;
    }
    return findInWhole(p, serial.get());
}

std::optional<RevokedEntry> CrlContext::findEntry(const CertificateContext& cert) const {
    const ASN1_INTEGER* serial = X509_get0_serialNumber(cert.x509());
    const ParsedCrl& p = *data().p;
    if (p.entries().useWhole) return findInWhole(p, serial);
    return findEntryBySerial(ByteView(ossl::integerContent(serial)));
}

bool CrlContext::isSignedBy(const CertificateContext& issuer) const {
    // A key that may not sign CRLs proves nothing by its signature on one.
    if (!mayIssueCrls(issuer)) return false;
    const ParsedCrl& p = *data().p;
    {
        std::lock_guard lock(p.verifiedLock);
        if (std::find(p.verifiedBy.begin(), p.verifiedBy.end(), issuer.sha1()) != p.verifiedBy.end()) return true;
    }
    EVP_PKEY* key = X509_get0_pubkey(issuer.x509());
    bool ok = false;
    if (key && p.header) {
        // The signature over the list's own tbsCertList bytes, as
        // X509_CRL_verify checks it: both algorithm fields alike, then the
        // digest and key the algorithm names. Any other algorithm (RSA-PSS,
        // ...) is left to OpenSSL's whole parse.
        const ASN1_BIT_STRING* sig = nullptr;
        const X509_ALGOR* alg = nullptr;
        X509_CRL_get0_signature(p.header.get(), &sig, &alg);
        const ByteView all(p.der);
        const bool sameAlgorithm = sameBytes(all.subspan(p.innerAlgorithm, p.innerAlgorithmLength),
                                             all.subspan(p.outerAlgorithm, p.outerAlgorithmLength));
        int mdNid = NID_undef, pkNid = NID_undef;
        const ASN1_OBJECT* obj = nullptr;
        X509_ALGOR_get0(&obj, nullptr, nullptr, alg);
        const bool simple = OBJ_find_sigid_algs(OBJ_obj2nid(obj), &mdNid, &pkNid) == 1 && mdNid != NID_undef &&
                            (pkNid == NID_rsaEncryption || pkNid == NID_X9_62_id_ecPublicKey);
        if (simple && sameAlgorithm) {
            if ((sig->flags & 0x07) == 0 && EVP_PKEY_get_base_id(key) == pkNid) {
                std::unique_ptr<EVP_MD_CTX, ossl::Deleter<EVP_MD_CTX_free>> ctx(EVP_MD_CTX_new());
                const EVP_MD* md = EVP_get_digestbynid(mdNid);
                ok = ctx && md && EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key) == 1 &&
                     EVP_DigestVerify(ctx.get(), ASN1_STRING_get0_data(sig), static_cast<std::size_t>(ASN1_STRING_length(sig)),
                                      p.der.data() + p.tbs, p.tbsLength) == 1;
            }
        } else {
            ok = X509_CRL_verify(p.wholeCrl(), key) == 1;
        }
    } else if (key) {
        ok = X509_CRL_verify(p.wholeCrl(), key) == 1;
    }
    ERR_clear_error();
    if (ok) {
        std::lock_guard lock(p.verifiedLock);
        p.verifiedBy.push_back(issuer.sha1());
    }
    return ok;
}

int CrlContext::compareTimeValidity(orv::os::FileTime at) const {
    if (at < thisUpdate()) return -1;
    if (auto next = nextUpdate(); next && *next < at) return 1;
    return 0;
}

PropertyBag& CrlContext::properties() const { return data().properties; }

bool CrlContext::operator==(const CrlContext& other) const {
    if (!d_ || !other.d_) return d_ == other.d_;
    return d_ == other.d_ || d_->p == other.d_->p || d_->p->der == other.d_->p->der;
}

}  // namespace orv::crypt
