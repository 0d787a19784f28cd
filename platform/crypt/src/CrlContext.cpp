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
#include <array>
#include <list>
#include <mutex>
#include <unordered_map>

#include "Der.h"
#include "FileRead.h"
#include "Ossl.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"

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
    // The entries, read on first use (once per process for the list).
    // Throws Malformed when they do not read.
    const EntryTable& entries() const;

private:
    mutable std::once_flag entriesOnce;
    mutable EntryTable table;
};

struct CrlContext::Data {
    std::shared_ptr<const ParsedCrl> p;
    mutable PropertyBag properties;
};

namespace {

// A reasonCode extension's value; an unreadable reason reads as none.
std::optional<int> readableReason(ByteView value) {
    try {
        return ExtensionDecoder::crlReason(value);
    } catch (const CryptError&) {
        return std::nullopt;
    }
}

RevokedEntry toEntry(const X509_REVOKED* r) {
    RevokedEntry e;
    e.serialNumber = ossl::integerContent(X509_REVOKED_get0_serialNumber(r));
    e.revocationDate = ossl::toFileTime(X509_REVOKED_get0_revocationDate(r));
    const STACK_OF(X509_EXTENSION)* exts = X509_REVOKED_get0_extensions(r);
    for (int i = 0; i < sk_X509_EXTENSION_num(exts); ++i) {
        e.extensions.push_back(ossl::toExtension(sk_X509_EXTENSION_value(exts, i)));
        if (e.extensions.back().oid == "2.5.29.21") e.reason = readableReason(e.extensions.back().value);
    }
    return e;
}

// An INTEGER's content with a leading octet DER forbids (0x00 before a
// clear high bit, 0xFF before a set one), which OpenSSL refuses.
bool hasRedundantSignOctet(ByteView content) {
    return content.size() > 1 &&
           ((content[0] == 0x00 && !(content[1] & 0x80)) || (content[0] == 0xFF && (content[1] & 0x80)));
}

// CRL extensions whose meaning we apply (or that do not narrow what the list
// says): a critical one of these does not stop the list from being used.
bool knownCrlExtension(std::string_view oid) {
    return oid == "2.5.29.28"            // issuingDistributionPoint
        || oid == "2.5.29.27"            // deltaCRLIndicator (a delta is never complete)
        || oid == "2.5.29.20"            // cRLNumber
        || oid == "2.5.29.35"            // authorityKeyIdentifier
        || oid == "2.5.29.46"            // freshestCRL
        || oid == "2.5.29.18"            // issuerAltName
        || oid == "1.3.6.1.5.5.7.1.1";   // authorityInfoAccess
}

// Entry extensions likewise. certificateIssuer (2.5.29.29) is not among
// them: it moves the entries that follow to another issuer.
bool knownEntryExtension(int nid) {
    return nid == NID_crl_reason || nid == NID_invalidity_date || nid == NID_hold_instruction_code;
}

bool isCaCertificate(const CertificateContext& cert, bool* readable) {
    *readable = true;
    auto bc = cert.findExtension("2.5.29.19");
    if (!bc) return false;
    try {
        return ExtensionDecoder::basicConstraints(bc->value).ca;
    } catch (const CryptError&) {
        *readable = false;
        return false;
    }
}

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

Bytes wrap(std::uint8_t tag, const Bytes& content) {
    Bytes out{tag};
    appendLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// `base` with `rdn` appended as its last RDN: a distribution point name given
// relative to the CRL issuer, made a full name (X.509 section 8.6.2.1).
std::optional<DistinguishedName> appendRdn(const DistinguishedName& base, const RelativeDistinguishedName& rdn) {
    const Bytes& der = base.der();
    if (der.size() < 2 || der[0] != 0x30) return std::nullopt;
    std::size_t pos = 1;
    std::size_t length = der[pos++];
    if (length & 0x80) {
        const std::size_t n = length & 0x7F;
        if (n == 0 || n > 4 || pos + n > der.size()) return std::nullopt;
        length = 0;
        for (std::size_t k = 0; k < n; ++k) length = (length << 8) | der[pos++];
    }
    if (pos + length != der.size()) return std::nullopt;
    Bytes content(der.begin() + static_cast<std::ptrdiff_t>(pos), der.end());
    Bytes members;
    for (const NameAttribute& a : rdn) {
        std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)> obj(OBJ_txt2obj(a.oid.c_str(), 1), ASN1_OBJECT_free);
        if (!obj) return std::nullopt;
        unsigned char* buf = nullptr;
        const int n = i2d_ASN1_OBJECT(obj.get(), &buf);
        if (n <= 0) return std::nullopt;
        Bytes pair(buf, buf + n);
        OPENSSL_free(buf);
        pair.insert(pair.end(), a.rawValue.begin(), a.rawValue.end());
        const Bytes encoded = wrap(0x30, pair);
        members.insert(members.end(), encoded.begin(), encoded.end());
    }
    const Bytes set = wrap(0x31, members);
    content.insert(content.end(), set.begin(), set.end());
    try {
        return DistinguishedName::fromDer(wrap(0x30, content));
    } catch (const CryptError&) {
        return std::nullopt;
    }
}

// The names of one distribution point: its fullName, or its relative name
// made full against `relativeTo`.
struct PointNames {
    std::vector<GeneralName> general;
    std::optional<DistinguishedName> resolved;
};

bool sameName(const PointNames& a, const PointNames& b) {
    for (const auto& x : a.general)
        for (const auto& y : b.general) {
            if (x.encoded == y.encoded) return true;
            if (x.directoryName && y.directoryName && x.directoryName->equalsCanonical(*y.directoryName)) return true;
        }
    auto nameMeetsDn = [](const PointNames& p, const DistinguishedName& dn) {
        for (const auto& g : p.general)
            if (g.directoryName && g.directoryName->equalsCanonical(dn)) return true;
        return false;
    };
    if (a.resolved && b.resolved && a.resolved->equalsCanonical(*b.resolved)) return true;
    if (a.resolved && nameMeetsDn(b, *a.resolved)) return true;
    if (b.resolved && nameMeetsDn(a, *b.resolved)) return true;
    return false;
}

// Whether the list's issuingDistributionPoint names one of the certificate's
// CRL distribution points. Names relative to the CRL issuer are resolved
// first: the list's against its own issuer, the certificate's against the
// point's cRLIssuer (a directory name) or else the certificate's issuer.
bool sharesDistributionPoint(const IssuingDistributionPoint& idp, const DistinguishedName& crlIssuer,
                             const CertificateContext& cert) {
    auto cdp = cert.findExtension("2.5.29.31");
    if (!cdp) return false;
    std::vector<DistributionPoint> points;
    try {
        points = ExtensionDecoder::crlDistributionPoints(cdp->value);
    } catch (const CryptError&) {
        return false;
    }
    PointNames listed{idp.fullName, std::nullopt};
    if (idp.relativeName) {
        listed.resolved = appendRdn(crlIssuer, *idp.relativeName);
        if (!listed.resolved) return false;
    }
    for (const auto& point : points) {
        PointNames names{point.fullName, std::nullopt};
        if (point.relativeName) {
            const DistinguishedName* base = &cert.issuer();
            for (const auto& g : point.crlIssuer)
                if (g.directoryName) {
                    base = &*g.directoryName;
                    break;
                }
            names.resolved = appendRdn(*base, *point.relativeName);
            if (!names.resolved) continue;
        }
        if (sameName(names, listed)) return true;
    }
    return false;
}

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

}  // namespace

