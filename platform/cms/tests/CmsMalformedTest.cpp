// Hostile input: every truncation, every single-byte change, random bytes,
// huge lengths and deep nesting give CmsError or a message that can still be
// read, encoded and verified without a crash or an over-read (run under
// ORV_SANITIZE=ON to have the sanitizers watch).

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/cms/CmsError.h"
#include "platform/cms/DerWriter.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/cms/tests/CmsTestSupport.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::cms {
namespace {

using namespace orv::cms::testing;

// Reads everything a caller could ask of a decoded message.
void exercise(const SignedDataMessage& m) {
    (void)m.content();
    (void)m.encode();
    for (std::size_t i = 0; i < m.certificateCount(); ++i) (void)m.isX509Certificate(i);
    for (std::size_t i = 0; i < m.signerCount(); ++i) {
        (void)m.findSignerCertificate(i);
        (void)m.signer(i).signedAttributesForSignature();
        (void)m.signer(i).signingTime();
        (void)m.verifySigner(i);
    }
}

// Decodes; a failure must be a CmsError of a decoding kind.
bool decodes(const Bytes& input) {
    try {
        exercise(SignedDataMessage::decode(ByteView(input)));
        return true;
    } catch (const CmsError& e) {
        EXPECT_TRUE(e.code() == CmsErrc::Malformed || e.code() == CmsErrc::Unsupported) << e.what();
        return false;
    }
}

struct Sample {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

class CmsMalformed : public ::testing::TestWithParam<Sample> {
protected:
    void SetUp() override {
        const fs::path dir = tree_.root() / "work";
        fs::create_directories(dir);
        writeText(dir / "d.txt", "conteudo assinado");
        std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-in", (dir / "d.txt").string(), "-signer",
                                      pki("ee-person.pem").string(), "-inkey", pki("ee-person.key").string(),
                                      "-outform", "DER", "-out", (dir / "s.p7s").string()};
        argv.insert(argv.end(), GetParam().options.begin(), GetParam().options.end());
        ASSERT_EQ(run(argv).status, 0);
        message_ = readFile(dir / "s.p7s");
        ASSERT_TRUE(decodes(message_));
    }
    orv::testing::TempStateTree tree_;
    Bytes message_;
};

TEST_P(CmsMalformed, EveryTruncationIsRefused) {
    for (std::size_t n = 0; n < message_.size(); ++n) {
        // A copy of exactly n bytes, so that a sanitizer sees any read past it.
        const Bytes prefix(message_.begin(), message_.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(decodes(prefix)) << "prefix of " << n << " bytes accepted";
    }
}

TEST_P(CmsMalformed, EveryByteChangeIsSurvived) {
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < message_.size(); ++i) {
        for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
            Bytes changed = message_;
            if (changed[i] == value) continue;
            changed[i] = value;
            accepted += decodes(changed) ? 1 : 0;
        }
    }
    // Changes inside certificates, values and signatures still decode.
    EXPECT_GT(accepted, 0u);
}

TEST_P(CmsMalformed, TrailingBytesAreRefused) {
    Bytes longer = message_;
    longer.push_back(0x00);
    EXPECT_FALSE(decodes(longer));
}

