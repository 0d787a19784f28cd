// How the network layer's PEM readers answer each fault of the text they
// read: the trust source's messages, and what a client credential keeps.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "platform/net/ClientCredential.h"

namespace orv::net::test {
namespace {

std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct TrustCase {
    const char* name;
    std::string (*text)();
    const char* message;  // nullptr: accepted
};

std::string root() { return readText(pki("root-ca.pem")); }

class NetPemTrust : public NetTest, public ::testing::WithParamInterface<TrustCase> {};

TEST_P(NetPemTrust, FaultGivesItsMessage) {
    const TrustCase& c = GetParam();
    if (!c.message) {
        EXPECT_GE(PemTrustSource(c.text()).size(), 1u);
        return;
    }
    try {
        PemTrustSource source(c.text());
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NetPemTrust,
    ::testing::Values(
        TrustCase{"Good", root, nullptr},
        TrustCase{"CrlfLines",
                  [] {
                      std::string crlf;
                      for (char ch : root()) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
                      return crlf;
                  },
                  nullptr},
        TrustCase{"KeyBlockSkipped", [] { return "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n" + root(); },
                  nullptr},
        TrustCase{"NoPem", [] { return std::string("not a certificate"); }, "no PEM certificate found"},
        TrustCase{"OnlyAKeyBlock", [] { return std::string("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"); },
                  "no PEM certificate found"},
        TrustCase{"NotACertificate", [] { return std::string("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"); },
                  "a PEM certificate block does not parse"},
        TrustCase{"Unterminated", [] { return root() + "-----BEGIN CERTIFICATE-----\nAAAA\n"; },
                  "a PEM certificate block does not parse"},
        TrustCase{"LabelMismatch", [] { return std::string("-----BEGIN CERTIFICATE-----\nAAAA\n-----END X509 CRL-----\n"); },
                  "a PEM certificate block does not parse"},
        TrustCase{"BadBase64", [] { return root() + "-----BEGIN CERTIFICATE-----\nAA*A\n-----END CERTIFICATE-----\n"; },
                  "a PEM certificate block does not parse"}),
    [](const auto& info) { return std::string(info.param.name); });

class NetPemCredential : public NetTest {
protected:
    std::filesystem::path write(const std::string& name, const std::string& text) {
        const auto p = tree.root() / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
};

TEST_F(NetPemCredential, DamagedSecondCertificateEndsTheChain) {
    const auto cert = write("c.pem", readText(pki("client.pem")) + "-----BEGIN CERTIFICATE-----\nAA*A\n");
    auto cred = ClientCredential::fromPemFiles(cert, pki("client.key"));
    ASSERT_TRUE(cred);
    EXPECT_TRUE(cred->keyMatches());
    EXPECT_TRUE(cred->chain().empty());
}

TEST_F(NetPemCredential, KeyAfterOtherBlocksIsFound) {
    const auto key = write("k.pem", readText(pki("client.pem")) + readText(pki("client.key")));
    auto cred = ClientCredential::fromPemFiles(pki("client.pem"), key);
    ASSERT_TRUE(cred);
    EXPECT_TRUE(cred->keyMatches());
}

TEST_F(NetPemCredential, UnreadableKeysGiveNothing) {
    for (const std::string& text :
         {std::string("no key here"), std::string("-----BEGIN ENCRYPTED PRIVATE KEY-----\nAAAA\n-----END ENCRYPTED PRIVATE KEY-----\n"),
          std::string("-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00\n\nAAAA\n"
                      "-----END RSA PRIVATE KEY-----\n"),
          std::string("-----BEGIN PRIVATE KEY-----\nAAAA\n")}) {
        EXPECT_FALSE(ClientCredential::fromPemFiles(pki("client.pem"), write("bad.key", text))) << text;
    }
    EXPECT_FALSE(ClientCredential::fromPemFiles(write("none.pem", "no certificate"), pki("client.key")));
}

}  // namespace
}  // namespace orv::net::test
