#pragma once
// A CRL's bytes as decoded once per process (ParsedCrl), shared by the files
// of CrlContext: the context itself, the reading of the entries table and the
// scope of a list. Internal to platform/crypt.

#include <openssl/x509.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Ossl.h"
#include "platform/crypt/CrlContext.h"

namespace orv::crypt {

// What a CRL's bytes decode to, shared by every context made from the same
// bytes in the process (see ParsedCache): a list of 200,000 entries is
// parsed once, not once per certificate object or verification.
//
// Large lists are not handed to OpenSSL whole (that makes an object per
// entry, some 900 bytes each): OpenSSL parses the list without its entries
// (issuer, dates, extensions), and the entries become a compact table sorted
// by serial number. OpenSSL's full parse is made only when a caller asks for
// the X509_CRL itself (the chain engine). A list that this reading does not
// expect is parsed by OpenSSL whole, as before, and served from that.
struct RevokedRow {
    std::uint32_t element = 0;        // the entry's SEQUENCE in `der`
    std::uint32_t elementLength = 0;
    std::uint32_t serial = 0;         // the serial's magnitude (no leading zero octets) in `der`
    std::uint16_t serialLength = 0;
    bool negative = false;
    std::int8_t reason = -1;          // CRLReason code, -1 when none
    std::uint64_t revokedAt = 0;      // FileTime ticks
};

// The entries, read on the first question that needs them: a list is
// recognised, compared with the stores' lists and its signature checked from
// its header alone (importing the same list again reads none of its entries).
struct EntryTable {
    std::vector<RevokedRow> rows;     // sorted by serial; unused when `useWhole`
    bool useWhole = false;            // a shape the table does not read: OpenSSL's whole parse serves
    bool unknownCriticalEntry = false;
    bool indirectEntries = false;
};

struct ParsedCrl {
    Bytes der;
    Sha1Hash sha1{};
    ossl::X509CrlPtr header;          // the list less its entries; null when `whole` serves
    ossl::X509CrlPtr whole;           // OpenSSL's full parse: made at once on the fallback, else on demand
    mutable std::once_flag wholeOnce;
    mutable X509_CRL* wholeMade = nullptr;
    std::uint32_t tbs = 0, tbsLength = 0;
    std::uint32_t innerAlgorithm = 0, innerAlgorithmLength = 0;  // tbsCertList's signature field
    std::uint32_t outerAlgorithm = 0, outerAlgorithmLength = 0;  // the list's signatureAlgorithm
    std::uint32_t revokedList = 0, revokedListLength = 0;  // the entries' SEQUENCE content
    DistinguishedName issuer;
    orv::os::FileTime thisUpdate;
    std::optional<orv::os::FileTime> nextUpdate;
    std::vector<Extension> extensions;
    // Read once, when the list is decoded (see coverageOf).
    std::optional<IssuingDistributionPoint> idp;
    bool idpUnreadable = false;
    bool unknownCritical = false;
    // Issuer certificates (by thumbprint) whose key verified the signature.
    mutable std::mutex verifiedLock;
    mutable std::vector<Sha1Hash> verifiedBy;

    ParsedCrl() = default;
    ParsedCrl(const ParsedCrl&) = delete;
    ParsedCrl& operator=(const ParsedCrl&) = delete;
    ~ParsedCrl() {
        if (wholeMade) X509_CRL_free(wholeMade);
    }

    const X509_CRL* headerOrWhole() const { return header ? header.get() : whole.get(); }
    X509_CRL* wholeCrl() const;
    // The entries, read on first use (once per process for the list), each
    // one decoded once and held to what the lookups' reading of one entry
    // accepts. Throws Malformed when one does not read: the list is then
    // refused whole, never half-read.
    const EntryTable& entries() const;

private:
    mutable std::once_flag entriesOnce;
    mutable EntryTable table;
};

struct CrlContext::Data {
    std::shared_ptr<const ParsedCrl> p;
    mutable PropertyBag properties;
};

namespace crlparts {

// One entry as every lookup reads it: OpenSSL's reading of that entry alone
// (its serial, date and extensions), a reasonCode that does not decode
// refused with the rest. Throws Malformed. Reading the list's entries
// (ParsedCrl::entries) refuses every entry this would refuse, so that a
// lookup never meets an entry it cannot read.
RevokedEntry toEntry(const X509_REVOKED* r);
RevokedEntry entryAt(const ParsedCrl& p, std::uint32_t element, std::uint32_t length);
Bytes wrap(std::uint8_t tag, const Bytes& content);
// Keeps `der` (moved in by callers that have no further use for it).
std::shared_ptr<const ParsedCrl> parse(Bytes der);

// Inline: the table's sort and its lookups call these once per comparison.
// An INTEGER's content with a leading octet DER forbids (0x00 before a
// clear high bit, 0xFF before a set one), which OpenSSL refuses.
inline bool hasRedundantSignOctet(ByteView content) {
    return content.size() > 1 &&
           ((content[0] == 0x00 && !(content[1] & 0x80)) || (content[0] == 0xFF && (content[1] & 0x80)));
}

inline bool sameBytes(ByteView a, ByteView b) { return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()); }

inline ByteView rowSerial(const ParsedCrl& p, const RevokedRow& r) {
    return ByteView(p.der).subspan(r.serial, r.serialLength);
}

// Serial numbers as numbers: negatives first, then by magnitude.
inline bool serialLess(bool negA, ByteView a, bool negB, ByteView b) {
    if (negA != negB) return negA;
    if (a.size() != b.size()) return negA ? a.size() > b.size() : a.size() < b.size();
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    return negA ? (!less && !sameBytes(a, b)) : less;
}

}  // namespace crlparts

}  // namespace orv::crypt
