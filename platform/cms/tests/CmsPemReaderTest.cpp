// The PEM reader's edge cases, one table: what each text gives (fault, labels
// read, decoded bytes) under the options its callers use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cms/PemReader.h"

namespace orv::cms {
namespace {

struct PemCase {
    const char* name;
    std::string text;
    PemOptions options;
    PemFault fault;
    std::vector<std::string> labels;  // of the blocks returned
    std::string firstBytes;           // the first block's bytes, when any
};

PemOptions wanting(std::vector<std::string_view> labels) {
    PemOptions o;
    o.labels = std::move(labels);
    return o;
}

PemOptions legacy() {
    PemOptions o = wanting({"CMS", "PKCS7"});
    o.otherLabels = PemOptions::OtherLabels::Refuse;
    o.markersAnywhere = true;
    o.decode = false;
    o.maxBlocks = 1;
    return o;
}

PemOptions capped(std::size_t maxText) {
    PemOptions o;
    o.maxText = maxText;
    return o;
}

std::vector<PemCase> cases() {
    const std::string cert = "-----BEGIN CERTIFICATE-----\nQUJD\n-----END CERTIFICATE-----\n";  // "ABC"
    return {
        {"OneBlock", cert, {}, PemFault::None, {"CERTIFICATE"}, "ABC"},
        {"CrlfAndBlanks", "\r\n  -----BEGIN X509 CRL-----  \r\n\tQU\r\n JD \r\n-----END X509 CRL-----\r\n\r\n", {},
         PemFault::None, {"X509 CRL"}, "ABC"},
        {"NoFinalNewline", "-----BEGIN A-----\nQUI=\n-----END A-----", {}, PemFault::None, {"A"}, "AB"},
        {"TwoPaddingCharacters", "-----BEGIN A-----\nQQ==\n-----END A-----", {}, PemFault::None, {"A"}, "A"},
        {"EmptyBody", "-----BEGIN A-----\n-----END A-----\n", {}, PemFault::None, {"A"}, ""},
        {"TextAroundAndBetween", "junk\n" + cert + "more junk\n" + cert + "tail", {}, PemFault::None,
         {"CERTIFICATE", "CERTIFICATE"}, "ABC"},
        {"OtherLabelsSkipped", "-----BEGIN KEY-----\nQQ==\n-----END KEY-----\n" + cert, wanting({"CERTIFICATE"}),
         PemFault::None, {"CERTIFICATE"}, "ABC"},
        {"HeadersSkipped", "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: X\n\nQUJD\n"
                           "-----END RSA PRIVATE KEY-----\n", {}, PemFault::None, {"RSA PRIVATE KEY"}, "ABC"},
        {"MaxBlocksStopsEarly", cert + "-----BEGIN CERTIFICATE-----\n!!\n", [] { PemOptions o; o.maxBlocks = 1; return o; }(),
         PemFault::None, {"CERTIFICATE"}, "ABC"},
        {"Empty", "", {}, PemFault::NoPem, {}, ""},
        {"BareBase64", "QUJD\n", {}, PemFault::NoPem, {}, ""},
        {"MarkerMidLine", "x -----BEGIN A-----\nQUJD\n-----END A-----\n", {}, PemFault::NoPem, {}, ""},
        {"NoWantedLabel", cert, wanting({"X509 CRL"}), PemFault::NoPem, {}, ""},
        {"BeginNotClosed", "-----BEGIN CERTIFICATE\nQUJD\n-----END CERTIFICATE-----\n", {}, PemFault::BadBeginLine,
         {}, ""},
        {"NoEndLine", "-----BEGIN A-----\nQUJD\n", {}, PemFault::Unterminated, {}, ""},
        {"NextBeginBeforeEnd", "-----BEGIN A-----\nQUJD\n-----BEGIN A-----\nQUJD\n-----END A-----\n", {},
         PemFault::Unterminated, {}, ""},
        {"EndOfAnotherLabel", "-----BEGIN A-----\nQUJD\n-----END B-----\n", {}, PemFault::LabelMismatch, {}, ""},
        {"ForeignCharacter", "-----BEGIN A-----\nQU*D\n-----END A-----\n", {}, PemFault::BadBase64, {}, ""},
        {"MissingPadding", "-----BEGIN A-----\nQUI\n-----END A-----\n", {}, PemFault::BadBase64, {}, ""},
        {"DataAfterPadding", "-----BEGIN A-----\nQQ==QUJD\n-----END A-----\n", {}, PemFault::BadBase64, {}, ""},
        {"HeadersWithoutBlankLine", "-----BEGIN A-----\nProc-Type: 4\nQUJD\n-----END A-----\n", {},
         PemFault::BadBase64, {}, ""},
        {"DamagedBlockOfOtherLabel", "-----BEGIN KEY-----\n!!\n-----END KEY-----\n" + cert, wanting({"CERTIFICATE"}),
         PemFault::BadBase64, {}, ""},
        {"FaultAfterGoodBlock", cert + "-----BEGIN CERTIFICATE-----\nQUJD\n", {}, PemFault::Unterminated,
         {"CERTIFICATE"}, "ABC"},
        {"TooLarge", cert, capped(cert.size() - 1), PemFault::TooLarge, {}, ""},
        {"AtTheLimit", cert, capped(cert.size()), PemFault::None, {"CERTIFICATE"}, "ABC"},
        {"AnywhereFindsMidLine", "x -----BEGIN CMS----- QUJD -----END CMS----- y", legacy(), PemFault::None, {"CMS"},
         ""},
        {"AnywhereRefusesOtherLabel", "-----BEGIN X509 CRL-----\nQUJD\n-----END X509 CRL-----\n", legacy(),
         PemFault::UnwantedLabel, {}, ""},
        {"AnywhereLabelNeverClosed", "-----BEGIN CMS\nQUJD\n", legacy(), PemFault::BadBeginLine, {}, ""},
        {"AnywhereNoEnd", "-----BEGIN CMS-----\nQUJD\n", legacy(), PemFault::Unterminated, {}, ""},
    };
}

class PemReaderTest : public ::testing::TestWithParam<PemCase> {};

TEST_P(PemReaderTest, ReadsAsTabled) {
    const PemCase& c = GetParam();
    const PemResult r = readPem(c.text, c.options);
    EXPECT_EQ(r.fault, c.fault) << describe(r.fault);
    std::vector<std::string> labels;
    for (const auto& b : r.blocks) labels.push_back(b.label);
    EXPECT_EQ(labels, c.labels);
    if (!r.blocks.empty()) {
        EXPECT_EQ(std::string(r.blocks[0].der.begin(), r.blocks[0].der.end()), c.firstBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PemReaderTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PemReader, BodyViewsPointIntoTheText) {
    const std::string text = "-----BEGIN CMS-----\nQU JD\n-----END CMS-----\n";
    PemOptions o;
    o.decode = false;
    const PemResult r = readPem(text, o);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.blocks[0].body, "QU JD\n");
    EXPECT_TRUE(r.blocks[0].der.empty());
}

}  // namespace
}  // namespace orv::cms
