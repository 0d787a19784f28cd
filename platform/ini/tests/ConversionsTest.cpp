/*
 * Checks the conversions against a table of texts, running each through both strToInt and
 * strToIntDef, and then checks the error message, the boolean forms and trim.
 */
#include "platform/ini/Conversions.h"

#include <gtest/gtest.h>

#include <optional>

namespace orv::ini {
namespace {

struct IntCase {
    const char* text;
    std::optional<int> expected;  // none: raises
};

class StrToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTest, ConvertsOrRaises) {
    const IntCase& c = GetParam();
    if (c.expected) {
        EXPECT_EQ(strToInt(c.text), *c.expected);
        // No case in the table expects 77, so a fallback taken by mistake shows up as a failure.
        EXPECT_EQ(strToIntDef(c.text, 77), *c.expected);
    } else {
        EXPECT_THROW(strToInt(c.text), ConvertError);
        EXPECT_EQ(strToIntDef(c.text, 77), 77);
    }
}

// -2147483647 - 1 spells INT_MIN because the literal 2147483648 does not fit in an int. "12 "
// fails because trailing blanks are refused, and the twenty-digit text fails at the per-digit
// limit without overflowing.
INSTANTIATE_TEST_SUITE_P(Table, StrToIntTest,
                         ::testing::Values(IntCase{"0", 0}, IntCase{"318", 318}, IntCase{"-1", -1},
                                           IntCase{"+15", 15}, IntCase{"  8080", 8080},
                                           IntCase{"$FF", 255}, IntCase{"0x10", 16},
                                           IntCase{"$FFFFFFFF", -1}, IntCase{"2147483647", 2147483647},
                                           IntCase{"-2147483648", -2147483647 - 1},
                                           IntCase{"2147483648", std::nullopt}, IntCase{"", std::nullopt},
                                           IntCase{" ", std::nullopt}, IntCase{"x", std::nullopt},
                                           IntCase{"12 ", std::nullopt}, IntCase{"1.5", std::nullopt},
                                           IntCase{"-", std::nullopt}, IntCase{"$", std::nullopt},
                                           IntCase{"99999999999999999999", std::nullopt}));

TEST(Conversions, ConvertErrorQuotesTheText) {
    try {
        strToInt("x");
        FAIL();
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
    }
}

TEST(Conversions, BooleansReadTheRunTimeFormsAndWriteMinusOneAndZero) {
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"-1", true}, {"0", false}, {"1", true}, {"2", true}, {"True", true}, {"false", false}, {"TRUE", true}};
    // Any non-zero number reads as true, as "2" shows, and the words match in any case.
    for (const auto& c : cases) EXPECT_EQ(strToBool(c.text), c.value) << c.text;
    // The empty text is neither a word nor a number, so it raises.
    EXPECT_THROW(strToBool(""), ConvertError);
    EXPECT_THROW(strToBool("yes"), ConvertError);
    EXPECT_EQ(boolToStr(true), "-1");
    EXPECT_EQ(boolToStr(false), "0");
    EXPECT_EQ(intToStr(-318), "-318");
}

TEST(Conversions, TrimRemovesBlanksAndControlsAtBothEnds) {
    // The trailing \r is a control byte below the blank, so it is trimmed as well.
    EXPECT_EQ(trim(" \t a b \r"), "a b");
    EXPECT_EQ(trim("   "), "");
}

}  // namespace
}  // namespace orv::ini
