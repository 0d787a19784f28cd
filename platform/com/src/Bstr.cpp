/*
 * Implements BSTR allocation and length queries, and conversions among UTF-8, UTF-16 strings,
 * little-endian UTF-16 bytes and BSTRs. Each BSTR is a pointer placed just past a 4-byte
 * byte-count prefix, so SysFreeString, SysStringLen, SysStringByteLen and utf8FromBstr all step
 * back kPrefix bytes from the pointer. Only pointers returned by the allocation functions here may
 * be passed to them. Decoding in either direction does not fail on malformed input: unpaired
 * surrogates and bad UTF-8 sequences each become U+FFFD.
 */
#include "platform/com/Bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace orv::com {

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

// Every BSTR is one malloc block: [byte length][text][two zero bytes].
BSTR allocateBytes(const void* data, std::size_t bytes) {
    // The prefix holds the byte count in 32 bits, so a larger count is refused with null, the same
    // result as a failed malloc.
    if (bytes > std::numeric_limits<std::uint32_t>::max()) return nullptr;
    // The extra sizeof(OLECHAR) bytes hold a zero unit, so the text also works as a
    // zero-terminated string; 3 units take 4 + 6 + 2 = 12 bytes.
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    const auto prefix = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &prefix, kPrefix);
    // With no source data, or with zero bytes, the text area is zero-filled, so
    // SysAllocStringLen(nullptr, 5) gives five zero units.
    if (data && bytes) std::memcpy(block + kPrefix, data, bytes);
    else std::memset(block + kPrefix, 0, bytes);
    std::memset(block + kPrefix + bytes, 0, sizeof(OLECHAR));
    // The caller gets the address of the text, not of the block; freeing must subtract kPrefix
    // again.
    return reinterpret_cast<BSTR>(block + kPrefix);
}

std::uint32_t bytePrefix(const OLECHAR* text) {
    std::uint32_t bytes;
    // The prefix is copied out byte by byte rather than read through a uint32 pointer.
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - kPrefix, kPrefix);
    return bytes;
}

// Counts units up to the first zero unit, so the text must be terminated.
std::size_t oleLength(const OLECHAR* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

constexpr char32_t kReplacement = 0xFFFD;

// Encodes one code point by range: one byte below 0x80, two below 0x800, three below 0x10000, four
// above; U+00E9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf8FromUnits(const OLECHAR* units, std::size_t count) {
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char32_t u = units[i];
        // A high surrogate followed by a low one combine: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

// Decodes one UTF-8 sequence at `i`, advancing `i`; malformed input (bad
// lead byte, truncated or overlong sequence, encoded surrogate, beyond
// U+10FFFF) gives U+FFFD and consumes one byte.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t extra;
    char32_t c;
    char32_t min;
    // Lead bytes 0xC0, 0xC1 and 0xF5-0xFF fall to the else branch, because they can only begin
    // overlong or out-of-range sequences. `extra` is the number of continuation bytes, and `min`
    // is the smallest value that length may encode.
    if (b0 >= 0xC2 && b0 <= 0xDF) { extra = 1; c = b0 & 0x1F; min = 0x80; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { extra = 2; c = b0 & 0x0F; min = 0x800; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { extra = 3; c = b0 & 0x07; min = 0x10000; }
    else { ++i; return kReplacement; }
    for (std::size_t k = 1; k <= extra; ++k) {
        // On a truncated sequence or a bad continuation byte, only the lead byte is consumed, so
        // the following bytes are decoded again on their own.
        if (i + k >= s.size()) { ++i; return kReplacement; }
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) { ++i; return kReplacement; }
        c = (c << 6) | (b & 0x3F);
    }
    // E0 80 80 decodes to 0, below min 0x800, and is refused as overlong; ED A0 80 decodes to
    // 0xD800, an encoded surrogate, and is refused too.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) { ++i; return kReplacement; }
    i += extra + 1;
    return c;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    const std::size_t n = oleLength(text);
    // Keeps n * sizeof(OLECHAR) within the 32-bit prefix before allocating.
    if (n > std::numeric_limits<std::uint32_t>::max() / sizeof(OLECHAR)) return nullptr;
    return allocateBytes(text, n * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // The product is formed in size_t, so a UINT length whose byte count exceeds 32 bits reaches
    // allocateBytes intact and is refused there.
    const std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
    return allocateBytes(text, bytes);
}

BSTR SysAllocStringByteLen(const char* data, UINT bytes) { return allocateBytes(data, bytes); }

BOOL SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target) return 0;
    // The new copy is made before the old string is freed, so on allocation failure *target still
    // holds its old string.
    BSTR copy = SysAllocString(text);
    // A null `text` yields a null copy without failing; *target then becomes null.
    if (text && !copy) return 0;
    SysFreeString(*target);
    *target = copy;
    return 1;
}

void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

// The prefix counts bytes, so halving gives units; a null BSTR has length 0.
UINT SysStringLen(BSTR text) { return text ? bytePrefix(text) / sizeof(OLECHAR) : 0; }

UINT SysStringByteLen(BSTR text) { return text ? bytePrefix(text) : 0; }

std::u16string utf16FromUtf8(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = decodeUtf8(utf8, i);
        // Code points above the BMP are split into a pair: 0x1F600 - 0x10000 = 0xF600 gives high
        // 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string utf8FromUtf16(std::u16string_view utf16) { return utf8FromUnits(utf16.data(), utf16.size()); }

std::vector<std::uint8_t> utf16leFromUtf8(std::string_view utf8) {
    const std::u16string units = utf16FromUtf8(utf8);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

std::string utf8FromUtf16le(std::span<const std::uint8_t> bytes) {
    // An odd trailing byte is dropped, since bytes.size() / 2 rounds down.
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t k = 0; k < units.size(); ++k)
        units[k] = static_cast<char16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
    return utf8FromUtf16(units);
}

BSTR bstrFromUtf8(std::string_view utf8) noexcept {
    try {
        const std::u16string units = utf16FromUtf8(utf8);
        // Over-long results give null, as allocation failure does; the function is noexcept, so
        // callers see only null on either failure.
        if (units.size() >= kMaxConvertibleBstrLength) return nullptr;
        return SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
    } catch (...) {
        return nullptr;  // the UTF-16 copy could not be allocated
    }
}

std::string utf8FromBstr(const OLECHAR* text) {
    if (!text) return {};
    // The length comes from the prefix rather than a scan, so embedded zero units are converted
    // too.
    const UINT length = bytePrefix(text) / sizeof(OLECHAR);
    // Checked before the text is touched: a length this large is refused, not trusted.
    if (length >= kMaxConvertibleBstrLength) return {};
    return utf8FromUnits(text, length);
}

std::string utf8FromOleString(const OLECHAR* text) {
    if (!text) return {};
    // The text is converted only up to its first zero unit.
    return utf8FromUnits(text, oleLength(text));
}

}  // namespace orv::com
