/*
 * Decodes DER bytes held in a ByteView without copying them. Reader walks a range one TLV at a
 * time and hands out views of each element's content and whole encoding. It throws CryptError
 * Malformed through malformed() on any bad tag or length. The free functions turn content octets
 * into values: dotted OID text, a small signed integer, or UTF-8 text from the ASN.1 string types.
 * They share the UTF-8 helpers in the anonymous namespace, and appendUtf8 turns code points that
 * UTF-8 cannot carry into U+FFFD.
 */
#include "Der.h"

#include "platform/crypt/CryptError.h"

namespace orv::crypt::der {

namespace {

// Never returns, so it can end a path that would otherwise need a value.
[[noreturn]] void malformed(const std::string& what) {
    throw CryptError(CryptErrc::Malformed, "malformed DER: " + what);
}

// Picks 1 to 4 bytes by range; e.g. U+00E9 gives 0xC3 0xA9 (0xC0|0x03, 0x80|0x29).
void appendUtf8(std::string& out, std::uint32_t cp) {
    // Values above U+10FFFF and UTF-16 surrogates have no UTF-8 form. This is where unpaired
    // BMPString surrogates and out-of-range UniversalString values become U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the valid UTF-8 sequence starting at i, 0 when invalid.
std::size_t utf8SequenceLength(ByteView s, std::size_t i) {
    // The lead byte fixes the length. 0xC0 and 0xC1 could only start overlong two-byte forms, 0xF5
    // and up would exceed U+10FFFF, and stray continuation bytes fail here too.
    std::uint8_t c = s[i];
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
    else return 0;
    // A sequence cut off by the end of the view counts as invalid rather than being read past the
    // end.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Rejects overlong three- and four-byte forms, code points beyond U+10FFFF and encoded
    // surrogates; e.g. E0 80 80 decodes to 0 and gives 0.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool isValidUtf8(ByteView s) {
    // Stops at the first invalid sequence; an empty view counts as valid.
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Each byte becomes the code point of the same value, so bytes 0x80 and above grow to two UTF-8
// bytes.
std::string latin1(ByteView s) {
    std::string out;
    out.reserve(s.size());
    for (auto c : s) appendUtf8(out, c);
    return out;
}

}  // namespace

// The next identifier octet without consuming it; nullopt at the end.
std::optional<std::uint8_t> Reader::peekTag() const {
    if (rest_.empty()) return std::nullopt;
    return rest_[0];
}

Tlv Reader::read() {
    // Two bytes is the least a TLV takes: an identifier and a short-form length.
    if (rest_.size() < 2) malformed("truncated element");
    Tlv t;
    t.tag = rest_[0];
    // Tag number 31 in the low five bits marks the multi-byte identifier form, which this reader
    // does not parse.
    if ((t.tag & 0x1F) == 0x1F) malformed("high tag numbers are not used here");
    std::size_t pos = 1;
    std::uint8_t first = rest_[pos++];
    std::size_t length = 0;
    // Short form: a first byte below 0x80 is the length itself. Long form: its low seven bits
    // count the big-endian length bytes that follow, e.g. 0x82 0x01 0x00 gives 256.
    if (first < 0x80) {
        length = first;
    } else {
        std::size_t count = first & 0x7F;
        if (count == 0) malformed("indefinite length");
        // At most four length bytes, so the length stays within 32 bits.
        if (count > 4) malformed("length does not fit");
        if (rest_.size() < pos + count) malformed("truncated length");
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | rest_[pos++];
    }
    // Written as a subtraction so a huge length cannot overflow pos + length. The earlier checks
    // keep pos within rest_.size().
    if (length > rest_.size() - pos) malformed("length runs past the data");
    // Both views point into the caller's buffer; rest_ then moves past the element.
    t.content = rest_.subspan(pos, length);
    t.whole = rest_.subspan(0, pos + length);
    rest_ = rest_.subspan(pos + length);
    return t;
}

Tlv Reader::read(std::uint8_t tag, const char* what) {
    auto t = read();
    if (t.tag != tag) malformed(std::string("unexpected tag in ") + what);
    return t;
}

// Consumes nothing when the next tag differs, so callers can try a SEQUENCE's optional fields in
// their fixed order.
std::optional<Tlv> Reader::readOptional(std::uint8_t tag) {
    if (rest_.empty() || rest_[0] != tag) return std::nullopt;
    return read();
}

void Reader::expectEnd(const char* what) const {
    if (!rest_.empty()) malformed(std::string("trailing bytes in ") + what);
}

Tlv readSingle(ByteView bytes, std::uint8_t tag, const char* what) {
    Reader r(bytes);
    auto t = r.read(tag, what);
    r.expectEnd(what);
    return t;
}

// Each arc is base-128, with the high bit set on all but its last octet. E.g. 2A 86 48: 42 gives
// "1.2", then (0x06<<7)|0x48 = 840 gives "1.2.840".
std::string oidText(ByteView c) {
    if (c.empty()) malformed("empty OID");
    if (c.size() > 256) malformed("OID too long");
    std::string out;
    std::uint64_t value = 0;
    bool first = true;
    for (std::size_t i = 0; i < c.size(); ++i) {
        // A 0x80 opening an arc would be a padding octet, which DER does not allow.
        if (value == 0 && c[i] == 0x80) malformed("OID arc with a leading zero");
        // One more 7-bit shift would drop high bits, so arcs beyond 64 bits are refused.
        if (value > (UINT64_MAX >> 7)) malformed("OID arc too large");
        value = (value << 7) | (c[i] & 0x7F);
        if (c[i] & 0x80) {
            if (i + 1 == c.size()) malformed("OID truncated");
            continue;
        }
        if (first) {
            // A first value of 0-39 means arc 0, 40-79 means arc 1, and anything larger means arc
            // 2 with the rest as the second arc; e.g. 0x55 (85) gives 2.5.
            std::uint64_t a = value < 40 ? 0 : (value < 80 ? 1 : 2);
            out = std::to_string(a) + "." + std::to_string(value - 40 * a);
            first = false;
        } else {
            out += '.' + std::to_string(value);
        }
        value = 0;
    }
    return out;
}

// Same padding and termination checks as oidText, without its size cap or 64-bit arc limit.
bool wellFormedOid(ByteView c) {
    if (c.empty() || (c.back() & 0x80)) return false;
    bool arcStart = true;
    for (const std::uint8_t octet : c) {
        if (arcStart && octet == 0x80) return false;
        arcStart = (octet & 0x80) == 0;
    }
    return true;
}

// Big-endian two's complement. v starts all ones when the sign bit is set, then each byte is
// shifted in as unsigned; e.g. FF 7F gives -129.
long smallInteger(ByteView c) {
    if (c.empty()) malformed("empty INTEGER");
    if (c.size() > sizeof(long)) malformed("INTEGER too large");
    long v = (c[0] & 0x80) ? -1 : 0;
    for (auto b : c) v = static_cast<long>((static_cast<unsigned long>(v) << 8) | b);
    return v;
}

std::string utf8OrLatin1(ByteView content) {
    if (isValidUtf8(content)) return std::string(content.begin(), content.end());
    return latin1(content);
}

std::optional<std::string> stringToUtf8(std::uint8_t tag, ByteView c) {
    switch (tag) {
    case Utf8String: {
        // Invalid sequences become U+FFFD, as a UTF-8 to UTF-16 conversion does.
        std::string out;
        // Invalid bytes are replaced one at a time; e.g. E2 82 41 gives two U+FFFD then "A".
        for (std::size_t i = 0; i < c.size();) {
            std::size_t n = utf8SequenceLength(c, i);
            if (n == 0) { appendUtf8(out, 0xFFFD); ++i; continue; }
            out.append(reinterpret_cast<const char*>(c.data() + i), n);
            i += n;
        }
        return out;
    }
    case PrintableString: case Ia5String: case NumericString: case VisibleString:
        return latin1(c);
    case T61String: case 0x15 /* VideotexString */: case 0x19 /* GraphicString */:
    case 0x1B /* GeneralString */:
        // CryptoAPI reads these as UTF-8 when they are valid UTF-8.
        return utf8OrLatin1(c);
    case BmpString: {
        // BMPString holds big-endian UTF-16 units, so an odd length cannot be one.
        if (c.size() % 2) return std::nullopt;
        std::string out;
        for (std::size_t i = 0; i < c.size(); i += 2) {
            std::uint32_t u = (c[i] << 8) | c[i + 1];
            // A high surrogate followed by a low one forms one code point, e.g. D83D DE00 gives
            // U+1F600. A surrogate that is not part of such a pair goes on alone and becomes
            // U+FFFD.
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < c.size()) {
                std::uint32_t lo = (c[i + 2] << 8) | c[i + 3];
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    // Together with the loop's own step, this skips both units.
                    i += 2;
                    continue;
                }
            }
            appendUtf8(out, u);
        }
        return out;
    }
    case UniversalString: {
        // UniversalString holds big-endian 32-bit code points.
        if (c.size() % 4) return std::nullopt;
        std::string out;
        for (std::size_t i = 0; i < c.size(); i += 4)
            appendUtf8(out, (std::uint32_t(c[i]) << 24) | (c[i + 1] << 16) | (c[i + 2] << 8) | c[i + 3]);
        return out;
    }
    default:
        // Non-string tags give nullopt, and callers then keep the value as raw bytes.
        return std::nullopt;
    }
}

}  // namespace orv::crypt::der
