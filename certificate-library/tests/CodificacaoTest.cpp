#include "certificate-library/Codificacao.h"

#include <gtest/gtest.h>

#include "ToolSupport.h"
#include "platform/os/testing/TempStateTree.h"

namespace {

using namespace orv::certlib;
using orv::certlib::testing::bytesOf;
using orv::certlib::testing::HugeZeroSpan;
using orv::certlib::testing::randomBytes;
using orv::certlib::testing::runTool;
using orv::certlib::testing::writeFile;

std::vector<std::uint8_t> fromHex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    EXPECT_GE(hexParaBinario(hex, out), 0) << hex;
    return out;
}

// ---------------------------------------------------------------- Base64

// Our text is coreutils' "base64 -w 76" with CR LF line ends, except that the
// last line carries no line end unless the complete groups filled it exactly.
std::string expectedFromCoreutils(std::string gnu, std::size_t n) {
    std::string out;
    for (char c : gnu) {
        if (c == '\n') out += "\r\n";
        else out += c;
    }
    const bool endsAtFullLine = n > 0 && n % 57 == 0;
    if (!endsAtFullLine && out.size() >= 2) out.resize(out.size() - 2);
    return out;
}

TEST(CertLibEncodingBase64, MatchesCoreutilsForManyLengths) {
    orv::testing::TempStateTree tree;
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
    for (std::size_t n : {57u * 100, 57u * 100 + 1, 57u * 100 + 2, 100000u, 1u << 20}) lengths.push_back(n);

    for (std::size_t n : lengths) {
        SCOPED_TRACE(n);
        const auto data = randomBytes(n, n);
        const auto file = tree.root() / "in.bin";
        writeFile(file, data);
        const std::string gnu = runTool({"base64", "-w", "76", file.string()});
        const std::string ours = codificarBase64(data);
        ASSERT_EQ(ours, expectedFromCoreutils(gnu, n));

        bool invalid = false;
        EXPECT_EQ(decodificarBase64(ours, &invalid), data);
        EXPECT_EQ(decodificarBase64(gnu, &invalid), data);  // LF alone is skipped too
        EXPECT_FALSE(invalid);
    }
}

TEST(CertLibEncodingBase64, LineStructure) {
    for (std::size_t n = 0; n <= 700; ++n) {
        SCOPED_TRACE(n);
        const std::string text = codificarBase64(randomBytes(n, 1000 + n));
        // Split on CR LF; no CR or LF may stand anywhere else.
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2)
            lines.push_back(text.substr(start, pos - start));
        const std::string last = text.substr(start);
        for (const auto& l : lines) {
            ASSERT_EQ(l.size(), 76u);
            ASSERT_EQ(l.find_first_of("\r\n"), std::string::npos);
        }
        ASSERT_EQ(last.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(lines.size() * 76 + last.size(), (n + 2) / 3 * 4);
        // Only a padded group may complete the last line: it never adds CR LF.
        EXPECT_LE(last.size(), 76u);
        if (last.size() == 76) {
            EXPECT_NE(n % 3, 0u);
        }

        const std::size_t groups = n / 3, rest = n % 3;
        if (n > 0 && rest == 0 && groups % 19 == 0) {
            EXPECT_TRUE(last.empty()) << "ends with CR LF after a full line";
        } else if (rest != 0 && groups % 19 == 0 && groups > 0) {
            EXPECT_EQ(last.size(), 4u) << "padded group alone on its line";
        }
        if (rest) {
            EXPECT_EQ(last.substr(last.size() - (3 - rest)), std::string(3 - rest, '='));
        }
    }
}

struct EncodeCase {
    std::string hex;
    std::string text;
};

