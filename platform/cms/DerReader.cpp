/*
 * Reads BER and DER type-length-value elements from a borrowed span without copying. parseAt
 * decodes one element, recursing through scanIndefinite to find the end of indefinite-length ones.
 * DerReader keeps a position and a nesting depth: peek decodes without moving, next, expect and
 * nextIf step past the element, and enter opens a child reader one level deeper. Static helpers
 * decode object identifiers, small integers, octet strings and times, and re-encode elements with
 * definite lengths. Structural errors throw CmsError(Malformed); time reports an unusable value as
 * nullopt instead.
 */
#include "platform/cms/DerReader.h"

#include <algorithm>

#include "platform/cms/CmsError.h"
#include "platform/cms/DerWriter.h"

namespace orv::cms {

namespace {

[[noreturn]] void malformed(const std::string& what) { throw CmsError(CmsErrc::Malformed, what); }

// Declared first because parseAt and scanIndefinite call each other.
Tlv parseAt(ByteView data, std::size_t pos, unsigned depth);

// Length of the content of an indefinite-length element whose content starts
// at `pos`: the elements up to the end-of-contents octets, which are not counted.
std::size_t scanIndefinite(ByteView data, std::size_t pos, unsigned depth) {
    // Parses each inner element in turn until two zero octets appear where an element would start.
    // For example, content 04 01 AA 00 00 gives 3: the end-of-contents octets are not counted.
    const std::size_t start = pos;
    for (;;) {
        if (pos >= data.size()) malformed("indefinite length without end-of-contents octets");
        if (data.size() - pos >= 2 && data[pos] == 0 && data[pos + 1] == 0) return pos - start;
        const Tlv inner = parseAt(data, pos, depth);
        pos += inner.element.size();
    }
}

Tlv parseAt(ByteView data, std::size_t pos, unsigned depth) {
    // Every level of nesting passes depth + 1, both inside indefinite lengths and through enter,
    // so deep input stops with an exception before the stack grows without bound.
    if (depth > DerReader::kMaxDepth) malformed("elements nested too deeply");
    const std::size_t n = data.size();
    std::size_t p = pos;
    if (p >= n) malformed("element expected, data ended");
    Tlv t;
    // Bit 0x20 marks a constructed element and the low five bits hold the tag number. 0x1F
    // introduces base-128 groups, the last group having its high bit clear.
    t.identifier = data[p++];
    t.constructed = (t.identifier & 0x20) != 0;
    t.tagNumber = t.identifier & 0x1F;
    if (t.tagNumber == 0x1F) {
        std::uint32_t number = 0;
        // The count == 4 test runs before a fifth group is added, so at most four groups (28 bits)
        // are accepted. For example, 1F 81 00 gives tag 128.
        for (int count = 0;; ++count) {
            if (p >= n) malformed("tag number truncated");
            const std::uint8_t b = data[p++];
            if (count == 0 && b == 0x80) malformed("tag number with a leading zero group");
            if (count == 4) malformed("tag number too large");
            number = (number << 7) | (b & 0x7F);
            if (!(b & 0x80)) break;
        }
        t.tagNumber = number;
    }
    // A zero identifier is end-of-contents, valid only where scanIndefinite looks for it, so
    // finding it as an element is an error.
    if (t.identifier == 0) malformed("unexpected end-of-contents octets");
    t.identifierLength = p - pos;

    // The first length octet is one of three forms: below 0x80 it is the length itself, 0x80 means
    // indefinite, and otherwise its low bits count the length octets that follow.
    if (p >= n) malformed("length octets missing");
    const std::uint8_t first = data[p++];
    std::uint64_t length = 0;
    if (first < 0x80) {
        length = first;
    } else if (first == 0x80) {
        if (!t.constructed) malformed("indefinite length on a primitive element");
        t.indefinite = true;
    } else {
        // For example, 82 01 00 gives count 2 and length 256.
        const unsigned count = first & 0x7F;
        if (count == 0x7F) malformed("reserved length octet");
        // More than eight length octets cannot describe data we hold.
        if (count > 8) malformed("length does not fit");
        if (n - p < count) malformed("length octets truncated");
        for (unsigned i = 0; i < count; ++i) length = (length << 8) | data[p++];
    }
    const std::size_t header = p - pos;
    if (t.indefinite) {
        // The content excludes the two end-of-contents octets, and the element includes them:
        // header + content + 2.
        const std::size_t contentLength = scanIndefinite(data, p, depth + 1);
        t.content = data.subspan(p, contentLength);
        t.element = data.subspan(pos, header + contentLength + 2);
    } else {
        // Compared in 64 bits against what is held: never wrapped.
        if (length > static_cast<std::uint64_t>(n - p)) malformed("length exceeds the data held");
        t.content = data.subspan(p, static_cast<std::size_t>(length));
        t.element = data.subspan(pos, header + static_cast<std::size_t>(length));
    }
    return t;
}

}  // namespace

// Decodes at the current position without moving, so a caller can inspect the tag before deciding.
Tlv DerReader::peek() const { return parseAt(data_, pos_, depth_); }

Tlv DerReader::next() {
    Tlv t = peek();
    pos_ += t.element.size();
    return t;
}

// A missing element and an element whose tag does not match give different messages naming `what`.
Tlv DerReader::expect(std::uint8_t tag, const char* what) {
    if (atEnd()) malformed(std::string(what) + " missing");
    Tlv t = peek();
    if (!t.is(tag)) malformed(std::string(what) + ": unexpected tag");
    pos_ += t.element.size();
    return t;
}

// Returns nothing when the reader is at its end or the next tag differs. A malformed next element
// still throws from peek.
std::optional<Tlv> DerReader::nextIf(std::uint8_t tag) {
    if (atEnd()) return std::nullopt;
    Tlv t = peek();
    if (!t.is(tag)) return std::nullopt;
    pos_ += t.element.size();
    return t;
}

void DerReader::expectEnd(const char* what) const {
    if (!atEnd()) malformed(std::string("unexpected data after ") + what);
}

// The child reader covers only this element's content, one level deeper, so expectEnd in it checks
// the inside of this element.
DerReader DerReader::enter(const Tlv& element) const {
    if (!element.constructed) malformed("constructed element expected");
    return DerReader(element.content, depth_ + 1);
}

// The data must hold exactly one element; an empty span or trailing bytes throw.
Tlv DerReader::single(ByteView data, const char* what, unsigned depth) {
    DerReader r(data, depth);
    if (r.atEnd()) malformed(std::string(what) + " is empty");
    Tlv t = r.next();
    r.expectEnd(what);
    return t;
}

// Arcs are base-128 groups. The first decoded value holds two arcs: below 40 the top arc is 0,
// below 80 it is 1, otherwise 2 with the rest subtracted. For example, 42 gives "1.2". The
// overflow test runs before each shift, and a final octet with the high bit set means the last arc
// was cut off.
std::string DerReader::oidText(ByteView content) {
    if (content.empty()) malformed("empty object identifier");
    if (content.back() & 0x80) malformed("object identifier truncated");
    std::string text;
    std::uint64_t value = 0;
    bool firstArc = true;
    bool groupStart = true;
    for (std::uint8_t b : content) {
        if (groupStart && b == 0x80) malformed("object identifier arc with a leading zero group");
        if (value > (UINT64_MAX >> 7)) malformed("object identifier arc too large");
        value = (value << 7) | (b & 0x7F);
        groupStart = !(b & 0x80);
        if (b & 0x80) continue;
        if (firstArc) {
            const std::uint64_t top = value < 40 ? 0 : value < 80 ? 1 : 2;
            text = std::to_string(top) + "." + std::to_string(value - top * 40);
            firstArc = false;
        } else {
            text += '.' + std::to_string(value);
        }
        value = 0;
    }
    return text;
}

// One to four content octets, sign-extended from the first. For example, FF 7F starts raw at
// 0xFFFFFFFF and ends as 0xFFFFFF7F, which is -129. Five octets are refused even when the value
// would fit.
std::int64_t DerReader::smallInteger(const Tlv& t) {
    if (!t.is(0x02)) malformed("INTEGER expected");
    if (t.content.empty() || t.content.size() > 4) malformed("integer out of range");
    // Two's complement of up to 32 bits, sign taken from the first octet.
    std::uint32_t raw = (t.content[0] & 0x80) ? 0xFFFFFFFFu : 0u;
    for (std::uint8_t b : t.content) raw = (raw << 8) | b;
    return static_cast<std::int32_t>(raw);
}

// Flattens a possibly nested constructed OCTET STRING into its primitive pieces in order.
// anyOuterTag accepts a different tag on the outermost element only; every inner part must be tag
// 0x04 or 0x24.
void DerReader::octetStringSegments(const Tlv& t, std::vector<ByteView>& segments, unsigned depth,
                                    bool anyOuterTag) {
    if (depth > kMaxDepth) malformed("OCTET STRING nested too deeply");
    if (!anyOuterTag && !t.is(0x04) && !t.is(0x24)) malformed("OCTET STRING expected");
    if (!t.constructed) {
        segments.push_back(t.content);
        return;
    }
    DerReader r(t.content, depth + 1);
    while (!r.atEnd()) {
        const Tlv part = r.next();
        if (!part.is(0x04) && !part.is(0x24)) malformed("constructed OCTET STRING holds another type");
        octetStringSegments(part, segments, depth + 1, false);
    }
}

// Copies the flattened segments into one block, so segments of a BER string come back joined.
Bytes DerReader::octetString(const Tlv& t, unsigned depth, bool anyOuterTag) {
    std::vector<ByteView> segments;
    octetStringSegments(t, segments, depth, anyOuterTag);
    Bytes out;
    for (ByteView s : segments) out.insert(out.end(), s.begin(), s.end());
    return out;
}

namespace {

// Returns false when fewer than count bytes remain or any byte is not an ASCII digit; out is then
// left unchanged.
bool digits(ByteView s, std::size_t at, std::size_t count, int& out) {
    if (at + count > s.size()) return false;
    int v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t c = s[at + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

}  // namespace

// UTCTime (0x17) has a two-digit year and GeneralizedTime (0x18) a four-digit year. Both continue
// with MMDDHHMM, optional seconds and a zone that must be Z or ±hhmm. Anything else, including a
// constructed element, gives nullopt.
std::optional<std::chrono::sys_seconds> DerReader::time(const Tlv& t) {
    using namespace std::chrono;
    if (t.constructed) return std::nullopt;
    const ByteView s = t.content;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::size_t p = 0;
    if (t.is(0x17)) {
        int yy = 0;
        if (!digits(s, 0, 2, yy)) return std::nullopt;
        year = yy < 50 ? 2000 + yy : 1900 + yy;  // RFC 5280: UTCTime years 1950-2049
        p = 2;
    } else if (t.is(0x18)) {
        if (!digits(s, 0, 4, year)) return std::nullopt;
        p = 4;
    } else {
        return std::nullopt;
    }
    if (!digits(s, p, 2, month) || !digits(s, p + 2, 2, day) || !digits(s, p + 4, 2, hour) ||
        !digits(s, p + 6, 2, minute))
        return std::nullopt;
    p += 8;
    if (p < s.size() && s[p] >= '0' && s[p] <= '9') {
        if (!digits(s, p, 2, second)) return std::nullopt;
        p += 2;
    }
    // Only GeneralizedTime may carry a fraction, and its digits are skipped, so the result is
    // truncated to whole seconds.
    if (t.is(0x18) && p < s.size() && (s[p] == '.' || s[p] == ',')) {
        ++p;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
    }
    int offsetMinutes = 0;
    if (p < s.size() && s[p] == 'Z') {
        ++p;
    } else if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        int oh = 0, om = 0;
        if (!digits(s, p + 1, 2, oh) || !digits(s, p + 3, 2, om) || oh > 23 || om > 59) return std::nullopt;
        offsetMinutes = (s[p] == '+' ? 1 : -1) * (oh * 60 + om);
        p += 5;
    } else {
        // No zone: a local time of an unknown place, which must not be
        // taken for UTC.
        return std::nullopt;
    }
    // Any byte left after the zone makes the whole value unreadable.
    if (p != s.size()) return std::nullopt;
    // Day ranges are checked by ymd.ok() below, which also catches days that do not exist in that
    // month. A second of 60 is accepted and rolls into the next minute.
    if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    const year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                             std::chrono::day(static_cast<unsigned>(day))};
    if (!ymd.ok()) return std::nullopt;
    // The offset is subtracted to reach UTC. For example, 12:00 with +0130 gives 10:30 UTC.
    return sys_days(ymd) + hours(hour) + minutes(minute) + seconds(second) - minutes(offsetMinutes);
}

// True only when no element at any level uses the indefinite form. Primitive elements end the
// recursion.
bool DerReader::isDefiniteThroughout(const Tlv& t, unsigned depth) {
    if (t.indefinite) return false;
    if (!t.constructed) return true;
    DerReader r(t.content, depth + 1);
    while (!r.atEnd()) {
        if (!isDefiniteThroughout(r.next(), depth + 1)) return false;
    }
    return true;
}

// Re-encodes an element and everything inside it with definite lengths, keeping each identifier as
// held. For example, 30 80 02 01 05 00 00 becomes 30 03 02 01 05. The result is re-encoded by
// der::appendLength, even where the input was already definite.
Bytes DerReader::toDefiniteLength(ByteView element, unsigned depth) {
    const Tlv t = single(element, "element", depth);
    Bytes content;
    if (t.constructed) {
        try {
            DerReader r(t.content, depth + 1);
            while (!r.atEnd()) {
                const Bytes inner = toDefiniteLength(r.next().element, depth + 1);
                content.insert(content.end(), inner.begin(), inner.end());
            }
        } catch (const CmsError&) {
            // The inside of a definite-length element that does not walk is
            // kept as held; an indefinite one always walks (it was scanned).
            if (t.indefinite) throw;
            content.assign(t.content.begin(), t.content.end());
        }
    } else {
        content.assign(t.content.begin(), t.content.end());
    }
    // The identifier octets are copied from the input, so tag class, form and any high tag number
    // survive unchanged.
    Bytes out(t.element.begin(), t.element.begin() + static_cast<std::ptrdiff_t>(t.identifierLength));
    der::appendLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

}  // namespace orv::cms
