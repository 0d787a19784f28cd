/*
 * Checks the Guid value type: parsing the braced text form at compile time and at run time,
 * printing it back in upper case, and comparing and hashing by value. The parsed constant
 * kAssinador is the reference that every accepted spelling in the table must equal, so the table
 * tests both which texts are accepted and that letter case does not change the value.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/com/Guid.h"

namespace orv::com {
namespace {

// Known at compile time: a bad text here would not build.
constexpr Guid kAssinador = Guid::parse("{D74AA60A-D77B-4482-8850-4768E636AAC7}");
// The first three groups land in data1, data2 and data3 as numbers read from their hex digits, so
// these asserts run the parser inside the compiler.
static_assert(kAssinador.data1 == 0xD74AA60A && kAssinador.data2 == 0xD77B && kAssinador.data3 == 0x4482);
// data4 holds the last eight bytes in text order: byte 0 comes from "88" of the fourth group and
// byte 7 from the final "C7".
static_assert(kAssinador.data4[0] == 0x88 && kAssinador.data4[7] == 0xC7);

struct TextCase {
    const char* text;
    bool valid;
};
// Lets gtest show each case by its quoted text, so a failing case is named by the string that
// broke it.
void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ComGuidText : public ::testing::TestWithParam<TextCase> {};

// Valid texts differ only in letter case, so each one must give exactly the value of kAssinador;
// the invalid ones must give no value at all.
TEST_P(ComGuidText, ParsesOnlyBracedTextInEitherCase) {
    const auto parsed = Guid::fromString(GetParam().text);
    ASSERT_EQ(parsed.has_value(), GetParam().valid);
    if (parsed) {
        EXPECT_EQ(*parsed, kAssinador);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ComCases, ComGuidText,
    ::testing::Values(TextCase{"{D74AA60A-D77B-4482-8850-4768E636AAC7}", true},
                      TextCase{"{d74aa60a-d77b-4482-8850-4768e636aac7}", true},
                      TextCase{"{D74aa60A-d77B-4482-8850-4768E636aaC7}", true},
                      TextCase{"D74AA60A-D77B-4482-8850-4768E636AAC7", false},     // no braces
                      TextCase{"{D74AA60A-D77B-4482-8850-4768E636AAC7", false},    // one brace
                      TextCase{"{D74AA60AD77B-4482-8850-4768E636AAC7-}", false},   // dash moved
                      TextCase{"{D74AA60A-D77B-4482-8850-4768E636AAG7}", false},   // not hex
                      TextCase{"{D74AA60A-D77B-4482-8850-4768E636AAC7} ", false},  // trailing blank
                      TextCase{"{+74AA60A-D77B-4482-8850-4768E636AAC7}", false},   // sign
                      TextCase{"", false}));

TEST(ComGuid, PrintsUpperCaseWithBraces) {
    EXPECT_EQ(Guid::parse("{6a8ad962-44dd-4f00-97eb-e82c8feac5e5}").toString(),
              "{6A8AD962-44DD-4F00-97EB-E82C8FEAC5E5}");
    // A default-built Guid prints as all-zero groups, still with braces and dashes.
    EXPECT_EQ(Guid{}.toString(), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_TRUE(Guid{}.isNull());
}

TEST(ComGuid, ComparesAndHashesByValue) {
    const Guid a = Guid::parse("{00000000-0000-0000-C000-000000000046}");
    const Guid b = Guid::parse("{00020400-0000-0000-C000-000000000046}");
    EXPECT_EQ(a, Guid::parse("{00000000-0000-0000-c000-000000000046}"));
    EXPECT_NE(a, b);
    // The order is by value: a's data1 is zero and b's data1 is nonzero, so a sorts first.
    EXPECT_LT(a, b);
    // Inserting a twice leaves two elements, which needs a std::hash<Guid> that agrees with
    // operator==.
    std::unordered_set<Guid> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace orv::com
