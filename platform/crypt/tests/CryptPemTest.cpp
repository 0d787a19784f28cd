// How certificate PEM text maps each fault of the PEM reader onto CryptError:
// too much text is TooLarge, anything else without a certificate block is
// Malformed "no CERTIFICATE PEM block"; blocks of other kinds are passed over.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CryptTestSupport.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CryptError.h"

namespace orv::crypt::testing {
namespace {

// Reads the root CA's PEM file whole; the good cases expect this text, or text built around it, to
// yield the same certificate as pkiCert("root-ca").
std::string rootPem() {
    const Bytes b = readFile(pki("root-ca.pem"));
    return {b.begin(), b.end()};
}

struct PemCase {
    const char* name;
    // A plain function pointer, so each case builds its input only when the test runs; captureless
    // lambdas convert to it.
    std::string (*text)();
    std::optional<CryptErrc> error;  // nullopt: the root certificate is read
    // Compared with what() only when error is set; the accepting cases leave it empty.
    const char* message;
};

class CryptPem : public ::testing::TestWithParam<PemCase> {};

// Either the parse succeeds and must match the root certificate, or a CryptError must carry the
// listed code and message. ASSERT_TRUE ends the case on an unexpected error. Any other exception
// type escapes the catch and fails the test.
TEST_P(CryptPem, FaultMapsOntoItsError) {
    const PemCase& c = GetParam();
    try {
        const auto cert = CertificateContext::fromPem(c.text());
        EXPECT_FALSE(c.error) << "accepted";
        EXPECT_TRUE(cert == pkiCert("root-ca"));
    } catch (const CryptError& e) {
        ASSERT_TRUE(c.error) << e.what();
        EXPECT_EQ(e.code(), *c.error);
        EXPECT_STREQ(e.what(), c.message);
    }
}

// The last argument names each instance after PemCase::name, so the names must be unique and valid
// test identifiers.
INSTANTIATE_TEST_SUITE_P(
    Faults, CryptPem,
    ::testing::Values(
        PemCase{"Good", rootPem, std::nullopt, ""},
        PemCase{"CrlfAndIndent",
                [] {
                    std::string out = "\r\n";
                    // Each newline becomes a trailing space, CRLF and a two-space indent; with the
                    // leading CRLF, "A\nB" turns into "\r\nA \r\n  B".
                    for (char ch : rootPem()) out += ch == '\n' ? std::string(" \r\n  ") : std::string(1, ch);
                    return out;
                },
                std::nullopt, ""},
        PemCase{"AfterACrlBlock", [] { return "-----BEGIN X509 CRL-----\nAAAA\n-----END X509 CRL-----\n" + rootPem(); },
                std::nullopt, ""},
        PemCase{"NoPem", [] { return std::string("no pem at all"); }, CryptErrc::Malformed, "no CERTIFICATE PEM block"},
        PemCase{"OnlyACrlBlock", [] { return std::string("-----BEGIN X509 CRL-----\nAAAA\n-----END X509 CRL-----\n"); },
                CryptErrc::Malformed, "no CERTIFICATE PEM block"},
        PemCase{"Unterminated", [] { return std::string("-----BEGIN CERTIFICATE-----\nAAAA\n"); }, CryptErrc::Malformed,
                "no CERTIFICATE PEM block"},
        PemCase{"LabelMismatch", [] { return std::string("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CRL-----\n"); },
                CryptErrc::Malformed, "no CERTIFICATE PEM block"},
        PemCase{"BadBase64", [] { return std::string("-----BEGIN CERTIFICATE-----\nA*AA\n-----END CERTIFICATE-----\n"); },
                CryptErrc::Malformed, "no CERTIFICATE PEM block"},
        PemCase{"DamagedBlockBefore", [] { return "-----BEGIN X509 CRL-----\nA*AA\n-----END X509 CRL-----\n" + rootPem(); },
                CryptErrc::Malformed, "no CERTIFICATE PEM block"},
        PemCase{"TooLarge", [] { return rootPem() + std::string(CertificateContext::MaxEncodedSize * 2, ' '); },
                CryptErrc::TooLarge, "CERTIFICATE text too large"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv::crypt::testing
