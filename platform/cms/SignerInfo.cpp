/*
 * Parses one CMS SignerInfo from DER and keeps a copy of the input bytes together with byte
 * offsets into that copy: one offset pair for the body (version through signature value) and one
 * for the signed-attributes field. AlgorithmIdentifier::parse and Attribute::parse each read their
 * own SEQUENCE and are called from SignerInfo::parse, which passes the depth one level deeper for
 * each nested reader. signedAttributesForSignature uses the stored offsets to return the signed
 * bytes as held. addUnsignedAttribute builds a new element around the unchanged body and parses it
 * again. Structural errors are thrown as CmsError with Malformed.
 */
#include "platform/cms/SignerInfo.h"

#include <algorithm>

#include "platform/cms/CmsError.h"
#include "platform/cms/CmsOids.h"
#include "platform/cms/DerReader.h"
#include "platform/cms/DerWriter.h"

namespace orv::cms {

namespace {

[[noreturn]] void malformed(const std::string& what) { throw CmsError(CmsErrc::Malformed, what); }

// `part` must view bytes inside `whole`. The result is stored as an offset, not a pointer, so it
// stays valid after the SignerInfo holding the buffer is moved or copied.
std::size_t offsetIn(ByteView whole, ByteView part) {
    return static_cast<std::size_t>(part.data() - whole.data());
}

}  // namespace

AlgorithmIdentifier AlgorithmIdentifier::parse(ByteView element, unsigned depth) {
    const Tlv seq = DerReader::single(element, "algorithm identifier", depth);
    if (!seq.is(0x30)) malformed("algorithm identifier: SEQUENCE expected");
    DerReader r(seq.content, depth + 1);
    AlgorithmIdentifier a;
    a.oid = DerReader::oidText(r.expect(0x06, "algorithm").content);
    // Parameters are optional. Any single element is kept as held, and a second element fails
    // expectEnd.
    if (!r.atEnd()) {
        const Tlv p = r.next();
        a.parameters.assign(p.element.begin(), p.element.end());
    }
    r.expectEnd("algorithm parameters");
    a.encoded.assign(seq.element.begin(), seq.element.end());
    return a;
}

Attribute Attribute::make(std::string_view oid, std::vector<Bytes> values) {
    // Each value must decode as exactly one element. The CmsError from that check is rethrown as
    // InvalidArgument, so a bad argument is not reported as malformed input.
    for (const Bytes& v : values) {
        try {
            DerReader::single(ByteView(v), "attribute value");
        } catch (const CmsError& e) {
            throw CmsError(CmsErrc::InvalidArgument, std::string("attribute value is not one encoded element: ") + e.what());
        }
    }
    Attribute a;
    a.oid = std::string(oid);
    const Bytes oidDer = der::oid(oid);
    const Bytes set = der::setOf(values);
    a.encoded = der::tlv(0x30, der::concat({oidDer, set}));
    // `encoded` has already been built from the caller's order. Only the stored `values` list is
    // sorted with BytesLess.
    std::sort(values.begin(), values.end(), BytesLess{});
    a.values = std::move(values);
    return a;
}

Attribute Attribute::parse(ByteView element, unsigned depth) {
    const Tlv seq = DerReader::single(element, "attribute", depth);
    if (!seq.is(0x30)) malformed("attribute: SEQUENCE expected");
    DerReader r(seq.content, depth + 1);
    Attribute a;
    a.oid = DerReader::oidText(r.expect(0x06, "attribute type").content);
    const Tlv set = r.expect(0x31, "attribute values");
    // The SET must be the last field. Its values are kept as their full encodings, without sorting
    // or removing duplicates.
    r.expectEnd("attribute");
    DerReader values = r.enter(set);
    while (!values.atEnd()) {
        const Tlv v = values.next();
        a.values.emplace_back(v.element.begin(), v.element.end());
    }
    a.encoded.assign(seq.element.begin(), seq.element.end());
    return a;
}

SignerInfo SignerInfo::parse(ByteView encoded, unsigned depth) {
    SignerInfo s;
    s.encoded_.assign(encoded.begin(), encoded.end());
    // Parsing runs over the copy in encoded_, not over the caller's bytes, so every offset taken
    // below points into encoded_.
    const ByteView whole(s.encoded_);
    const Tlv seq = DerReader::single(whole, "signer info", depth);
    if (!seq.is(0x30)) malformed("signer info: SEQUENCE expected");
    DerReader r(seq.content, depth + 1);

    const Tlv version = r.expect(0x02, "signer info version");
    // The body starts at the version element, after the outer SEQUENCE header, so
    // addUnsignedAttribute can write a new header whose length covers a longer content.
    s.bodyBegin_ = offsetIn(whole, version.element);
    s.version_ = static_cast<int>(DerReader::smallInteger(version));

    if (r.atEnd()) malformed("signer identifier missing");
    const Tlv sid = r.next();
    // A SEQUENCE means issuer and serial number. A context [0] in primitive (0x80) or constructed
    // (0xA0) form means a subject key identifier.
    if (sid.is(0x30)) {
        DerReader ias = r.enter(sid);
        const Tlv issuer = ias.expect(0x30, "issuer name");
        const Tlv serial = ias.expect(0x02, "serial number");
        ias.expectEnd("issuer and serial number");
        if (serial.content.empty()) malformed("empty serial number");
        s.sid_.kind = SignerIdentifier::Kind::IssuerAndSerialNumber;
        s.sid_.issuer.assign(issuer.element.begin(), issuer.element.end());
        s.sid_.serialNumber.assign(serial.content.begin(), serial.content.end());
    } else if (sid.is(0x80) || sid.is(0xA0)) {
        s.sid_.kind = SignerIdentifier::Kind::SubjectKeyIdentifier;
        s.sid_.subjectKeyIdentifier = DerReader::octetString(sid, r.depth(), true);
    } else {
        malformed("signer identifier of unknown form");
    }

    s.digestAlgorithm_ = AlgorithmIdentifier::parse(r.expect(0x30, "digest algorithm").element, r.depth());

    if (auto signedAttrs = r.nextIf(0xA0)) {
        s.hasSignedAttributes_ = true;
        // The offsets cover the whole [0] element, tag and length included, because
        // signedAttributesForSignature replaces that first tag octet.
        s.signedAttrsBegin_ = offsetIn(whole, signedAttrs->element);
        s.signedAttrsEnd_ = s.signedAttrsBegin_ + signedAttrs->element.size();
        DerReader attrs = r.enter(*signedAttrs);
        while (!attrs.atEnd()) s.signedAttributes_.push_back(Attribute::parse(attrs.next().element, attrs.depth()));
    }

    s.signatureAlgorithm_ = AlgorithmIdentifier::parse(r.expect(0x30, "signature algorithm").element, r.depth());

    if (r.atEnd()) malformed("signature value missing");
    const Tlv signature = r.next();
    s.signature_ = DerReader::octetString(signature, r.depth());
    // bodyEnd_ stops after the signature value, so an existing [1] unsigned set is left out of the
    // body that addUnsignedAttribute reuses.
    s.bodyEnd_ = offsetIn(whole, signature.element) + signature.element.size();

    if (auto unsignedAttrs = r.nextIf(0xA1)) {
        s.hasUnsignedAttributes_ = true;
        DerReader attrs = r.enter(*unsignedAttrs);
        while (!attrs.atEnd()) s.unsignedAttributes_.push_back(Attribute::parse(attrs.next().element, attrs.depth()));
    }
    r.expectEnd("signer info");
    return s;
}

const Attribute* SignerInfo::findSignedAttribute(std::string_view oid) const {
    for (const Attribute& a : signedAttributes_)
        if (a.oid == oid) return &a;
    return nullptr;
}

const Attribute* SignerInfo::findUnsignedAttribute(std::string_view oid) const {
    for (const Attribute& a : unsignedAttributes_)
        if (a.oid == oid) return &a;
    return nullptr;
}

Bytes SignerInfo::signedAttributesForSignature() const {
    if (!hasSignedAttributes_) return {};
    const ByteView field = ByteView(encoded_).subspan(signedAttrsBegin_, signedAttrsEnd_ - signedAttrsBegin_);
    bool definite = false;
    try {
        // If the inside of the field does not parse, only the outer length form decides whether
        // conversion is needed.
        definite = DerReader::isDefiniteThroughout(DerReader::single(field, "signed attributes"));
    } catch (const CmsError&) {
        // A value whose inside is not well formed was still signed as held.
        definite = !DerReader::single(field, "signed attributes").indefinite;
    }
    Bytes out = definite ? Bytes(field.begin(), field.end()) : DerReader::toDefiniteLength(field);
    // The first octet is the [0] identifier. For example, A0 0B … becomes 31 0B …, while the
    // length and content stay as they are.
    out[0] = 0x31;
    return out;
}

std::optional<std::chrono::sys_seconds> SignerInfo::signingTime() const {
    const Attribute* a = findSignedAttribute(oids::kSigningTime);
    // Only the first value is read. A value that is not a readable time gives nullopt instead of
    // an exception.
    if (!a || a->values.empty()) return std::nullopt;
    try {
        return DerReader::time(DerReader::single(ByteView(a->values.front()), "signing time"));
    } catch (const CmsError&) {
        return std::nullopt;
    }
}

void SignerInfo::addUnsignedAttribute(const Attribute& attribute) {
    // Validate what goes in, so that the rebuilt SignerInfo always parses.
    const Attribute checked = Attribute::parse(ByteView(attribute.encoded));
    (void)checked;
    // The content length of the new [1] is the sum of the existing encodings plus the new one. For
    // example, existing attributes of 20 and 30 octets plus a new one of 25 give 75.
    std::size_t setLength = attribute.encoded.size();
    for (const Attribute& a : unsignedAttributes_) setLength += a.encoded.size();
    Bytes unsignedField;
    // The extra 10 octets leave room for the tag and length octets.
    unsignedField.reserve(setLength + 10);
    der::appendHeader(unsignedField, 0xA1, setLength);
    for (const Attribute& a : unsignedAttributes_) unsignedField.insert(unsignedField.end(), a.encoded.begin(), a.encoded.end());
    unsignedField.insert(unsignedField.end(), attribute.encoded.begin(), attribute.encoded.end());

    // The old outer header and the old [1] field are dropped. Only version through signature value
    // is copied unchanged.
    const ByteView body = ByteView(encoded_).subspan(bodyBegin_, bodyEnd_ - bodyBegin_);
    Bytes rebuilt;
    // Parsing the rebuilt bytes refreshes every field and offset. If that parse throws, *this is
    // left unchanged.
    der::appendHeader(rebuilt, 0x30, body.size() + unsignedField.size());
    rebuilt.insert(rebuilt.end(), body.begin(), body.end());
    rebuilt.insert(rebuilt.end(), unsignedField.begin(), unsignedField.end());
    *this = parse(ByteView(rebuilt));
}

}  // namespace orv::cms
