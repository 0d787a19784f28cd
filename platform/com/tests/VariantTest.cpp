/*
 * Tests the library's VARIANT conversion and copy functions. A parameterised table converts
 * integers, empty, text and null values to VT_I4 and checks both the HRESULT and the destination.
 * Separate tests cover reading through a by-reference VARIANT, converting in place, and copying a
 * string value. Helpers build each VARIANT by hand, and every test clears what it made.
 */
#include <gtest/gtest.h>

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

namespace orv::com {
namespace {

// Sets the type tag and lVal directly, without going through any conversion.
VARIANT fromInt(VARTYPE vt, LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = vt;
    x.lVal = v;
    return x;
}

// A null text gives a VT_BSTR holding a null bstrVal, which the null_bstr case needs.
VARIANT fromText(const char* text) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BSTR;
    x.bstrVal = text ? bstrFromUtf8(text) : nullptr;
    return x;
}

// make is a function, not a stored VARIANT, so that each run builds its own BSTR; the test clears
// the source after converting it.
struct ToIntCase {
    const char* label;
    VARIANT (*make)();
    HRESULT hr;
    LONG value;
};
void PrintTo(const ToIntCase& c, std::ostream* os) { *os << c.label; }

class ComVariantToInt : public ::testing::TestWithParam<ToIntCase> {};

TEST_P(ComVariantToInt, Converts) {
    const ToIntCase& c = GetParam();
    VARIANT src = c.make();
    VARIANT dst;
    VariantInit(&dst);
    // Flags 0, converting to a 32-bit integer.
    EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), c.hr);
    if (SUCCEEDED(c.hr)) {
        EXPECT_EQ(dst.vt, VT_I4);
        EXPECT_EQ(dst.lVal, c.value);
    } else {
        EXPECT_EQ(dst.vt, VT_EMPTY);  // untouched on failure
    }
    VariantClear(&src);
    VariantClear(&dst);
}

// " 123 " shows that surrounding spaces are accepted. "-2147483648" is INT32_MIN and fits, while
// "2147483648" is one past INT32_MAX and overflows.
INSTANTIATE_TEST_SUITE_P(
    ComCases, ComVariantToInt,
    ::testing::Values(
        ToIntCase{"i4", [] { return fromInt(VT_I4, -7); }, S_OK, -7},
        ToIntCase{"int", [] { return fromInt(VT_INT, 42); }, S_OK, 42},
        ToIntCase{"empty", [] { VARIANT v; VariantInit(&v); return v; }, S_OK, 0},
        ToIntCase{"text", [] { return fromText(" 123 "); }, S_OK, 123},
        ToIntCase{"negative_text", [] { return fromText("-2147483648"); }, S_OK, INT32_MIN},
        ToIntCase{"overflow_text", [] { return fromText("2147483648"); }, DISP_E_OVERFLOW, 0},
        ToIntCase{"word", [] { return fromText("abc"); }, DISP_E_TYPEMISMATCH, 0},
        ToIntCase{"null_bstr", [] { return fromText(nullptr); }, DISP_E_TYPEMISMATCH, 0},
        ToIntCase{"null", [] { VARIANT v; VariantInit(&v); v.vt = VT_NULL; return v; }, DISP_E_TYPEMISMATCH, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// The source is VT_BYREF | VT_I4 pointing at n. Conversion reads through the pointer to give "9",
// and clearing the reference must leave n alone.
TEST(ComVariant, ReadsThroughByReference) {
    LONG n = 9;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &n;
    VARIANT text;
    VariantInit(&text);
    ASSERT_EQ(VariantChangeType(&text, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(utf8FromBstr(text.bstrVal), "9");
    VariantClear(&text);
    VariantClear(&ref);  // owns nothing
    EXPECT_EQ(n, 9);
}

// Source and destination are the same VARIANT, and VariantCopy must allocate a second string
// rather than share the first.
TEST(ComVariant, ConvertsInPlaceAndCopiesStrings) {
    VARIANT v = fromText("15");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);  // the string is freed
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 15);

    VARIANT a = fromText("texto"), b;
    VariantInit(&b);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(utf8FromBstr(b.bstrVal), "texto");
    VariantClear(&a);
    VariantClear(&b);
}

}  // namespace
}  // namespace orv::com
