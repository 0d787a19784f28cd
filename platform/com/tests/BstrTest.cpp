/*
 * Tests the BSTR layer: UTF-8 and UTF-16 round trips, including the little-endian byte form and
 * embedded NULs, and replacement of malformed input with U+FFFD. They also cover null handling, a
 * refusal to read a BSTR whose length prefix is implausibly large, allocation helpers and the
 * copy, move, attach and detach rules of the Bstr owner. Parameterised cases print only their
 * label, so test names stay readable.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/com/Bstr.h"

namespace orv::com {
namespace {

struct RoundTrip {
    const char* label;
    std::string utf8;
    std::u16string utf16;
};
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.label; }

class ComBstrRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ComBstrRoundTrip, ConvertsBothWays) {
    const RoundTrip& c = GetParam();
    Bstr b(c.utf8);
    ASSERT_NE(b.get(), nullptr);
    EXPECT_EQ(b.length(), c.utf16.size());
    // The byte length is two per UTF-16 unit, so the astral case of one surrogate pair reports 2
    // units and 4 bytes.
    EXPECT_EQ(SysStringByteLen(b.get()), c.utf16.size() * 2);
    EXPECT_EQ(std::u16string(b.get(), b.length()), c.utf16);
    EXPECT_EQ(b.get()[b.length()], u'\0');  // terminated after the text
    EXPECT_EQ(b.utf8(), c.utf8);

    // The little-endian byte form: two bytes per unit, low byte first.
    std::vector<std::uint8_t> le;
    for (char16_t u : c.utf16) {
        le.push_back(static_cast<std::uint8_t>(u & 0xFF));
        le.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    EXPECT_EQ(utf16leFromUtf8(c.utf8), le);
    EXPECT_EQ(utf8FromUtf16le(le), c.utf8);
    // A trailing odd byte cannot form a unit and is dropped, so the decoded text is unchanged.
    le.push_back(0x41);  // an odd last byte is no unit
    EXPECT_EQ(utf8FromUtf16le(le), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    ComTexts, ComBstrRoundTrip,
    ::testing::Values(RoundTrip{"empty", "", u""}, RoundTrip{"ascii", "Assinador Class", u"Assinador Class"},
                      RoundTrip{"portuguese", "Certifica\xC3\xA7\xC3\xA3o", u"Certifica\u00E7\u00E3o"},
                      RoundTrip{"cjk", "\xE8\xAF\x81\xE4\xB9\xA6", u"\u8BC1\u4E66"},
                      RoundTrip{"astral", "\xF0\x9F\x94\x8F", u"\xD83D\xDD0F"},
                      RoundTrip{"embedded_nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.label); });

struct BadUtf8 {
    const char* label;
    std::string utf8;
    std::u16string expected;
};
void PrintTo(const BadUtf8& c, std::ostream* os) { *os << c.label; }

class ComBstrBadUtf8 : public ::testing::TestWithParam<BadUtf8> {};

TEST_P(ComBstrBadUtf8, BecomesReplacementCharacters) {
    EXPECT_EQ(utf16FromUtf8(GetParam().utf8), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ComCases, ComBstrBadUtf8,
    ::testing::Values(BadUtf8{"lone_continuation", "a\x80z", u"a\uFFFDz"},
                      BadUtf8{"truncated", "a\xC3", u"a\uFFFD"},
                      BadUtf8{"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      BadUtf8{"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      BadUtf8{"beyond_unicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      BadUtf8{"latin1_byte", "caf\xE9", u"caf\uFFFD"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ComBstr, UnpairedSurrogateBecomesReplacement) {
    const char16_t units[] = {u'x', 0xD800, u'y', 0xDC00};
    // Each lone surrogate, high or low, is replaced by U+FFFD, which takes three bytes in UTF-8.
    EXPECT_EQ(utf8FromUtf16(std::u16string_view(units, 4)), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

TEST(ComBstr, NullIsEmpty) {
    EXPECT_EQ(utf8FromBstr(nullptr), "");
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);  // allowed, does nothing
    EXPECT_EQ(Bstr().utf8(), "");
}

// A hand-made BSTR whose prefix claims `units` characters but which holds
// only a few: the conversion must refuse the length before reading any text
// (AddressSanitizer would catch a read past the block).
std::vector<unsigned char> fakeBstr(std::uint32_t units) {
    // Four prefix bytes, then 'o', 0, 'k', 0 as UTF-16LE, then a two-byte terminator. The prefix
    // holds units * 2; for example 2 units gives 4 bytes, exactly covering "ok".
    std::vector<unsigned char> block(4 + 6, 0);
    const std::uint32_t bytes = units * 2;
    std::memcpy(block.data(), &bytes, 4);
    block[4] = 'o';
    block[6] = 'k';
    return block;
}

TEST(ComBstr, HugeLengthConvertsToNothing) {
    struct Case {
        std::uint32_t units;
        std::string expected;
    };
    // The three huge counts must give empty text without reading past the ten-byte block; the
    // count of 2 shows that the same block reads normally when its prefix is honest.
    for (const Case& c : {Case{(1u << 30) - 1, ""}, Case{(1u << 30), ""}, Case{0x7FFFFFFFu, ""}, Case{2, "ok"}}) {
        auto block = fakeBstr(c.units);
        auto* text = reinterpret_cast<OLECHAR*>(block.data() + 4);
        EXPECT_EQ(utf8FromBstr(text), c.expected) << c.units;
    }
}

TEST(ComBstr, AllocationKeepsLengthPrefixAndZeroes) {
    BSTR b = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(std::u16string(b, 3), std::u16string(3, u'\0'));
    SysFreeString(b);

    // A byte length of 3 gives a character length of 1, since only whole two-byte units count.
    BSTR odd = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(odd), 3u);
    EXPECT_EQ(SysStringLen(odd), 1u);
    SysFreeString(odd);

    BSTR s = SysAllocString(u"first");
    ASSERT_TRUE(SysReAllocString(&s, u"second"));
    EXPECT_EQ(utf8FromBstr(s), "second");
    SysFreeString(s);
}

TEST(ComBstr, OwnerCopiesMovesAndReleases) {
    Bstr a("valor");
    Bstr copy = a;
    // Copying allocates a separate string, while moving leaves the source holding null.
    EXPECT_NE(copy.get(), a.get());
    EXPECT_EQ(copy.utf8(), "valor");
    Bstr moved = std::move(a);
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(moved.utf8(), "valor");
    BSTR raw = moved.detach();
    Bstr owner = Bstr::attach(raw);
    EXPECT_EQ(owner.get(), raw);
    *owner.put() = bstrFromUtf8("novo");
    EXPECT_EQ(owner.utf8(), "novo");
}

}  // namespace
}  // namespace orv::com
