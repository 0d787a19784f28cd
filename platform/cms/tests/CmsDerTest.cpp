// The TLV walker and the DER building blocks: valid BER forms are read,
// malformed ones refused with CmsError, never an over-read or a crash.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cms/CmsError.h"
#include "platform/cms/DerReader.h"
#include "platform/cms/DerWriter.h"
#include "platform/cms/tests/CmsTestSupport.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::cms {
namespace {

using testing::hex;
using testing::unhex;

// Reads the single element and gives its content as an OCTET STRING when it
// is one, else its content octets.
std::string contentOf(const Bytes& input) {
    // single reads exactly one element from the input; any bytes after it are refused, as the
    // trailing_data case shows.
    const Tlv t = DerReader::single(ByteView(input), "test element");
    // The result is discarded: the call is made so that any malformed nested element throws here.
    DerReader::isDefiniteThroughout(t);  // walks every element inside
    // 0x04 is a primitive OCTET STRING and 0x24 a constructed one; the segments are joined, so "24
    // 80 04 02 AA BB 04 01 CC 00 00" gives AABBCC.
    if (t.is(0x04) || t.is(0x24)) return hex(ByteView(DerReader::octetString(t, 0)));
    return hex(t.content);
}

struct ReadCase {
    const char* name;
    const char* input;
    const char* content;  // upper-case hex
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class CmsDerRead : public ::testing::TestWithParam<ReadCase> {
protected:
    orv::testing::TempStateTree tree_;
};

TEST_P(CmsDerRead, GivesTheContent) {
    EXPECT_EQ(contentOf(unhex(GetParam().input)), GetParam().content);
}

// These are BER forms that must be accepted. For example, "9F 81 00" is a context tag whose number
// is spread over two octets, (1 << 7) | 0 = 128. "04 81 02" uses a long-form length where the
// short form would do.
INSTANTIATE_TEST_SUITE_P(
    Cms, CmsDerRead,
    ::testing::Values(ReadCase{"definite", "30 03 02 01 05", "020105"},
                      ReadCase{"indefinite", "30 80 02 01 05 00 00", "020105"},
                      ReadCase{"constructed_octets", "24 80 04 02 AA BB 04 01 CC 00 00", "AABBCC"},
                      ReadCase{"nested_constructed_octets", "24 0A 24 80 04 01 AA 00 00 04 01 BB", "AABB"},
                      ReadCase{"long_form_not_minimal", "04 81 02 AA BB", "AABB"},
                      ReadCase{"four_length_octets", "04 84 00 00 00 01 AA", "AA"},
                      ReadCase{"high_tag_number", "9F 81 00 01 AA", "AA"},
                      ReadCase{"empty_octets", "04 00", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The input is a std::string so that repeat can build deep inputs from it.
struct MalformedCase {
    const char* name;
    std::string input;  // hex
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class CmsDerMalformed : public ::testing::TestWithParam<MalformedCase> {
protected:
    orv::testing::TempStateTree tree_;
};

// Each refusal must be a CmsError with the Malformed code. Any other exception escapes the test
// and fails it.
TEST_P(CmsDerMalformed, IsRefused) {
    const Bytes input = unhex(GetParam().input);
    try {
        contentOf(input);
        FAIL() << "accepted";
    } catch (const CmsError& e) {
        EXPECT_EQ(e.code(), CmsErrc::Malformed) << e.what();
    }
}

// Repeats s n times; used to build the deeply nested malformed inputs.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Examples: "84 FF FF FF FF" announces 4294967295 bytes with three left; "1F 80" begins a high tag
// number with an empty 0x80 group; "24 03 02 01 05" puts an INTEGER inside a constructed OCTET
// STRING. Sixty levels of properly closed indefinite nesting are still refused.
INSTANTIATE_TEST_SUITE_P(
    Cms, CmsDerMalformed,
    ::testing::Values(MalformedCase{"empty", ""}, MalformedCase{"no_length", "30"},
                      MalformedCase{"length_beyond_data", "30 05 02 01"},
                      MalformedCase{"length_one_beyond", "04 03 AA BB"},
                      MalformedCase{"indefinite_primitive", "04 80 AA 00 00"},
                      MalformedCase{"unterminated_indefinite", "30 80 02 01 05"},
                      MalformedCase{"nine_length_octets", "30 89 01 00 00 00 00 00 00 00 00"},
                      MalformedCase{"huge_length_64_bits", "30 88 FF FF FF FF FF FF FF FF 00"},
                      MalformedCase{"length_near_size_max", "30 88 FF FF FF FF FF FF FF F0 00"},
                      MalformedCase{"four_gigabytes", "30 84 FF FF FF FF 02 01 05"},
                      MalformedCase{"reserved_length_octet", "30 FF 00"},
                      MalformedCase{"length_octets_truncated", "30 82 01"},
                      MalformedCase{"tag_leading_zero_group", "1F 80 01 00"},
                      MalformedCase{"tag_number_too_long", "1F FF FF FF FF 7F 00"},
                      MalformedCase{"end_of_contents_alone", "00 00"},
                      MalformedCase{"trailing_data", "04 01 AA 00"},
                      MalformedCase{"stray_end_of_contents_inside", "30 04 00 00 02 00"},
                      MalformedCase{"octets_hold_integer", "24 03 02 01 05"},
                      MalformedCase{"nested_indefinite_too_deep", repeat("30 80", 60) + repeat("00 00", 60)},
                      MalformedCase{"nested_octets_too_deep", repeat("24 80", 60) + "04 01 AA" + repeat("00 00", 60)},
                      MalformedCase{"deep_unterminated", repeat("30 80", 5000)}),
    [](const auto& info) { return std::string(info.param.name); });

// One hundred definite SEQUENCEs: single accepts the outer header, and only the full walk hits the
// depth bound.
TEST(CmsDer, DeepDefiniteNestingIsRefusedWhenWalked) {
    orv::testing::TempStateTree tree;
    // 100 definite SEQUENCEs: the header is fine, walking into them is bounded.
    Bytes data{0x05, 0x00};
    // Each wrap adds a tag and a length; once the content passes 127 bytes the length switches to
    // the long form.
    for (int i = 0; i < 100; ++i) data = der::tlv(0x30, ByteView(data));
    const Tlv outer = DerReader::single(ByteView(data), "outer");
    EXPECT_THROW(DerReader::isDefiniteThroughout(outer), CmsError);
    // Already definite: what does not walk is kept as held.
    EXPECT_EQ(DerReader::toDefiniteLength(outer.element), data);
}

struct OidCase {
    const char* text;
    const char* der;
};

void PrintTo(const OidCase& c, std::ostream* os) { *os << c.text; }

class CmsDerOid : public ::testing::TestWithParam<OidCase> {
protected:
    orv::testing::TempStateTree tree_;
};

// Checks both directions: dotted text to DER, and content octets back to dotted text.
TEST_P(CmsDerOid, RoundTrips) {
    EXPECT_EQ(hex(ByteView(der::oid(GetParam().text))), GetParam().der);
    const Bytes encoded = unhex(GetParam().der);
    EXPECT_EQ(DerReader::oidText(DerReader::single(ByteView(encoded), "oid").content), GetParam().text);
}

// The first two arcs share one subidentifier, 40 × first + second; for 2.999 that is 1079 = 8 ×
// 128 + 55, written as 88 37.
INSTANTIATE_TEST_SUITE_P(Cms, CmsDerOid,
                         ::testing::Values(OidCase{"1.2.840.113549.1.7.2", "06092A864886F70D010702"},
                                           OidCase{"1.3.14.3.2.26", "06052B0E03021A"},
                                           OidCase{"1.3.6.1.4.1.311.88.2.1", "060A2B060104018237580201"},
                                           OidCase{"2.999.3", "0603883703"},
                                           OidCase{"0.0", "060100"}));

// The text cases cover a first arc above 2, a second arc of 40 or more under arcs 0 and 1, leading
// zeros and empty or non-digit arcs. The content cases cover an empty OID, one ending mid-arc
// (2A86) and arcs opening with a padding 0x80 octet.
TEST(CmsDer, BadOidsAreRefused) {
    orv::testing::TempStateTree tree;
    for (const char* text : {"", "1", "1.", ".1", "1..2", "3.1", "1.40", "1.2.x", "01.2", "1.2.-3"})
        EXPECT_THROW(der::oid(text), CmsError) << text;
    for (const char* content : {"", "2A86", "8001", "2A80 01"}) {
        const Bytes c = unhex(content);
        EXPECT_THROW(DerReader::oidText(ByteView(c)), CmsError) << content;
    }
}

// Two's complement in the fewest octets: 128 needs a leading 00 so that its top bit is not read as
// the sign, -128 fits in 80 and -129 needs FF7F.
TEST(CmsDer, IntegersAreMinimal) {
    orv::testing::TempStateTree tree;
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "020100"}, {127, "02017F"}, {128, "02020080"}, {256, "02020100"}, {-1, "0201FF"}, {-128, "020180"}, {-129, "0202FF7F"}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(hex(ByteView(der::integer(value))), expected) << value;
        const Bytes b = der::integer(value);
        EXPECT_EQ(DerReader::smallInteger(DerReader::single(ByteView(b), "int")), value);
    }
}

// Times from 1950 through 2049 are written as UTCTime (0x17) and all others as GeneralizedTime
// (0x18), as RFC 5280 requires; the year 1949 and the year 2050 are the edges either side.
TEST(CmsDer, TimesUseUtcTimeFrom1950To2049) {
    orv::testing::TempStateTree tree;
    using namespace std::chrono;
    struct Case {
        sys_seconds when;
        const char* text;
        std::uint8_t tag;
    };
    const std::vector<Case> cases{
        {sys_days(2010y / March / 15) + 12h, "100315120000Z", 0x17},
        {sys_days(1950y / January / 1), "500101000000Z", 0x17},
        {sys_days(2049y / December / 31) + 23h + 59min + 59s, "491231235959Z", 0x17},
        {sys_days(2050y / January / 1), "20500101000000Z", 0x18},
        {sys_days(1949y / December / 31), "19491231000000Z", 0x18},
    };
    for (const Case& c : cases) {
        const Bytes b = der::time(c.when);
        ASSERT_EQ(b[0], c.tag) << c.text;
        // Skipping two bytes passes the tag and the one-octet length, which holds because every
        // text here is shorter than 128 bytes.
        EXPECT_EQ(std::string(b.begin() + 2, b.end()), c.text);
        EXPECT_EQ(DerReader::time(DerReader::single(ByteView(b), "time")), c.when) << c.text;
    }
    const std::string fraction = "20100616123456.789Z";
    Bytes g = der::tlv(0x18, ByteView(reinterpret_cast<const std::uint8_t*>(fraction.data()), fraction.size()));
    // Fractional seconds are accepted and dropped: .789 still reads as 56 seconds.
    EXPECT_EQ(DerReader::time(DerReader::single(ByteView(g), "t")), sys_days(2010y / June / 16) + 12h + 34min + 56s);
    const std::string bad = "1003151200";
    Bytes u = der::tlv(0x17, ByteView(reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size()));
    // A UTCTime with neither seconds nor Z reads as an empty optional rather than throwing.
    EXPECT_FALSE(DerReader::time(DerReader::single(ByteView(u), "t")).has_value());
}

TEST(CmsDer, SetOfIsInDerOrder) {
    orv::testing::TempStateTree tree;
    // SET OF members are sorted by their encodings: 02… comes before 04 01… and 04 01… before 04
    // 03…, and 3 + 3 + 5 = 11 gives the 0B length.
    const Bytes set = der::setOf({unhex("0403BBBBBB"), unhex("0401AA"), unhex("020101")});
    EXPECT_EQ(hex(ByteView(set)), "310B0201010401AA0403BBBBBB");
}

TEST(CmsDer, IndefiniteLengthsBecomeDefinite) {
    orv::testing::TempStateTree tree;
    // Each indefinite length becomes definite and the end-of-contents pairs disappear: the inner
    // SET becomes 31 03, the SEQUENCE 3 + 5 = 8 (30 08) and the outer [0] 10 (A0 0A).
    const Bytes ber = unhex("A0 80 30 80 06 01 2A 31 80 04 01 AA 00 00 00 00 00 00");
    EXPECT_EQ(hex(ByteView(DerReader::toDefiniteLength(ByteView(ber)))), "A00A300806012A31030401AA");
}

}  // namespace
}  // namespace orv::cms
