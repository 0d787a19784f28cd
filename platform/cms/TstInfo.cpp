#include "platform/cms/TstInfo.h"

#include "platform/cms/CmsError.h"
#include "platform/cms/DerReader.h"

namespace orv::cms {

namespace {

// A fault found by the walk; the record keeps what was read before it.
struct Fault {
    TstInfoFault kind;
};

[[noreturn]] void malformed() { throw Fault{TstInfoFault::Malformed}; }

Bytes copy(ByteView v) { return Bytes(v.begin(), v.end()); }

// A reader over one constructed element's content that also sees the raw
// next identifier octet: an optional field is looked for by its tag alone,
// as a DER walker that knows the order of the fields does, so bytes after
// the last field it knows are left alone.
class Fields {
public:
    Fields(ByteView content, unsigned depth) : content_(content), reader_(content, depth) {}

    std::optional<std::uint8_t> nextTag() const {
        if (reader_.atEnd()) return std::nullopt;
        return content_[reader_.offset()];
    }
    // The next element, which must carry `tag` and a definite length of at
    // most four length octets.
    Tlv expect(std::uint8_t tag) {
        if (nextTag() != tag) malformed();
        const Tlv t = reader_.next();
        if (t.indefinite || t.element.size() - t.content.size() - t.identifierLength > 5) malformed();
        return t;
    }
    // The same, bounded to `maxContent` octets.
    ByteView expect(std::uint8_t tag, std::size_t maxContent) {
        const Tlv t = expect(tag);
        if (t.content.size() > maxContent) malformed();
        return t.content;
    }
    std::optional<Tlv> optional(std::uint8_t tag) {
        if (nextTag() != tag) return std::nullopt;
        return expect(tag);
    }
    Fields enter(const Tlv& t) const { return Fields(t.content, reader_.depth() + 1); }

private:
    ByteView content_;
    DerReader reader_;
};

// The OID that opens an AlgorithmIdentifier; nothing when it does not read:
// the digest is then unknown to the caller, which is not a fault of the walk.
std::optional<Bytes> algorithmOid(Fields algorithm) {
    try {
        if (const auto oid = algorithm.optional(0x06)) return copy(oid->content);
    } catch (const Fault&) {
    } catch (const CmsError&) {
    }
    return std::nullopt;
}

TstInfoAccuracy readAccuracy(Fields f, const TstInfoLimits& limits) {
    TstInfoAccuracy a;
    const std::pair<std::uint8_t, std::uint32_t TstInfoAccuracy::*> parts[] = {
        {0x02, &TstInfoAccuracy::seconds}, {0x80, &TstInfoAccuracy::millis}, {0x81, &TstInfoAccuracy::micros}};
    for (const auto& [tag, field] : parts)
        if (const auto t = f.optional(tag)) {
            if (t->content.size() > limits.maxAccuracyBytes) malformed();
            a.*field = low32(t->content);
        }
    return a;
}

// Only the first extension is looked at. A critical flag (BOOLEAN) stands
// where the OCTET STRING is expected: such an extension is refused.
TstInfoExtension readFirstExtension(Fields extensions, const TstInfoLimits& limits) {
    Fields extension = extensions.enter(extensions.expect(0x30));
    TstInfoExtension e;
    e.oid = copy(extension.expect(0x06, limits.maxTextBytes));
    e.value = copy(extension.expect(0x04).content);
    return e;
}

void walk(ByteView data, const TstInfoLimits& limits, TstInfo& info) {
    Fields outer(data, 0);
    Fields f = outer.enter(outer.expect(0x30));

    const ByteView version = f.expect(0x02).content;
    if (version.size() != 1) malformed();
    info.version = version[0];
    if (*info.version != 1) throw Fault{TstInfoFault::Version};

    info.policy = copy(f.expect(0x06, limits.maxTextBytes));

    Fields imprint = f.enter(f.expect(0x30));
    const Tlv algorithm = imprint.expect(0x30);
    info.imprintAlgorithm = copy(algorithm.content);
    info.imprintAlgorithmOid = algorithmOid(imprint.enter(algorithm));
    info.imprint = copy(imprint.expect(0x04).content);

    const ByteView serial = f.expect(0x02).content;
    if (withoutLeadingZeros(serial).size() > limits.maxSerialBytes) throw Fault{TstInfoFault::SerialTooLong};
    info.serial = copy(serial);

    const ByteView genTime = f.expect(0x18, limits.maxTextBytes);
    info.genTime = std::string(genTime.begin(), genTime.end());

    if (const auto accuracy = f.optional(0x30)) info.accuracy = readAccuracy(f.enter(*accuracy), limits);

    if (const auto ordering = f.optional(0x01)) {
        if (ordering->content.size() != 1) malformed();
        info.ordering = ordering->content[0] != 0;
    }

    if (const auto nonce = f.optional(0x02)) {
        if (nonce->content.size() > limits.maxNonceBytes) throw Fault{TstInfoFault::NonceTooLong};
        info.nonce = copy(nonce->content);
    }

    if (const auto tsa = f.optional(0xA0)) {
        Fields name = f.enter(*tsa);
        Fields directoryName = name.enter(name.expect(0xA4));
        directoryName.expect(0x30);
        info.hasTsa = true;
    }

    if (const auto extensions = f.optional(0xA1)) info.extension = readFirstExtension(f.enter(*extensions), limits);
}

}  // namespace

TstInfo readTstInfo(ByteView data, const TstInfoLimits& limits) {
    TstInfo info;
    try {
        walk(data, limits, info);
    } catch (const Fault& fault) {
        info.fault = fault.kind;
    } catch (const CmsError&) {
        info.fault = TstInfoFault::Malformed;
    }
    return info;
}

std::uint32_t low32(ByteView integerContent) {
    std::uint32_t n = 0;
    for (std::uint8_t b : integerContent) n = (n << 8) | b;
    return n;
}

ByteView withoutLeadingZeros(ByteView integerContent) {
    std::size_t zeros = 0;
    while (zeros < integerContent.size() && integerContent[zeros] == 0) ++zeros;
    return integerContent.subspan(zeros);
}

}  // namespace orv::cms
