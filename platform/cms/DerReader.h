#pragma once
// A bounds-checked walker over BER/DER TLV elements.
//
// Every length is checked against the bytes actually held before anything is
// read; a length that does not fit 64 bits, a primitive element with an
// indefinite length, an unterminated indefinite length and nesting deeper
// than kMaxDepth are refused with CmsError(Malformed). BER forms that CMS
// producers emit (indefinite lengths, constructed OCTET STRINGs, long-form
// lengths that are not minimal) are accepted. Nothing is copied: the views
// point into the buffer given to the reader, which must outlive them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cms/Bytes.h"

namespace orv::cms {

// One element as found in the input.
struct Tlv {
    std::uint8_t identifier = 0;     // first identifier octet: class, constructed bit, low tag number (0x1F = high form)
    std::uint32_t tagNumber = 0;     // the tag number, also in the high-tag-number form
    bool constructed = false;
    bool indefinite = false;         // the length octet was 0x80; `element` then ends with 00 00
    std::size_t identifierLength = 1;
    ByteView element;                // identifier, length, content and end-of-contents octets, as held
    ByteView content;                // content octets only

    // True for the single-octet tag `tag` (any tag number below 31), e.g. 0x30, 0xA0, 0x04.
    bool is(std::uint8_t tag) const { return tagNumber < 31 && identifier == tag; }
};

class DerReader {
public:
    // Deep enough for any CMS message and the certificates inside it, shallow
    // enough that recursion over hostile input cannot exhaust the stack.
    static constexpr unsigned kMaxDepth = 48;

    explicit DerReader(ByteView data, unsigned depth = 0) : data_(data), depth_(depth) {}

    bool atEnd() const { return pos_ >= data_.size(); }
    std::size_t offset() const { return pos_; }
    unsigned depth() const { return depth_; }

    // The next element without consuming it. Throws CmsError(Malformed) at the
    // end of the data or on a malformed element.
    Tlv peek() const;
    // The next element, consumed.
    Tlv next();
    // The next element, which must carry `tag`; `what` names it in the error.
    Tlv expect(std::uint8_t tag, const char* what);
    // The next element when it carries `tag` (consumed), else nothing (not consumed).
    std::optional<Tlv> nextIf(std::uint8_t tag);
    // Throws CmsError(Malformed) unless every byte has been consumed.
    void expectEnd(const char* what) const;

    // A reader over the content of a constructed element, one level deeper.
    DerReader enter(const Tlv& constructedElement) const;

    // Reads exactly one element that must fill `data` entirely.
    static Tlv single(ByteView data, const char* what, unsigned depth = 0);

    // --- value readers -------------------------------------------------------
    // OBJECT IDENTIFIER content octets as dotted text ("1.2.840.113549.1.7.2").
    static std::string oidText(ByteView content);
    // An INTEGER (tag 0x02) that fits 32 bits, such as a version number.
    static std::int64_t smallInteger(const Tlv& integer);
    // The octets of an OCTET STRING, primitive or constructed (BER), appended
    // to `segments` in order. With `anyOuterTag` the outer element may carry
    // an implicit tag (e.g. [0] for a subject key identifier); the nested
    // segments of a constructed form must be OCTET STRINGs.
    static void octetStringSegments(const Tlv& element, std::vector<ByteView>& segments,
                                    unsigned depth, bool anyOuterTag = false);
    // The same, concatenated.
    static Bytes octetString(const Tlv& element, unsigned depth, bool anyOuterTag = false);
    // UTCTime (0x17) or GeneralizedTime (0x18) as seconds since 1970 UTC;
    // fractions of a second are dropped, a "+hhmm"/"-hhmm" offset applied.
    // nullopt when the text is not a time or names no zone.
    static std::optional<std::chrono::sys_seconds> time(const Tlv& element);
    // The element re-encoded with definite, minimal lengths throughout
    // (identifiers and primitive contents kept; nothing reordered; the inside
    // of a definite-length element that does not walk kept as held). For
    // signed attributes that arrived with indefinite lengths: the signature
    // covers their DER form. Throws CmsError(Malformed) only when `element`
    // itself is not one well-formed element.
    static Bytes toDefiniteLength(ByteView element, unsigned depth = 0);
    // True when no element inside `element` uses an indefinite length.
    static bool isDefiniteThroughout(const Tlv& element, unsigned depth = 0);

private:
    ByteView data_;
    std::size_t pos_ = 0;
    unsigned depth_ = 0;
};

}  // namespace orv::cms
