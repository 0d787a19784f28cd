#pragma once
// BSTR, the COM string: UTF-16 text with a 32-bit byte length stored just
// before the first character and a zero character after the last. The
// pointer handed around points at the text, so a BSTR can be read as a
// zero-terminated string, but its length comes from the prefix and it may
// hold zero characters inside.
//
// A null BSTR is a valid empty string everywhere in this runtime.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/ComTypes.h"

namespace orv::com {

// Texts at least this long (in UTF-16 units) convert to nothing: the length
// of 2^30 - 1 characters or more is treated as an empty text, never as a size
// to allocate or copy (the byte count would not fit the conversion routines'
// signed 32-bit sizes on Windows).
inline constexpr UINT kMaxConvertibleBstrLength = (1u << 30) - 1;

// Copies a zero-terminated string; null gives null.
BSTR SysAllocString(const OLECHAR* text);
// Allocates `length` characters, copied from `text` when it is not null
// (zeroed otherwise). Null when the byte length would not fit 32 bits or
// memory runs out.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Allocates `bytes` bytes copied from `data` (zeroed when null); the length
// prefix holds the byte count, which may be odd.
BSTR SysAllocStringByteLen(const char* data, UINT bytes);
// Replaces *target by a copy of `text`; false when memory runs out.
BOOL SysReAllocString(BSTR* target, const OLECHAR* text);
void SysFreeString(BSTR text);
// Length in characters (byte length / 2); 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// UTF-8 <-> BSTR. Invalid UTF-8 sequences and unpaired surrogates become
// U+FFFD. The results are new BSTRs owned by the caller (never null for
// non-failing conversions: an empty text gives an empty BSTR); null only when
// memory runs out or the text is too long to represent. Never throws.
BSTR bstrFromUtf8(std::string_view utf8) noexcept;
// The text of a BSTR (its full prefixed length) as UTF-8; null gives "", and a
// length of kMaxConvertibleBstrLength or more gives "" without reading the text.
std::string utf8FromBstr(const OLECHAR* text);
// Converts a zero-terminated OLECHAR string that is not a BSTR (names passed to
// GetIDsOfNames, literals).
std::string utf8FromOleString(const OLECHAR* text);
std::u16string utf16FromUtf8(std::string_view utf8);
std::string utf8FromUtf16(std::u16string_view utf16);
// The same codec over little-endian bytes, the form signed attributes and
// request descriptions carry UTF-16 text in. An odd last byte is no unit and
// is left out; zero units are kept (a caller that reads up to the first one
// cuts the bytes there).
std::vector<std::uint8_t> utf16leFromUtf8(std::string_view utf8);
std::string utf8FromUtf16le(std::span<const std::uint8_t> bytes);

// Owns one BSTR: frees it when destroyed.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::string_view utf8) : text_(bstrFromUtf8(utf8)) {}
    Bstr(const Bstr& other) : text_(other.text_ ? SysAllocStringLen(other.text_, other.length()) : nullptr) {}
    Bstr(Bstr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
    Bstr& operator=(Bstr other) noexcept {
        std::swap(text_, other.text_);
        return *this;
    }
    ~Bstr() { SysFreeString(text_); }

    // Takes ownership of an existing BSTR.
    static Bstr attach(BSTR text) {
        Bstr b;
        b.text_ = text;
        return b;
    }
    BSTR detach() { return std::exchange(text_, nullptr); }
    BSTR get() const { return text_; }
    // Frees the current text and gives the address for an [out] BSTR parameter.
    BSTR* put() {
        reset();
        return &text_;
    }
    void reset() { SysFreeString(std::exchange(text_, nullptr)); }

    UINT length() const { return SysStringLen(text_); }
    std::string utf8() const { return utf8FromBstr(text_); }

private:
    BSTR text_ = nullptr;
};

}  // namespace orv::com
