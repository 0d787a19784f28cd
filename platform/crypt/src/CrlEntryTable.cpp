// The entries table of a CRL: its layout and header read here, OpenSSL
// reading the header fields, the entries as a compact table sorted by serial.
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>

#include "CrlParsed.h"
#include "Der.h"
#include "Ossl.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"

namespace orv::crypt {

namespace {

using crlparts::hasRedundantSignOctet;
using crlparts::rowSerial;
using crlparts::sameBytes;
using crlparts::serialLess;
using crlparts::toEntry;
using crlparts::wrap;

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

// The entries as a table sorted by serial, each entry decoded once; false
// when one has a shape this reading does not expect (OpenSSL's whole parse
// then serves). Throws Malformed for an entry that is no DER. A lookup that
// hits an entry reads it again alone with OpenSSL (entryAt): this walk
// accepts no entry that reading refuses (every tag and length, the serial's
// minimal form, the date, each extension's id as an OBJECT IDENTIFIER, its
// critical flag and value, a reasonCode that decodes), so a list is read
// whole or refused, and no lookup meets an entry that does not read.
bool readRows(const ParsedCrl& p, EntryTable& table) {
    const ByteView all(p.der);
    auto offsetOf = [&all](ByteView v) { return static_cast<std::uint32_t>(v.data() - all.data()); };
    const ByteView list = all.subspan(p.revokedList, p.revokedListLength);
    // The rows held at once, at their own size: a count of the entries first
    // (their outer lengths alone), never more than the bytes could hold (an
    // entry that reads takes 20 octets at least: its SEQUENCE, a serial and
    // a date).
    std::size_t count = 0;
    for (der::Reader r(list); !r.atEnd(); r.read()) ++count;
    table.rows.reserve(std::min(count, list.size() / 20));
    for (der::Reader r(list); !r.atEnd();) {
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
                if (!der::wellFormedOid(oid))
                    throw CryptError(CryptErrc::Malformed, "a CRL entry's extension id does not read");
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
                    row.reason = static_cast<std::int8_t>(ExtensionDecoder::crlReason(value.content));
                } else if (critical && !sameBytes(oid, kOidInvalidityDate) && !sameBytes(oid, kOidHoldInstruction)) {
                    table.unknownCriticalEntry = true;
                }
            }
        }
        table.rows.push_back(row);
    }
    const auto bySerial = [&p](const RevokedRow& a, const RevokedRow& b) {
        return serialLess(a.negative, rowSerial(p, a), b.negative, rowSerial(p, b));
    };
    // Lists usually come sorted by serial already.
    if (!std::is_sorted(table.rows.begin(), table.rows.end(), bySerial))
        std::stable_sort(table.rows.begin(), table.rows.end(), bySerial);
    return true;
}

// The entries through OpenSSL's whole parse: every one must read now, with
// the decoder the lookups use, so that later lookups cannot fail half-way.
void readWholeEntries(const X509_CRL* crl, EntryTable& table) {
    table.useWhole = true;
    const STACK_OF(X509_REVOKED)* revoked = X509_CRL_get_REVOKED(const_cast<X509_CRL*>(crl));
    for (int i = 0; i < sk_X509_REVOKED_num(revoked); ++i) {
        const X509_REVOKED* entry = sk_X509_REVOKED_value(revoked, i);
        (void)toEntry(entry);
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

}  // namespace

namespace crlparts {

RevokedEntry toEntry(const X509_REVOKED* r) {
    RevokedEntry e;
    e.serialNumber = ossl::integerContent(X509_REVOKED_get0_serialNumber(r));
    e.revocationDate = ossl::toFileTime(X509_REVOKED_get0_revocationDate(r));
    const STACK_OF(X509_EXTENSION)* exts = X509_REVOKED_get0_extensions(r);
    for (int i = 0; i < sk_X509_EXTENSION_num(exts); ++i) {
        e.extensions.push_back(ossl::toExtension(sk_X509_EXTENSION_value(exts, i)));
        // A reason that does not read would make the entry say less than it
        // does (removeFromCRL, a hold): the entry does not read.
        if (e.extensions.back().oid == "2.5.29.21") e.reason = ExtensionDecoder::crlReason(e.extensions.back().value);
    }
    return e;
}

// One entry read from its own encoding: the few fields of the one hit, never
// an object per entry of the list.
RevokedEntry entryAt(const ParsedCrl& p, std::uint32_t element, std::uint32_t length) {
    const unsigned char* q = p.der.data() + element;
    std::unique_ptr<X509_REVOKED, ossl::Deleter<X509_REVOKED_free>> r(d2i_X509_REVOKED(nullptr, &q, length));
    if (!r || q != p.der.data() + element + length) {
        ERR_clear_error();
        throw CryptError(CryptErrc::Malformed, "a CRL entry does not read");
    }
    return toEntry(r.get());
}

// The header of the list (its entries are read on first use, see
// ParsedCrl::entries): the layout read here with OpenSSL reading the header
// fields, or, for a list of a shape this reading does not expect, OpenSSL's
// whole parse, as every list was read before the table.
std::shared_ptr<const ParsedCrl> parse(Bytes der) {
    auto p = std::make_shared<ParsedCrl>();
    p->der = std::move(der);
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

}  // namespace crlparts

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

}  // namespace orv::crypt