TEST(CertLibEncodingBase64, EncodeCases) {
    const std::string a76(76, 'A');
    const EncodeCase cases[] = {
        {"", ""},
        {"41", "QQ=="},
        {"4142", "QUI="},
        {"414243", "QUJD"},
        {"FBFF", "+/8="},
        {std::string(114, '0'), a76 + "\r\n"},             // 57 bytes
        {std::string(116, '0'), a76 + "\r\nAA=="},         // 58 bytes
        {std::string(118, '0'), a76 + "\r\nAAA="},         // 59 bytes
        {std::string(120, '0'), a76 + "\r\nAAAA"},         // 60 bytes
        {std::string(228, '0'), a76 + "\r\n" + a76 + "\r\n"},  // 114 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex.size() / 2);
        EXPECT_EQ(codificarBase64(fromHex(c.hex)), c.text);
    }
}

struct DecodeCase {
    std::string text;
    std::string hex;
    bool invalid;
};

TEST(CertLibEncodingBase64, DecodeCases) {
    const DecodeCase cases[] = {
        {"QUJD", "414243", false},
        {"QQ==", "41", false},
        {"QUI=", "4142", false},
        {"QUJD\r\nQUJD\r\n", "414243414243", false},
        {"QUJD\nQUJD", "414243414243", false},
        {"\r\n", "", false},
        {"", "", false},
        {"QU*JD", "414243", true},   // skipped, and flagged
        {"QU JD", "414243", true},   // a blank is not a line end
        {"QUJ\tD", "414243", true},
        {"QU-_JD", "414243", true},  // the URL-safe alphabet is not ours
        {"\xC3\xA9QUJD", "414243", true},
        {std::string("QU\0JD", 5), "414243", true},
        {"=QUJD", "", false},        // a leading pad gives nothing
        {"QQ==QUJD", "41", false},   // decoding stops at the first pad
        {"QUJDQQ", "41424341", false},
        {"QUJDQUI", "4142434142", false},
        {"QUJDQ", "414243", false},  // one character alone gives nothing
        {"QR==", "41", false},       // stray low bits are dropped
        {"+/8=", "FBFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bool invalid = false;
        EXPECT_EQ(binarioParaHex(decodificarBase64(c.text, &invalid)), c.hex);
        EXPECT_EQ(invalid, c.invalid);
        EXPECT_EQ(binarioParaHex(decodificarBase64(c.text)), c.hex);  // the flag is optional
    }
    // The indicator is only ever set: callers clear it first.
    bool preset = true;
    decodificarBase64("QUJD", &preset);
    EXPECT_TRUE(preset);
}

// ---------------------------------------------------------------- hexadecimal

struct HexCase {
    std::string text;
    int result;
    std::string bytes;  // what `saida` holds afterwards, as hexadecimal
};

TEST(CertLibEncodingHex, HexToBinaryCases) {
    const HexCase cases[] = {
        {"0a Ff", 2, "0AFF"},
        {"ABC", 2, "AB0C"},
        {"AG", -801, "0A"},
        {"", 0, ""},
        {"A 1B", 2, "0A1B"},
        {"  AB  ", 1, "AB"},
        {"A", 1, "0A"},
        {"0123456789abcdefABCDEF", 11, "0123456789ABCDEFABCDEF"},
        // More bytes than a buffer of length / 2 + 1 could take with its zero byte.
        {"1 2 3 4 5 6 7 8 9", 9, "010203040506070809"},
        {"A A A A A A", 6, "0A0A0A0A0A0A"},
        {"AB\n", -801, "AB"},
        {"AB\tCD", -801, "AB"},
        {"0x12", -801, "00"},
        {"ABC G", -801, "AB0C"},
        {"ABCD G", -801, "ABCD"},
        {"\xC3\xA9", -801, ""},
        {"da39a3ee5e6b4b0d3255bfef95601890afd80709", 20, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::uint8_t> out = {1, 2, 3};  // cleared first
        EXPECT_EQ(hexParaBinario(c.text, out), c.result);
        EXPECT_EQ(binarioParaHex(out), c.bytes);
        if (c.result >= 0) {
            EXPECT_EQ(out.size(), static_cast<std::size_t>(c.result));
        }
    }
}

TEST(CertLibEncodingHex, MatchesBasenc) {
    orv::testing::TempStateTree tree;
    for (std::size_t n : {0u, 1u, 2u, 19u, 20u, 255u, 256u, 4096u}) {
        SCOPED_TRACE(n);
        const auto data = randomBytes(n, 77 + n);
        const auto file = tree.root() / "in.bin";
        writeFile(file, data);
        std::string tool = runTool({"basenc", "--base16", "-w", "0", file.string()});
        const std::string ours = binarioParaHex(data);
        EXPECT_EQ(ours, tool);
        std::vector<std::uint8_t> back;
        EXPECT_EQ(hexParaBinario(ours, back), static_cast<int>(n));
        EXPECT_EQ(back, data);
    }
}

// ---------------------------------------------------------------- OID text

struct OidCase {
    std::string hex;
    std::string text;
};

TEST(CertLibEncodingOid, DecodeCases) {
    const OidCase cases[] = {
        {"2B06010401EA0B020200", "1.3.6.1.4.1.13579.2.2.0"},
        {"8837", "2.999"},
        {"", ""},
        {"00", "0.0"},
        {"27", "0.39"},
        {"28", "1.0"},
        {"4F", "1.39"},
        {"50", "2.0"},
        {"2A864886F70D", "1.2.840.113549"},
        {"2B0E03021A", "1.3.14.3.2.26"},
        {"8080802A", "1.2"},  // redundant leading groups add nothing
        // 2^64 and beyond are written in full, not wrapped.
        {"2A82808080808080808000", "1.2.18446744073709551616"},
        {"2B86", "1.3.6"},    // cut off: the bits read are written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(oidParaTexto(fromHex(c.hex)), c.text);
    }
}

TEST(CertLibEncodingOid, MatchesOpenSslEncoding) {
    orv::testing::TempStateTree tree;
    const std::vector<std::string> oids = {
        "0.0", "0.39", "1.0", "1.39", "2.0", "2.39", "2.40", "2.47", "2.48", "2.999",
        "2.16.76.1.2.1.1",
        "1.3.6.1.4.1.13579.2.3.1",
        "1.2.840.113549.1.9.16.1.4",
        "1.2.4294967295.4294967296",
        "1.2.9223372036854775807.18446744073709551615.18446744073709551616",
        "2.25.329800735698586629295641978511506172918",
        "2.340282366920938463463374607431768211455999",  // a first subidentifier past 64 bits
    };
    const auto file = tree.root() / "oid.der";
    for (const auto& oid : oids) {
        SCOPED_TRACE(oid);
        runTool({"openssl", "asn1parse", "-genstr", "OID:" + oid, "-noout", "-out", file.string()});
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> der((std::istreambuf_iterator<char>(in)), {});
        // Short-form length: these OIDs are all below 128 content bytes.
        ASSERT_GE(der.size(), 2u);
        ASSERT_EQ(der[0], 0x06);
        ASSERT_EQ(der[1], der.size() - 2);
        EXPECT_EQ(oidParaTexto(std::span(der).subspan(2)), oid);
    }
}

// ---------------------------------------------------------------- size limits

TEST(CertLibEncodingLimits, SizesBeyondSigned32BitAreRefused) {
    // No memory is touched: the refusal comes before any reading or allocation.
    const HugeZeroSpan over(std::size_t{1} << 31);
    EXPECT_THROW(decodificarBase64(over.text()), std::length_error);
    std::vector<std::uint8_t> out;
    EXPECT_THROW(hexParaBinario(over.text(), out), std::length_error);
    // Outputs: twice the bytes, and 4/3 of them plus line ends.
    const HugeZeroSpan halfHex(std::size_t{1} << 30);
    EXPECT_THROW(binarioParaHex(halfHex.span()), std::length_error);
    const HugeZeroSpan base64(std::size_t{1} << 30 | std::size_t{1} << 29);  // 1.5 GiB
    EXPECT_THROW(codificarBase64(base64.span()), std::length_error);
}

}  // namespace