const char* crlCoverageName(CrlCoverage coverage) {
    switch (coverage) {
    case CrlCoverage::Covers: return "covers";
    case CrlCoverage::Delta: return "delta";
    case CrlCoverage::UnknownCriticalExtension: return "unknown critical extension";
    case CrlCoverage::UnknownCriticalEntryExtension: return "unknown critical entry extension";
    case CrlCoverage::IndirectEntries: return "entries of another issuer";
    case CrlCoverage::UnreadableScope: return "unreadable issuing distribution point";
    case CrlCoverage::AttributeCertificatesOnly: return "attribute certificates only";
    case CrlCoverage::Indirect: return "indirect";
    case CrlCoverage::SomeReasonsOnly: return "some reasons only";
    case CrlCoverage::UserCertificatesOnly: return "user certificates only";
    case CrlCoverage::CaCertificatesOnly: return "CA certificates only";
    case CrlCoverage::UnknownCertificateKind: return "unknown certificate kind";
    case CrlCoverage::OtherDistributionPoint: return "other distribution point";
    }
    return "unknown";
}

namespace {

// --- the entries table -------------------------------------------------------

// The two DER forms of a time (YYMMDDHHMMSSZ, YYYYMMDDHHMMSSZ); nullopt for
// anything else, which OpenSSL then reads.
std::optional<orv::os::FileTime> strictTime(const der::Tlv& t) {
    const ByteView c = t.content;
    const bool utc = t.tag == der::UtcTime;
    const std::size_t yearDigits = utc ? 2 : 4;
    if (c.size() != yearDigits + 11 || c.back() != 'Z') return std::nullopt;
    int v[7] = {};
    std::size_t pos = 0;
    for (int k = 0; k < 6; ++k) {
        const std::size_t n = k == 0 ? yearDigits : 2;
        int x = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const std::uint8_t ch = c[pos++];
            if (ch < '0' || ch > '9') return std::nullopt;
            x = x * 10 + (ch - '0');
        }
        v[k] = x;
    }
    int year = v[0];
    if (utc) year += year < 50 ? 2000 : 1900;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (v[1] < 1 || v[1] > 12 || v[2] < 1) return std::nullopt;
    if (v[2] > kDays[v[1] - 1] + (v[1] == 2 && leap ? 1 : 0)) return std::nullopt;
    if (v[3] > 23 || v[4] > 59 || v[5] > 59) return std::nullopt;
    const std::int64_t secs = ossl::daysFromCivil(year, static_cast<unsigned>(v[1]), static_cast<unsigned>(v[2])) * 86400 +
                              v[3] * 3600 + v[4] * 60 + v[5];
    return ossl::fromUnixSeconds(secs);
}

