// HTTPS against the loopback server: trust through the extra-CA seam, the
// certificate verdicts (untrusted, wrong name, expired), client certificates
// and the redirect from https to http.

#include <fstream>
#include <iterator>

#include <openssl/ssl.h>

#include <ostream>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "platform/net/ClientCredential.h"
#include "platform/net/testing/LoopbackTcpServer.h"

namespace orv::net::test {
namespace {

using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::RecordedRequest;
using orv::net::testing::Response;
using orv::net::testing::TlsOptions;

// Each test gets a TLS loopback server with the test server certificate, serving /tsp.
class NetTls : public NetTest {
protected:
    NetTls() { server.serve("/tsp", Response::ok("token")); }
    LoopbackHttpServer server{serverTls()};
};

// The server records whether a request came over TLS and what its body was, so both can be checked
// after the fetch.
TEST_F(NetTls, ServerTrustedThroughTheExtraAuthorities) {
    auto o = fetch(trustingSession(), server.url("/tsp"), "POST", "request");
    ASSERT_EQ(o.error, 0u);
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(o.body, "token");
    auto r = server.requests().at(0);
    EXPECT_TRUE(r.tls);
    EXPECT_EQ(r.body, "request");
}

TEST_F(NetTls, LocalhostNameMatchesTheCertificate) {
    // The second argument puts the name localhost in the URL instead of the address, and the
    // server certificate matches that name.
    EXPECT_EQ(fetch(trustingSession(), server.url("/tsp", "localhost")).status, 200);
}

// Neither session trusts the test root: one has no trust source, the other trusts client-ca. The
// count afterwards covers both attempts.
TEST_F(NetTls, ServerOutsideTheTrustedAuthoritiesGivesInvalidCa) {
    HttpSession bare("OrvTests", ProxySettings::direct());  // system bundle only
    EXPECT_EQ(fetch(bare, server.url("/tsp")).error, error::kInvalidCa);

    HttpSession wrongRoot("OrvTests", ProxySettings::direct());
    wrongRoot.setTrustSource(PemTrustSource::fromFile(pki("client-ca.pem")));
    EXPECT_EQ(fetch(wrongRoot, server.url("/tsp")).error, error::kInvalidCa);
    EXPECT_EQ(server.requestCount(), 0u) << "nothing is sent over an unverified channel";
}

// Connect-to sends wrong.example to the loopback server on the same port. The certificate does not
// name that host, so the handshake stops before any request.
TEST_F(NetTls, CertificateForOtherNamesGivesCommonNameInvalid) {
    const std::string port = std::to_string(server.port());
    tree.set("ORVSIGNER_NET_CONNECT_TO", "wrong.example:" + port + ":127.0.0.1:" + port);
    EXPECT_EQ(fetch(trustingSession(), "https://wrong.example:" + port + "/tsp").error,
              error::kCertCommonNameInvalid);
    EXPECT_EQ(server.requestCount(), 0u);
}

// The URL gives no port, so 443 is used, and the mapping for name:443 reaches the loopback server.
// The Host header then carries the bare name without a port.
TEST_F(NetTls, ConnectToSendsFixedPort443ToTheLoopbackServer) {
    tree.set("ORVSIGNER_NET_CONNECT_TO", "act.teste.orv.example:443:127.0.0.1:" + std::to_string(server.port()));
    auto o = fetch(trustingSession(), "https://act.teste.orv.example/tsp", "POST", "q");
    ASSERT_EQ(o.error, 0u);
    EXPECT_EQ(o.body, "token");
    EXPECT_EQ(server.requests().at(0).header("Host"), "act.teste.orv.example");
}

TEST_F(NetTls, ExpiredServerCertificateGivesDateInvalid) {
    // The server presents the server-expired files instead of the default server pair.
    LoopbackHttpServer expired(serverTls("server-expired"));
    expired.serve("/tsp", Response::ok("token"));
    EXPECT_EQ(fetch(trustingSession(), expired.url("/tsp")).error, error::kCertDateInvalid);
}

TEST_F(NetTls, HandshakeThatNeverStartsGivesTimeoutAfterTheConnectTimeout) {
    // Accepts the TCP connection and never speaks TLS.
    orv::net::testing::LoopbackTcpServer mute([](orv::net::testing::LoopbackTcpServer::Peer& p) { p.waitForStop(); });
    // The 400 ms connect limit also bounds the handshake. The fixture's destructor restores the
    // saved value.
    NetOptions::setConnectTimeout(std::chrono::milliseconds(400));
    auto start = std::chrono::steady_clock::now();
    auto o = fetch(trustingSession(), "https://127.0.0.1:" + std::to_string(mute.port()) + "/tsp");
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.error, error::kTimeout);
    EXPECT_GE(took, std::chrono::milliseconds(350));
    EXPECT_LT(took, std::chrono::seconds(15)) << "far below the fixture's 30 s time-outs";
}

// The constructor throws both on text with no PEM block and on a block whose body is not a
// certificate. root-ca.pem holds exactly one certificate.
TEST_F(NetTls, TrustSourceWithGarbageIsRefusedWhenMade) {
    EXPECT_THROW(PemTrustSource("not a certificate"), std::runtime_error);
    EXPECT_THROW(PemTrustSource("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"),
                 std::runtime_error);
    EXPECT_EQ(PemTrustSource::fromFile(pki("root-ca.pem"))->size(), 1u);
}

// The TLS server redirects to a plain http URL. The fetch fails with kHttpsToHttpOnRedirect, and
// the plain server never sees a request.
TEST_F(NetTls, RedirectFromHttpsToHttpIsRefused) {
    LoopbackHttpServer plain;
    plain.serve("/landing", Response::ok("plain"));
    server.serve("/down", Response::redirect(plain.url("/landing")));
    EXPECT_EQ(fetch(trustingSession(), server.url("/down")).error, error::kHttpsToHttpOnRedirect);
    EXPECT_EQ(plain.requestCount(), 0u);
}

// None presents nothing, Good presents the client pair, and Foreign presents the client-foreign
// pair.
enum class Cred { None, Good, Foreign };

struct ClientCase {
    const char* name;
    int maxVersion;
    bool required;
    Cred cred;
    NetError expectedError;
    // The server must record an empty subject when this is nullptr.
    const char* expectedSubjectCn;  // nullptr: no certificate seen
};
// Readable test names in CTest.
inline void PrintTo(const ClientCase& c, std::ostream* os) { *os << c.name; }

class NetTlsClient : public NetTest, public ::testing::WithParamInterface<ClientCase> {};

// The Tls12 cases cap the server at TLS1_2_VERSION. A failed send must leave the server with no
// recorded request, and a success must show the expected subject, or none.
TEST_P(NetTlsClient, ClientCertificateOutcome) {
    const auto& c = GetParam();
    TlsOptions o = serverTls();
    o.clientCa = pki("client-ca.pem");
    o.requireClientCertificate = c.required;
    o.maxVersion = c.maxVersion;
    LoopbackHttpServer mutual(o);
    mutual.serve("/tsp", Response::ok("token"));

    HttpRequest req(trustingSession(), HttpConnection::fromUrl(*crackUrl(mutual.url("/tsp"))));
    ASSERT_EQ(req.open("POST", "/tsp"), 0u);
    if (c.cred != Cred::None) {
        std::string base = c.cred == Cred::Good ? "client" : "client-foreign";
        auto cred = ClientCredential::fromPemFiles(pki(base + ".pem"), pki(base + ".key"));
        ASSERT_TRUE(cred);
        ASSERT_EQ(req.setClientCredential(*cred), 0u);
    }
    EXPECT_EQ(req.send("q"), c.expectedError) << req.failureText();
    if (c.expectedError == 0) {
        EXPECT_EQ(req.statusCode(), 200);
        auto r = mutual.requests().at(0);
        if (c.expectedSubjectCn)
            EXPECT_NE(r.clientCertificateSubject.find(c.expectedSubjectCn), std::string::npos)
                << r.clientCertificateSubject;
        else
            EXPECT_TRUE(r.clientCertificateSubject.empty());
    } else {
        EXPECT_EQ(mutual.requestCount(), 0u);
    }
}

// A missing required certificate gives kClientAuthCertNeeded under both version settings, and the
// foreign one gives kSecurityChannelError. When the certificate is optional, sending none still
// succeeds.
INSTANTIATE_TEST_SUITE_P(
    NetClientCertificates, NetTlsClient,
    ::testing::Values(
        ClientCase{"RequiredMissingTls13", 0, true, Cred::None, error::kClientAuthCertNeeded, nullptr},
        ClientCase{"RequiredMissingTls12", TLS1_2_VERSION, true, Cred::None, error::kClientAuthCertNeeded, nullptr},
        ClientCase{"RequiredGivenTls13", 0, true, Cred::Good, 0, "CN=Net Test Client"},
        ClientCase{"RequiredGivenTls12", TLS1_2_VERSION, true, Cred::Good, 0, "CN=Net Test Client"},
        ClientCase{"ForeignRefusedTls13", 0, true, Cred::Foreign, error::kSecurityChannelError, nullptr},
        ClientCase{"ForeignRefusedTls12", TLS1_2_VERSION, true, Cred::Foreign, error::kSecurityChannelError, nullptr},
        ClientCase{"OptionalMissing", 0, false, Cred::None, 0, nullptr},
        ClientCase{"OptionalGiven", 0, false, Cred::Good, 0, "CN=Net Test Client"}),
    [](const ::testing::TestParamInfo<ClientCase>& info) { return std::string(info.param.name); });

// A credential pairing client.pem with server.key loads but fails keyMatches, and the request
// refuses it. The good one is accepted afterwards on the same request. A missing file makes
// fromPemFiles return empty.
TEST_F(NetTls, KeyOfAnotherCertificateIsRefused) {
    auto good = ClientCredential::fromPemFiles(pki("client.pem"), pki("client.key"));
    auto mismatched = ClientCredential::fromPemFiles(pki("client.pem"), pki("server.key"));
    ASSERT_TRUE(good && mismatched);
    EXPECT_TRUE(good->keyMatches());
    EXPECT_FALSE(mismatched->keyMatches());
    HttpRequest req(trustingSession(), HttpConnection::fromUrl(*crackUrl(server.url("/tsp"))));
    ASSERT_EQ(req.open("GET", "/tsp"), 0u);
    EXPECT_EQ(req.setClientCredential(*mismatched), error::kClientAuthNotSetUp);
    EXPECT_EQ(req.setClientCredential(*good), 0u);
    EXPECT_FALSE(ClientCredential::fromPemFiles(pki("missing.pem"), pki("client.key")));
}

#ifdef ORV_TEST_PKI_DIR
// Compiled only when ORV_TEST_PKI_DIR is defined, and skipped when that directory has no
// tls-server.pem.
TEST_F(NetTls, SuiteTestPkiServerIsTrustedThroughItsRoot) {
    const std::filesystem::path dir(ORV_TEST_PKI_DIR);
    if (!std::filesystem::exists(dir / "tls-server.pem")) GTEST_SKIP() << "suite test PKI not built";
    TlsOptions o;
    o.certificateChain = dir / "tls-server.pem";
    o.privateKey = dir / "tls-server.key";
    LoopbackHttpServer suite(o);
    suite.serve("/x", Response::ok("suite"));
    // The root, and the intermediate when the server's file does not carry it.
    std::string pem;
    // Both files are joined into one PEM text, and the trust source is built from that text.
    for (const char* f : {"root-ca.pem", "intermediate-ca.pem"}) {
        std::ifstream in(dir / f);
        pem += std::string(std::istreambuf_iterator<char>(in), {});
    }
    HttpSession s("OrvTests", ProxySettings::direct());
    s.setTrustSource(std::make_shared<PemTrustSource>(pem));
    auto out = fetch(s, suite.url("/x"));
    EXPECT_EQ(out.error, 0u);
    EXPECT_EQ(out.body, "suite");
}
#endif

}  // namespace
}  // namespace orv::net::test
