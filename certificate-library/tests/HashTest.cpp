/*
 * Checks calcularHash against the coreutils sum tools and openssl dgst, each run as a process on
 * the same bytes written to a temporary file. kCodes pairs each algorithm code, unknown codes
 * included, with the tool it must match and the expected digit count. The first field of the
 * tool's output is uppercased before the comparison.
 */
#include "certificate-library/Hash.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "ToolSupport.h"
#include "platform/os/testing/TempStateTree.h"

namespace {

using namespace orv::certlib;
using orv::certlib::testing::randomBytes;
using orv::certlib::testing::runTool;
using orv::certlib::testing::writeFile;

// Takes the text up to the first space and uppercases it, so "ab12  data.bin" gives "AB12".
std::string upperFirstField(const std::string& toolOutput) {
    std::string f = toolOutput.substr(0, toolOutput.find(' '));
    std::transform(f.begin(), f.end(), f.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return f;
}

// digits is the length of the hex string calcularHash must return for that code.
struct CodeCase {
    int code;
    std::vector<std::string> tool;  // the file name is appended
    std::size_t digits;
};

// Unknown codes fall back to SHA-1.
const CodeCase kCodes[] = {
    {HASH_SHA1, {"sha1sum"}, 40},
    {HASH_SHA256, {"sha256sum"}, 64},
    {HASH_SHA224, {"sha224sum"}, 56},
    {HASH_SHA512, {"sha512sum"}, 128},
    {7, {"sha1sum"}, 40},
    {4, {"sha1sum"}, 40},
    {-1, {"sha1sum"}, 40},
    {256, {"sha1sum"}, 40},
};

TEST(CertLibEncodingHash, MatchesCoreutilsForAllCodes) {
    orv::testing::TempStateTree tree;
    const auto file = tree.root() / "data.bin";
    // Around the block sizes (64 and 128 bytes) and their padding limits.
    for (std::size_t n : {0u, 1u, 3u, 55u, 56u, 63u, 64u, 65u, 111u, 112u, 127u, 128u, 129u, 1000u, 65537u, 1u << 20}) {
        const auto data = randomBytes(n, 4242 + n);
        writeFile(file, data);
        for (const auto& c : kCodes) {
            SCOPED_TRACE(::testing::Message() << "size " << n << " code " << c.code);
            auto argv = c.tool;
            argv.push_back(file.string());
            const std::string ours = calcularHash(data, c.code);
            // Two hex digits per digest byte, so 40 for SHA-1's 20 bytes.
            EXPECT_EQ(ours.size(), c.digits);
            EXPECT_EQ(ours, upperFirstField(runTool(argv)));
        }
    }
}

TEST(CertLibEncodingHash, AgreesWithOpenSslDgst) {
    orv::testing::TempStateTree tree;
    const auto file = tree.root() / "data.bin";
    const auto data = randomBytes(4097, 9);
    writeFile(file, data);
    const std::pair<int, const char*> cases[] = {{HASH_SHA1, "-sha1"}, {HASH_SHA256, "-sha256"},
                                                 {HASH_SHA224, "-sha224"}, {HASH_SHA512, "-sha512"}};
    for (const auto& [code, flag] : cases) {
        SCOPED_TRACE(flag);
        // "-r" prints the coreutils layout: digest, blank, name.
        EXPECT_EQ(calcularHash(data, code), upperFirstField(runTool({"openssl", "dgst", flag, "-r", file.string()})));
    }
}

}  // namespace