orv::os::FileTime entryTime(const der::Tlv& t) {
    if (auto fast = strictTime(t)) return *fast;
    const unsigned char* q = t.whole.data();
    std::unique_ptr<ASN1_TIME, ossl::Deleter<ASN1_TIME_free>> time(
        d2i_ASN1_TIME(nullptr, &q, static_cast<long>(t.whole.size())));
    if (!time) throw CryptError(CryptErrc::Malformed, "a time field does not read");
    return ossl::toFileTime(time.get());
}

// The entry extension OIDs as encoded (2.5.29.x).
constexpr std::uint8_t kOidReason[] = {0x55, 0x1D, 0x15};
constexpr std::uint8_t kOidInvalidityDate[] = {0x55, 0x1D, 0x18};
constexpr std::uint8_t kOidHoldInstruction[] = {0x55, 0x1D, 0x17};
constexpr std::uint8_t kOidCertificateIssuer[] = {0x55, 0x1D, 0x1D};

bool sameBytes(ByteView a, ByteView b) { return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()); }

ByteView rowSerial(const ParsedCrl& p, const RevokedRow& r) {
    return ByteView(p.der).subspan(r.serial, r.serialLength);
}

// Serial numbers as numbers: negatives first, then by magnitude.
bool serialLess(bool negA, ByteView a, bool negB, ByteView b) {
    if (negA != negB) return negA;
    if (a.size() != b.size()) return negA ? a.size() > b.size() : a.size() < b.size();
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    return negA ? (!less && !sameBytes(a, b)) : less;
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

// Reads the list's layout and its header, not its entries (the entries'
// SEQUENCE is taken as one element, its length checked); false when the
// list has a shape this reading does not expect (OpenSSL then parses it
// whole).
bool readHeaderLayout(ParsedCrl& p) {
    const ByteView all(p.der);
    const der::Tlv crl = der::readSingle(all, der::Sequence, "CRL");
    der::Reader outer(crl.content);
    const der::Tlv tbs = outer.read(der::Sequence, "tbsCertList");
    const der::Tlv alg = outer.read(der::Sequence, "signatureAlgorithm");
    const der::Tlv sig = outer.read(der::BitString, "signature");
    outer.expectEnd("CRL");

    der::Reader t(tbs.content);
    Bytes headerTbs;
    auto keep = [&headerTbs](const der::Tlv& x) { headerTbs.insert(headerTbs.end(), x.whole.begin(), x.whole.end()); };
    if (auto version = t.readOptional(der::Integer)) keep(*version);
    const der::Tlv innerAlg = t.read(der::Sequence, "signature");
    keep(innerAlg);
    keep(t.read(der::Sequence, "issuer"));
    const der::Tlv thisUpdate = t.read();
    if (thisUpdate.tag != der::UtcTime && thisUpdate.tag != der::GeneralizedTime) return false;
    keep(thisUpdate);
    if (auto tag = t.peekTag(); tag && (*tag == der::UtcTime || *tag == der::GeneralizedTime)) keep(t.read());
    std::optional<der::Tlv> revoked = t.readOptional(der::Sequence);
    if (auto exts = t.readOptional(0xA0)) keep(*exts);
    t.expectEnd("tbsCertList");

    // OpenSSL reads the list without its entries: the same header fields,
    // through the same code, as a list of no entries.
    Bytes content = wrap(der::Sequence, headerTbs);
    content.insert(content.end(), alg.whole.begin(), alg.whole.end());
    content.insert(content.end(), sig.whole.begin(), sig.whole.end());
    const Bytes header = wrap(der::Sequence, content);
    const unsigned char* q = header.data();
    ossl::X509CrlPtr parsed(d2i_X509_CRL(nullptr, &q, static_cast<long>(header.size())));
    if (!parsed || q != header.data() + header.size()) {
        ERR_clear_error();
        return false;
    }

    auto offsetOf = [&all](ByteView v) { return static_cast<std::uint32_t>(v.data() - all.data()); };
    p.tbs = offsetOf(tbs.whole);
    p.tbsLength = static_cast<std::uint32_t>(tbs.whole.size());
    p.innerAlgorithm = offsetOf(innerAlg.whole);
    p.innerAlgorithmLength = static_cast<std::uint32_t>(innerAlg.whole.size());
    p.outerAlgorithm = offsetOf(alg.whole);
    p.outerAlgorithmLength = static_cast<std::uint32_t>(alg.whole.size());
    if (revoked) {
        p.revokedList = offsetOf(revoked->content);
        p.revokedListLength = static_cast<std::uint32_t>(revoked->content.size());
    }
    p.header = std::move(parsed);
    return true;
}

// The entries as a table sorted by serial; false when one has a shape this
// reading does not expect (OpenSSL's whole parse then serves). Throws
// Malformed for an entry that is no DER.
bool readRows(const ParsedCrl& p, EntryTable& table) {
    const ByteView all(p.der);
    auto offsetOf = [&all](ByteView v) { return static_cast<std::uint32_t>(v.data() - all.data()); };
    for (der::Reader r(all.subspan(p.revokedList, p.revokedListLength)); !r.atEnd();) {
        const der::Tlv entry = r.read(der::Sequence, "revoked certificate");
        der::Reader e(entry.content);
        const der::Tlv serial = e.read(der::Integer, "serial number");
        const der::Tlv date = e.read();
        if (date.tag != der::UtcTime && date.tag != der::GeneralizedTime) return false;
        RevokedRow row;
        row.element = offsetOf(entry.whole);
        row.elementLength = static_cast<std::uint32_t>(entry.whole.size());
        if (serial.content.empty() || serial.content.size() > 0xFFFF) return false;
        // Padding DER forbids, which OpenSSL refuses: its reading decides.
        if (hasRedundantSignOctet(serial.content)) return false;
        row.negative = (serial.content[0] & 0x80) != 0;
        if (row.negative) return false;  // never issued by a conforming CA: OpenSSL reads such lists
        ByteView magnitude = serial.content;
        while (magnitude.size() > 1 && magnitude[0] == 0) magnitude = magnitude.subspan(1);
        if (magnitude.size() == 1 && magnitude[0] == 0) magnitude = magnitude.subspan(1);
        row.serial = offsetOf(magnitude.empty() ? serial.content.subspan(serial.content.size()) : magnitude);
        row.serialLength = static_cast<std::uint16_t>(magnitude.size());
        row.revokedAt = entryTime(date).ticks();
        if (!e.atEnd()) {
            const der::Tlv exts = e.read(der::Sequence, "entry extensions");
            e.expectEnd("revoked certificate");
            for (der::Reader x(exts.content); !x.atEnd();) {
                der::Reader one(x.read(der::Sequence, "extension").content);
                const ByteView oid = one.read(der::Oid, "extension id").content;
                bool critical = false;
                if (auto flag = one.readOptional(der::Boolean)) {
                    if (flag->content.size() != 1) return false;
                    critical = flag->content[0] != 0;
                }
                const der::Tlv value = one.read(der::OctetString, "extension value");
                one.expectEnd("extension");
                if (sameBytes(oid, kOidCertificateIssuer)) {
                    table.indirectEntries = true;
                } else if (sameBytes(oid, kOidReason)) {
                    if (auto reason = readableReason(value.content)) row.reason = static_cast<std::int8_t>(*reason);
                } else if (critical && !sameBytes(oid, kOidInvalidityDate) && !sameBytes(oid, kOidHoldInstruction)) {
                    table.unknownCriticalEntry = true;
                }
            }
        }
        table.rows.push_back(row);
    }
    std::stable_sort(table.rows.begin(), table.rows.end(), [&p](const RevokedRow& a, const RevokedRow& b) {
        return serialLess(a.negative, rowSerial(p, a), b.negative, rowSerial(p, b));
    });
    return true;
}

// The entries through OpenSSL's whole parse: every one must read now, so
// that later lookups cannot fail half-way.
void readWholeEntries(const X509_CRL* crl, EntryTable& table) {
    table.useWhole = true;
    const STACK_OF(X509_REVOKED)* revoked = X509_CRL_get_REVOKED(const_cast<X509_CRL*>(crl));
    for (int i = 0; i < sk_X509_REVOKED_num(revoked); ++i) {
        const X509_REVOKED* entry = sk_X509_REVOKED_value(revoked, i);
        ossl::toFileTime(X509_REVOKED_get0_revocationDate(entry));
        const STACK_OF(X509_EXTENSION)* exts = X509_REVOKED_get0_extensions(entry);
        for (int j = 0; j < sk_X509_EXTENSION_num(exts); ++j) {
            X509_EXTENSION* ext = sk_X509_EXTENSION_value(exts, j);
            const int nid = OBJ_obj2nid(X509_EXTENSION_get_object(ext));
            if (nid == NID_certificate_issuer) table.indirectEntries = true;
            else if (X509_EXTENSION_get_critical(ext) && !knownEntryExtension(nid)) table.unknownCriticalEntry = true;
        }
    }
}

// The fields every reading gives, from OpenSSL's view of the header.
void readHeaderFields(ParsedCrl& p, const X509_CRL* crl) {
    p.sha1 = sha1Of(p.der);
    p.issuer = DistinguishedName::fromX509Name(X509_CRL_get_issuer(crl));
    p.thisUpdate = ossl::toFileTime(X509_CRL_get0_lastUpdate(crl));
    if (const ASN1_TIME* next = X509_CRL_get0_nextUpdate(crl)) p.nextUpdate = ossl::toFileTime(next);
    for (int i = 0, n = X509_CRL_get_ext_count(crl); i < n; ++i)
        p.extensions.push_back(ossl::toExtension(X509_CRL_get_ext(crl, i)));
    for (const auto& e : p.extensions) {
        if (e.critical && !knownCrlExtension(e.oid)) p.unknownCritical = true;
        if (e.oid != "2.5.29.28") continue;
        try {
            p.idp = ExtensionDecoder::issuingDistributionPoint(e.value);
        } catch (const CryptError&) {
            p.idpUnreadable = true;
        }
    }
}

// The header of the list (its entries are read on first use, see
// ParsedCrl::entries): the layout read here with OpenSSL reading the header
// fields, or, for a list of a shape this reading does not expect, OpenSSL's
// whole parse, as every list was read before the table.
std::shared_ptr<const ParsedCrl> parse(ByteView der) {
    auto p = std::make_shared<ParsedCrl>();
    p->der.assign(der.begin(), der.end());
    bool read = false;
    try {
        read = readHeaderLayout(*p);
    } catch (const CryptError&) {
        read = false;
    }
    if (read) {
        readHeaderFields(*p, p->header.get());
        return p;
    }
    const unsigned char* q = p->der.data();
    ossl::X509CrlPtr crl(d2i_X509_CRL(nullptr, &q, static_cast<long>(p->der.size())));
    if (!crl) {
        std::string detail = ossl::errorText();
        throw CryptError(CryptErrc::Malformed, "not a DER CRL" + (detail.empty() ? "" : ": " + detail));
    }
    if (q != p->der.data() + p->der.size()) throw CryptError(CryptErrc::Malformed, "bytes after the end of the CRL");
    readHeaderFields(*p, crl.get());
    p->whole = std::move(crl);
    return p;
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

}  // namespace

X509_CRL* ParsedCrl::wholeCrl() const {
    if (whole) return whole.get();
    std::call_once(wholeOnce, [this] {
        const unsigned char* q = der.data();
        // The same bytes OpenSSL already accepted less their entries.
        wholeMade = d2i_X509_CRL(nullptr, &q, static_cast<long>(der.size()));
        if (!wholeMade) ERR_clear_error();
    });
    if (!wholeMade) throw CryptError(CryptErrc::Malformed, "the CRL's entries do not read");
    return wholeMade;
}

const EntryTable& ParsedCrl::entries() const {
    // A failed reading leaves the flag unset: the next question tries again
    // and fails the same way.
    std::call_once(entriesOnce, [this] {
        EntryTable read;
        bool rows = false;
        if (header) {
            try {
                rows = readRows(*this, read);
            } catch (const CryptError&) {
                rows = false;
            }
        }
        if (!rows) {
            read = EntryTable{};
            readWholeEntries(wholeCrl(), read);
        }
        table = std::move(read);
    });
    return table;
}

namespace {

// The list of these bytes, parsed (its header) once per process.
std::shared_ptr<const ParsedCrl> parsedOf(ByteView der) {
    if (der.size() > CrlContext::MaxEncodedSize) throw CryptError(CryptErrc::TooLarge, "CRL larger than 64 MiB");
    if (der.empty()) throw CryptError(CryptErrc::Malformed, "empty CRL");
    const auto key = sha256Key(der);
    std::shared_ptr<const ParsedCrl> parsed = ParsedCache::instance().find(key);
    if (!parsed) {
        parsed = parse(der);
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fromDer(readWholeFile(path, MaxEncodedSize), CrlEntries::OnFirstUse);
    struct stat st {};
    const bool examined = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!examined) return fromDer(readWholeFile(path, MaxEncodedSize), CrlEntries::OnFirstUse);
    const ParsedCache::FileIdentity id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                                       static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    if (auto parsed = ParsedCache::instance().findFile(path.string(), id)) {
        auto d = std::make_shared<Data>();
        d->p = std::move(parsed);
        return CrlContext(std::move(d));
    }
    CrlContext crl = fromDer(readWholeFile(path, MaxEncodedSize), CrlEntries::OnFirstUse);
    // Remembered under the identity examined before the read: a file
    // replaced in between gets another identity and is read again next time.
    ParsedCache::instance().keepFile(path.string(), id, crl.d_->p);
    return crl;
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

CrlCoverage CrlContext::coverageOf(const CertificateContext& cert) const {
    if (isDelta()) return CrlCoverage::Delta;
    return scopeOf(cert);
}

CrlCoverage CrlContext::deltaCoverageOf(const CertificateContext& cert) const {
    if (!isDelta()) return CrlCoverage::Delta;
    return scopeOf(cert);
}

std::optional<Bytes> CrlContext::baseCrlNumber() const {
    // BaseCRLNumber is a CRLNumber: the same INTEGER.
    return decodedExtension(*this, "2.5.29.27", ExtensionDecoder::crlNumber);
}

CrlCoverage CrlContext::scopeOf(const CertificateContext& cert) const {
    const ParsedCrl& d = *data().p;
    if (d.unknownCritical) return CrlCoverage::UnknownCriticalExtension;
    const EntryTable& entries = d.entries();
    if (entries.unknownCriticalEntry) return CrlCoverage::UnknownCriticalEntryExtension;
    if (entries.indirectEntries) return CrlCoverage::IndirectEntries;
    if (d.idpUnreadable) return CrlCoverage::UnreadableScope;
    if (!d.idp) return CrlCoverage::Covers;
    const IssuingDistributionPoint& idp = *d.idp;
    if (idp.onlyContainsAttributeCerts) return CrlCoverage::AttributeCertificatesOnly;
    if (idp.indirectCRL) return CrlCoverage::Indirect;
    if (idp.onlySomeReasons) return CrlCoverage::SomeReasonsOnly;
    if (idp.onlyContainsUserCerts || idp.onlyContainsCACerts) {
        bool readable = true;
        const bool ca = isCaCertificate(cert, &readable);
        if (!readable) return CrlCoverage::UnknownCertificateKind;
        if (idp.onlyContainsUserCerts && ca) return CrlCoverage::UserCertificatesOnly;
        if (idp.onlyContainsCACerts && !ca) return CrlCoverage::CaCertificatesOnly;
    }
    if ((idp.relativeName || !idp.fullName.empty()) && !sharesDistributionPoint(idp, d.issuer, cert))
        return CrlCoverage::OtherDistributionPoint;
    return CrlCoverage::Covers;
}

bool crlCovers(const CrlContext& crl, const CertificateContext& cert) {
    return crl.coverageOf(cert) == CrlCoverage::Covers;
}

std::size_t CrlContext::revokedCount() const {
    const ParsedCrl& p = *data().p;
    if (!p.entries().useWhole) return p.entries().rows.size();
    int n = sk_X509_REVOKED_num(X509_CRL_get_REVOKED(p.wholeCrl()));  // -1 for a CRL without entries
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

namespace {

// One entry read from its own encoding: the few fields of the one hit, never
// an object per entry of the list.
RevokedEntry entryAt(const ParsedCrl& p, std::uint32_t element, std::uint32_t length) {
    const unsigned char* q = p.der.data() + element;
    std::unique_ptr<X509_REVOKED, ossl::Deleter<X509_REVOKED_free>> r(d2i_X509_REVOKED(nullptr, &q, length));
    if (!r) {
        ERR_clear_error();
        throw CryptError(CryptErrc::Malformed, "a CRL entry does not read");
    }
    return toEntry(r.get());
}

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
