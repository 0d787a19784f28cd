/*
 * Converts between text and whole numbers or booleans for settings values. One private parser,
 * parseInt, reads a signed 32-bit whole number and yields none on any bad input; strToInt,
 * strToIntDef and strToBool each turn that none into an exception or a fallback. Case-blind
 * matching covers ASCII letters only, and trim treats every byte up to the blank as space.
 */
#include "platform/ini/Conversions.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace orv::ini {

namespace {

// Leading blanks and tabs are skipped only before the sign. A blank anywhere after it, trailing
// ones included, fails the digit loop, so "12 " gives none.
std::optional<int> parseInt(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    unsigned base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Reached when nothing is left after a sign or prefix, so "", "-" and "$" all give none.
    if (i >= s.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        value = value * base + digit;
        // Hexadecimal may spell the bit pattern of a negative number ($FFFFFFFF is -1).
        const std::int64_t limit = base == 16 ? 0xFFFFFFFFll : std::int64_t{std::numeric_limits<int>::max()} + 1;
        // Checking after every digit keeps value at most 0xFFFFFFFF before the next multiply, so
        // the 64-bit value never overflows, however long the text is. The decimal limit is INT_MAX
        // + 1 so that -2147483648 passes here; the unsigned case is refused below.
        if (value > limit) return std::nullopt;
    }
    if (base == 16) {
        // Values above INT_MAX are read as a 32-bit two's complement pattern: $FFFFFFFF is
        // 4294967295, and minus 2^32 gives -1. The sign is applied afterwards, so "-$FF" gives
        // -255.
        std::int64_t v = value > std::numeric_limits<int>::max() ? value - 0x100000000ll : value;
        return static_cast<int>(negative ? -v : v);
    }
    // value is at most 2147483648 here, so its negation always fits in int.
    if (negative) return static_cast<int>(-value);
    if (value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

int strToInt(std::string_view text) {
    if (auto v = parseInt(text)) return *v;
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

int strToIntDef(std::string_view text, int fallback) noexcept {
    auto v = parseInt(text);
    return v ? *v : fallback;
}

std::string intToStr(long long value) { return std::to_string(value); }

// The words are matched whole and untrimmed, so " true" raises, while a number with leading blanks
// still reads through parseInt.
bool strToBool(std::string_view text) {
    if (equalsNoCase(text, "true")) return true;
    if (equalsNoCase(text, "false")) return false;
    if (auto v = parseInt(text)) return *v != 0;
    throw ConvertError("'" + std::string(text) + "' is not a valid boolean value");
}

std::string boolToStr(bool value) { return value ? "-1" : "0"; }

// The cast to unsigned char keeps bytes of 0x80 and above, such as those of UTF-8 letters, from
// counting as blanks.
std::string trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return std::string(text.substr(b, e - b));
}

}  // namespace orv::ini