INSTANTIATE_TEST_SUITE_P(Cms, CmsMalformed,
                         ::testing::Values(Sample{"der_attached", {"-nodetach", "-md", "sha1"}},
                                           Sample{"ber_stream", {"-nodetach", "-stream", "-md", "sha256", "-keyid"}},
                                           Sample{"der_detached_noattr", {"-noattr", "-nocerts"}}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct Crafted {
    const char* name;
    std::string hex;
    CmsErrc expected;
};

void PrintTo(const Crafted& c, std::ostream* os) { *os << c.name; }

class CmsMalformedCrafted : public ::testing::TestWithParam<Crafted> {
protected:
    orv::testing::TempStateTree tree_;
};

TEST_P(CmsMalformedCrafted, IsRefusedWithItsCode) {
    try {
        SignedDataMessage::decode(unhex(GetParam().hex));
        FAIL() << "accepted";
    } catch (const CmsError& e) {
        EXPECT_EQ(e.code(), GetParam().expected) << e.what();
    }
}

// ContentInfo/SignedData headers with the given SignedData body.
std::string signedData(const std::string& bodyHex) {
    const Bytes body = unhex(bodyHex);
    const Bytes sd = der::tlv(0x30, ByteView(body));
    const Bytes ci = der::tlv(0x30, ByteView(der::concat({der::oid("1.2.840.113549.1.7.2"), der::tlv(0xA0, ByteView(sd))})));
    return hex(ByteView(ci));
}

const std::string kEmptyBody = "020101 3100 300B06092A864886F70D010701";

INSTANTIATE_TEST_SUITE_P(
    Cms, CmsMalformedCrafted,
    ::testing::Values(
        Crafted{"empty", "", CmsErrc::Malformed},
        Crafted{"data_content_info", "3011 06092A864886F70D010701 A004 04024142", CmsErrc::Unsupported},
        Crafted{"huge_outer_length", "3088FFFFFFFFFFFFFFFF 06092A864886F70D010702", CmsErrc::Malformed},
        Crafted{"length_4gb", "3084FFFFFFF0 06092A864886F70D010702", CmsErrc::Malformed},
        Crafted{"huge_certificate_set", signedData(kEmptyBody + " A088 7FFFFFFFFFFFFFFF 3100"), CmsErrc::Malformed},
        Crafted{"deep_indefinite_inside_certificates", signedData(kEmptyBody + " A0" + "80" + repeat("3080", 60) + repeat("0000", 61) + " 3100"), CmsErrc::Malformed},
        Crafted{"deep_content_octets", signedData("020101 3100 3080 06092A864886F70D010701 A080" + repeat("2480", 60) + "0401AA" + repeat("0000", 62) + " 3100"), CmsErrc::Malformed},
        Crafted{"content_not_octets_nested", signedData("020101 3100 3080 06092A864886F70D010701 A080 2480 020105 0000 0000 0000 3100"), CmsErrc::Malformed},
        Crafted{"missing_signer_set", signedData(kEmptyBody), CmsErrc::Malformed},
        Crafted{"signer_not_a_sequence", signedData(kEmptyBody + " 3103 020101"), CmsErrc::Malformed},
        Crafted{"signer_truncated_fields", signedData(kEmptyBody + " 3105 3003 020101"), CmsErrc::Malformed},
        Crafted{"version_too_large", signedData("020900FFFFFFFFFFFFFFFF 3100 300B06092A864886F70D010701 3100"), CmsErrc::Malformed},
        Crafted{"bad_content_type_oid", signedData("020101 3100 300406028001 3100"), CmsErrc::Malformed},
        Crafted{"unterminated_stream", "3080 06092A864886F70D010702 A080 3080 020101", CmsErrc::Malformed},
        Crafted{"nesting_bomb", repeat("3080", 20000), CmsErrc::Malformed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CmsMalformedRandom, RandomBytesAreRefused) {
    orv::testing::TempStateTree tree;
    std::mt19937 random(20100315);
    for (int round = 0; round < 3000; ++round) {
        Bytes input(random() % 300);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        // Half of them start like a message, to get past the first checks.
        if (round % 2 && input.size() > 15) {
            const Bytes head = unhex("3080 06092A864886F70D010702 A080");
            std::copy(head.begin(), head.end(), input.begin());
        }
        EXPECT_FALSE(decodes(input));
    }
}

TEST(CmsMalformedRandom, EmptySignedDataIsAMessageWithoutSigners) {
    orv::testing::TempStateTree tree;
    // A degenerate message (certificates only, as a .p7b): readable, no signers.
    const SignedDataMessage m = SignedDataMessage::decode(unhex(signedData(kEmptyBody + " 3100")));
    EXPECT_EQ(m.signerCount(), 0u);
    EXPECT_FALSE(m.hasContent());
    EXPECT_EQ(m.encode(), unhex(signedData(kEmptyBody + " 3100")));
}

}  // namespace
}  // namespace orv::cms
