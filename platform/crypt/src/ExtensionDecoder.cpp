/*
 * Decodes the DER values of X.509 certificate and CRL extensions into plain structures, using the
 * bounded reader from Der.h. Each public decoder first caps the input at 1 MiB and demands one
 * outer element with no trailing bytes. Optional fields are read by context tag in the order the
 * structure lists them, and the structured decoders end with expectEnd so an unexpected field is
 * an error. GeneralName parsing sits in namespace der so several decoders share it, and names
 * inside it go through DistinguishedName::fromDer. Failures throw CryptError.
 */
#include "platform/crypt/ExtensionDecoder.h"

#include <arpa/inet.h>

#include "Der.h"
#include "GeneralNames.h"
#include "platform/crypt/CryptError.h"

namespace orv::crypt {

namespace der {

// The identifier selects the GeneralName choice. Constructed forms (0xA0, 0xA3-0xA5) wrap inner
// TLVs, while primitive ones hold the value directly. encoded keeps the whole TLV for every
// choice.
GeneralName generalName(const Tlv& t) {
    GeneralName g;
    g.encoded.assign(t.whole.begin(), t.whole.end());
    auto text = [&] { return utf8OrLatin1(t.content); };
    switch (t.tag) {
    case 0xA0: {  // otherName: type-id OID, value [0] EXPLICIT ANY
        g.kind = GeneralName::Kind::OtherName;
        Reader r(t.content);
        OtherName on;
        on.typeOid = oidText(r.read(Oid, "otherName type").content);
        // The value sits inside an explicit [0] wrapper, which must hold exactly one element.
        auto wrapper = r.read(0xA0, "otherName value");
        r.expectEnd("otherName");
        Reader wr(wrapper.content);
        auto value = wr.read();
        wr.expectEnd("otherName value");
        on.rawValue.assign(value.whole.begin(), value.whole.end());
        // Universal-class tags are stored by number (0x0C gives 12); any tag with class bits set
        // gives -1.
        on.valueTag = (value.tag & 0xC0) == 0 ? (value.tag & 0x1F) : -1;
        // OCTET STRING values are shown as text as well; tags other than these leave text unset.
        if (value.tag == OctetString) on.text = utf8OrLatin1(value.content);
        else if (value.tag == Utf8String || value.tag == PrintableString ||
                 value.tag == Ia5String || value.tag == BmpString)
            on.text = stringToUtf8(value.tag, value.content);
        g.otherName = std::move(on);
        break;
    }
    case 0x81: g.kind = GeneralName::Kind::Rfc822; g.text = text(); break;
    case 0x82: g.kind = GeneralName::Kind::Dns; g.text = text(); break;
    // x400Address [3] and ediPartyName [5] are kept as they stand, in the
    // constructed form DER gives them or the primitive one some encoders
    // write: names this system never reads must not cost a neighbouring URI.
    case 0xA3:
    case 0x83:
        g.kind = GeneralName::Kind::X400Address;
        g.raw.assign(t.whole.begin(), t.whole.end());
        break;
    // The explicit [4] must hold exactly one Name SEQUENCE. Its whole encoding goes to fromDer,
    // which checks it again.
    case 0xA4: {  // directoryName: [4] EXPLICIT Name
        g.kind = GeneralName::Kind::DirectoryName;
        auto name = readSingle(t.content, Sequence, "directoryName");
        g.directoryName = DistinguishedName::fromDer(name.whole);
        break;
    }
    case 0xA5:
    case 0x85:
        g.kind = GeneralName::Kind::EdiParty;
        g.raw.assign(t.whole.begin(), t.whole.end());
        break;
    case 0x86: g.kind = GeneralName::Kind::Url; g.text = text(); break;
    case 0x87: {
        g.kind = GeneralName::Kind::IpAddress;
        // raw keeps the address bytes. Only 4-byte (IPv4) and 16-byte (IPv6) contents are
        // formatted; any other size leaves text empty because buf starts zeroed.
        g.raw.assign(t.content.begin(), t.content.end());
        char buf[INET6_ADDRSTRLEN] = {};
        if (t.content.size() == 4) inet_ntop(AF_INET, t.content.data(), buf, sizeof buf);
        else if (t.content.size() == 16) inet_ntop(AF_INET6, t.content.data(), buf, sizeof buf);
        g.text = buf;
        break;
    }
    // registeredID is an implicitly tagged OID, so the content is the OID octets themselves.
    case 0x88: g.kind = GeneralName::Kind::RegisteredId; g.text = oidText(t.content); break;
    // One unknown choice fails the whole list rather than being skipped.
    default:
        throw CryptError(CryptErrc::Malformed, "malformed DER: unknown GeneralName choice");
    }
    return g;
}

// Reads GeneralNames until the content runs out; empty content gives an empty list.
std::vector<GeneralName> generalNames(ByteView content) {
    std::vector<GeneralName> out;
    Reader r(content);
    while (!r.atEnd()) out.push_back(generalName(r.read()));
    return out;
}

}  // namespace der

namespace {

constexpr std::size_t MaxExtensionSize = 1 << 20;

// Runs before any parsing in each public decoder.
void checkSize(ByteView value) {
    if (value.size() > MaxExtensionSize)
        throw CryptError(CryptErrc::TooLarge, "extension value larger than 1 MiB");
}

// Any string type stringToUtf8 knows is accepted, not only the four DisplayText choices. Other
// tags give nullopt instead of throwing.
std::optional<std::string> displayText(const der::Tlv& t) {
    // DisplayText ::= CHOICE { ia5String, visibleString, bmpString, utf8String }
    return der::stringToUtf8(t.tag, t.content);
}

// distributionPoint [0] DistributionPointName, a CHOICE (so explicitly
// tagged): fullName [0] GeneralNames or nameRelativeToCRLIssuer [1] RDN.
void distributionPointName(const der::Tlv& name, std::vector<GeneralName>& fullName,
                           std::optional<RelativeDistinguishedName>& relativeName) {
    // The [0] wrapper holds exactly one CHOICE element.
    der::Reader choice(name.content);
    auto inner = choice.read();
    choice.expectEnd("DistributionPointName");
    if (inner.tag == 0xA0) {
        fullName = der::generalNames(inner.content);
    } else if (inner.tag == 0xA1) {
        // nameRelativeToCRLIssuer: an RDN, decoded through a one-RDN name
        Bytes wrapped{0x30};
        // The [1] content is the content of a SET. It is rewrapped as SEQUENCE { SET { ... } } and
        // parsed as a one-RDN Name, so fromDer's attribute decoding is reused.
        Bytes set{0x31};
        // DER length octets: a single byte below 128, else 0x80 plus the count of big-endian
        // bytes; e.g. 200 gives 81 C8 and 300 gives 82 01 2C.
        auto lengthBytes = [](std::size_t n) {
            Bytes l;
            if (n < 0x80) { l.push_back(static_cast<std::uint8_t>(n)); return l; }
            Bytes digits;
            while (n) { digits.insert(digits.begin(), static_cast<std::uint8_t>(n & 0xFF)); n >>= 8; }
            l.push_back(static_cast<std::uint8_t>(0x80 | digits.size()));
            l.insert(l.end(), digits.begin(), digits.end());
            return l;
        };
        auto setLen = lengthBytes(inner.content.size());
        set.insert(set.end(), setLen.begin(), setLen.end());
        set.insert(set.end(), inner.content.begin(), inner.content.end());
        // The SEQUENCE length covers the SET's tag and length bytes as well as its content.
        auto seqLen = lengthBytes(set.size());
        wrapped.insert(wrapped.end(), seqLen.begin(), seqLen.end());
        wrapped.insert(wrapped.end(), set.begin(), set.end());
        auto dn = DistinguishedName::fromDer(wrapped);
        if (!dn.rdns().empty()) relativeName = dn.rdns().front();
    } else {
        throw CryptError(CryptErrc::Malformed, "malformed DER: DistributionPointName");
    }
}

// ReasonFlags (an implicitly tagged BIT STRING): its first two bytes, first high.
std::uint16_t reasonFlags(const der::Tlv& reasons) {
    // Content byte 0 is the BIT STRING's unused-bit count and is skipped. Byte 1 fills the high
    // eight bits and byte 2 the low eight; e.g. content 05 60 gives 0x6000. Later bytes are
    // ignored.
    if (reasons.content.empty())
        throw CryptError(CryptErrc::Malformed, "malformed DER: empty ReasonFlags");
    std::uint16_t bits = 0;
    if (reasons.content.size() > 1) bits = static_cast<std::uint16_t>(reasons.content[1] << 8);
    if (reasons.content.size() > 2) bits |= reasons.content[2];
    return bits;
}

// An implicitly tagged BOOLEAN.
bool booleanValue(const der::Tlv& t) {
    // DER booleans are one byte; any non-zero byte reads as true.
    if (t.content.size() != 1) throw CryptError(CryptErrc::Malformed, "malformed DER: BOOLEAN");
    return t.content[0] != 0;
}

// One PolicyQualifierInfo, from a reader over its content.
PolicyQualifier policyQualifier(der::Reader& qi) {
    PolicyQualifier pq;
    // The qualifier id is required. A value is optional and, when present, must be the last
    // element.
    pq.oid = der::oidText(qi.read(der::Oid, "policyQualifierId").content);
    if (!qi.atEnd()) {
        auto v = qi.read();
        qi.expectEnd("PolicyQualifierInfo");
        // Every qualifier keeps its value's encoding, whatever its type.
        pq.rawValue.assign(v.whole.begin(), v.whole.end());
        if (pq.oid == "1.3.6.1.5.5.7.2.1") {
            // CPS pointers are IA5String; some issuers write other string types.
            if (v.tag == der::OctetString) pq.cpsUri = der::utf8OrLatin1(v.content);
            else pq.cpsUri = der::stringToUtf8(v.tag, v.content);
        } else if (pq.oid == "1.3.6.1.5.5.7.2.2" && v.tag == der::Sequence) {
            // A userNotice is parsed only when its value is a SEQUENCE. noticeRef and explicitText
            // are both optional, in that order.
            UserNotice notice;
            der::Reader un(v.content);
            // Only noticeRef can be a SEQUENCE here, so its tag tells it apart from explicitText.
            if (auto ref = un.readOptional(der::Sequence)) {
                der::Reader rr(ref->content);
                notice.organization = displayText(rr.read());
                auto numbers = rr.read(der::Sequence, "noticeNumbers");
                rr.expectEnd("NoticeReference");
                der::Reader nr(numbers.content);
                // Each notice number must fit a long, or the whole policy list fails.
                while (!nr.atEnd())
                    notice.noticeNumbers.push_back(der::smallInteger(nr.read(der::Integer, "noticeNumber").content));
            }
            // Any remaining element is taken as explicitText; a non-string tag gives nullopt
            // rather than an error.
            if (!un.atEnd()) notice.explicitText = displayText(un.read());
            un.expectEnd("UserNotice");
            pq.userNotice = std::move(notice);
        }
    }
    return pq;
}

}  // namespace

// Each point's three fields are optional and read in tag order [0], [1], [2]; an empty SEQUENCE
// gives a point with none set.
std::vector<DistributionPoint> ExtensionDecoder::crlDistributionPoints(ByteView value) {
    checkSize(value);
    auto seq = der::readSingle(value, der::Sequence, "CRLDistributionPoints");
    std::vector<DistributionPoint> out;
    der::forEachSequence(seq.content, "DistributionPoint", [&out](der::Reader& r) {
        DistributionPoint point;
        if (auto name = r.readOptional(0xA0))
            distributionPointName(*name, point.fullName, point.relativeName);
        if (auto reasons = r.readOptional(0x81)) point.reasons = reasonFlags(*reasons);
        if (auto issuer = r.readOptional(0xA2)) point.crlIssuer = der::generalNames(issuer->content);
        r.expectEnd("DistributionPoint");
        out.push_back(std::move(point));
    });
    return out;
}

// Only URI names in fullName are collected; relative names and crlIssuer are passed over.
std::vector<std::string> ExtensionDecoder::crlDistributionPointUrls(ByteView value) {
    std::vector<std::string> urls;
    for (const auto& p : crlDistributionPoints(value))
        for (const auto& n : p.fullName)
            if (n.kind == GeneralName::Kind::Url) urls.push_back(n.text);
    return urls;
}

std::vector<GeneralName> ExtensionDecoder::alternativeNames(ByteView value) {
    checkSize(value);
    auto seq = der::readSingle(value, der::Sequence, "GeneralNames");
    return der::generalNames(seq.content);
}

std::vector<CertificatePolicy> ExtensionDecoder::certificatePolicies(ByteView value) {
    checkSize(value);
    auto seq = der::readSingle(value, der::Sequence, "CertificatePolicies");
    std::vector<CertificatePolicy> out;
    der::forEachSequence(seq.content, "PolicyInformation", [&out](der::Reader& r) {
        CertificatePolicy policy;
        policy.oid = der::oidText(r.read(der::Oid, "policyIdentifier").content);
        // policyQualifiers is optional; each PolicyQualifierInfo goes through policyQualifier.
        if (auto quals = r.readOptional(der::Sequence))
            der::forEachSequence(quals->content, "PolicyQualifierInfo",
                                 [&policy](der::Reader& qi) { policy.qualifiers.push_back(policyQualifier(qi)); });
        r.expectEnd("PolicyInformation");
        out.push_back(std::move(policy));
    });
    return out;
}

BasicConstraints ExtensionDecoder::basicConstraints(ByteView value) {
    checkSize(value);
    auto seq = der::readSingle(value, der::Sequence, "BasicConstraints");
    der::Reader r(seq.content);
    BasicConstraints bc;
    // cA is optional; when absent, bc.ca keeps its default.
    if (auto ca = r.readOptional(der::Boolean)) {
        if (ca->content.size() != 1) throw CryptError(CryptErrc::Malformed, "malformed DER: BOOLEAN");
        bc.ca = ca->content[0] != 0;
    }
    if (auto len = r.readOptional(der::Integer)) {
        long n = der::smallInteger(len->content);
        // pathLenConstraint must fit a long and must not be negative.
        if (n < 0) throw CryptError(CryptErrc::Malformed, "malformed DER: negative pathLenConstraint");
        bc.pathLength = n;
    }
    r.expectEnd("BasicConstraints");
    return bc;
}

AuthorityKeyIdentifier ExtensionDecoder::authorityKeyIdentifier(ByteView value) {
    checkSize(value);
    auto seq = der::readSingle(value, der::Sequence, "AuthorityKeyIdentifier");
    der::Reader r(seq.content);
    AuthorityKeyIdentifier aki;
    // All three fields are optional, in tag order [0], [1], [2]. The key id and serial are kept as
    // raw content bytes.
    if (auto id = r.readOptional(0x80)) aki.keyId = Bytes(id->content.begin(), id->content.end());
    if (auto issuer = r.readOptional(0xA1)) aki.issuer = der::generalNames(issuer->content);
    if (auto serial = r.readOptional(0x82)) aki.serialNumber = Bytes(serial->content.begin(), serial->content.end());
    r.expectEnd("AuthorityKeyIdentifier");
    return aki;
}

Bytes ExtensionDecoder::subjectKeyIdentifier(ByteView value) {
    checkSize(value);
    auto t = der::readSingle(value, der::OctetString, "SubjectKeyIdentifier");
    return Bytes(t.content.begin(), t.content.end());
}

KeyUsage ExtensionDecoder::keyUsage(ByteView value) {
    checkSize(value);
    auto t = der::readSingle(value, der::BitString, "KeyUsage");
    // The first content byte counts unused bits and must be 0-7. E.g. content 05 A0 sets firstByte
    // to 0xA0 and leaves secondByte unset.
    if (t.content.empty() || t.content[0] > 7)
        throw CryptError(CryptErrc::Malformed, "malformed DER: BIT STRING");
    KeyUsage ku;
    if (t.content.size() > 1) ku.firstByte = t.content[1];
    if (t.content.size() > 2) ku.secondByte = t.content[2];
    return ku;
}

std::vector<std::string> ExtensionDecoder::enhancedKeyUsage(ByteView value) {
    checkSize(value);
    auto seq = der::readSingle(value, der::Sequence, "ExtKeyUsageSyntax");
    std::vector<std::string> out;
    // Every element must be an OID; an empty SEQUENCE gives an empty list.
    der::Reader r(seq.content);
    while (!r.atEnd()) out.push_back(der::oidText(r.read(der::Oid, "KeyPurposeId").content));
    return out;
}

Bytes ExtensionDecoder::crlNumber(ByteView value) {
    checkSize(value);
    auto t = der::readSingle(value, der::Integer, "CRLNumber");
    // Kept as the INTEGER's two's-complement content bytes, so numbers wider than a long survive.
    if (t.content.empty()) throw CryptError(CryptErrc::Malformed, "malformed DER: empty INTEGER");
    return Bytes(t.content.begin(), t.content.end());
}

IssuingDistributionPoint ExtensionDecoder::issuingDistributionPoint(ByteView value) {
    checkSize(value);
    auto seq = der::readSingle(value, der::Sequence, "IssuingDistributionPoint");
    der::Reader r(seq.content);
    IssuingDistributionPoint idp;
    if (auto name = r.readOptional(0xA0)) {
        distributionPointName(*name, idp.fullName, idp.relativeName);
        // A named point must name something: read as no point it would widen the list's scope.
        if (idp.fullName.empty() && !idp.relativeName)
            throw CryptError(CryptErrc::Malformed, "malformed DER: empty distributionPoint");
    }
    // These fields are each optional and must appear in tag order. One out of order is left
    // unread, and expectEnd then refuses it.
    if (auto b = r.readOptional(0x81)) idp.onlyContainsUserCerts = booleanValue(*b);
    if (auto b = r.readOptional(0x82)) idp.onlyContainsCACerts = booleanValue(*b);
    if (auto reasons = r.readOptional(0x83)) idp.onlySomeReasons = reasonFlags(*reasons);
    if (auto b = r.readOptional(0x84)) idp.indirectCRL = booleanValue(*b);
    if (auto b = r.readOptional(0x85)) idp.onlyContainsAttributeCerts = booleanValue(*b);
    r.expectEnd("IssuingDistributionPoint");
    return idp;
}

int ExtensionDecoder::crlReason(ByteView value) {
    checkSize(value);
    auto t = der::readSingle(value, der::Enumerated, "CRLReason");
    long v = der::smallInteger(t.content);
    // Values outside 0 to 255 are refused, even though smallInteger accepts them.
    if (v < 0 || v > 255) throw CryptError(CryptErrc::Malformed, "malformed DER: CRLReason out of range");
    return static_cast<int>(v);
}

}  // namespace orv::crypt
