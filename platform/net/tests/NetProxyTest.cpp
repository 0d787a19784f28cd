// Proxies: from the settings and from the environment, plain relaying and
// CONNECT tunnels, and proxy credentials that reach the proxy and nobody else.

#include <ostream>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "platform/net/testing/LoopbackProxy.h"

namespace orv::net::test {
namespace {

using orv::net::testing::basicAuthorization;
using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::LoopbackProxy;
using orv::net::testing::RecordedRequest;
using orv::net::testing::Response;

// Fixture for the proxy tests: a loopback proxy that demands the pair ana / proxy-pw, a plain
// origin and a TLS origin, all new for each test.
class NetProxy : public NetTest {
protected:
    // Registers the paths the tests fetch: the CRL on the plain origin and /tsp on the TLS origin.
    NetProxy() {
        origin.serve("/ac/lcr.crl", Response::ok("CRL"));
        secureOrigin.serve("/tsp", Response::ok("token"));
    }
    // The defaults match the pair the proxy demands, so passing other values gives a session the
    // proxy should refuse. The test root is trusted so that TLS through a tunnel verifies against
    // the test server.
    HttpSession viaProxy(const std::string& user = "ana", const std::string& password = "proxy-pw") {
        HttpSession s("OrvSigner", ProxySettings::manual("127.0.0.1", proxy.port(), user, password));
        s.setTrustSource(testRoot());
        return s;
    }
    // Checks one request recorded by an origin for both header kinds, so neither the proxy's pair
    // nor any other credentials arrived there.
    static void expectNoCredentials(const RecordedRequest& r) {
        EXPECT_FALSE(r.header("Proxy-Authorization")) << "proxy credentials reached the origin";
        EXPECT_FALSE(r.header("Authorization")) << "credentials reached the origin";
    }

    // A request without these credentials gets status 407, as the refusal tests below show.
    LoopbackProxy proxy{LoopbackProxy::Credentials{"ana", "proxy-pw"}};
    LoopbackHttpServer origin;
    LoopbackHttpServer secureOrigin{serverTls()};
};

// Over plain HTTP the proxy relays the request itself: the target it records is the full origin
// URL, not just the path.
TEST_F(NetProxy, ProxyCredentialsReachOnlyTheProxyOverHttp) {
    auto o = fetch(viaProxy(), origin.url("/ac/lcr.crl"));
    ASSERT_EQ(o.error, 0u);
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(o.body, "CRL");
    auto seen = proxy.requests();
    // seen.back() is the last request the proxy recorded, which is the one that reached the
    // origin.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().header("Proxy-Authorization"), basicAuthorization("ana", "proxy-pw"));
    EXPECT_EQ(seen.back().target, origin.url("/ac/lcr.crl"));
    ASSERT_EQ(origin.requestCount(), 1u);
    expectNoCredentials(origin.requests().at(0));
}

// An https URL goes through a CONNECT tunnel. The credentials ride on the CONNECT, and the origin
// receives the request inside TLS without them.
TEST_F(NetProxy, ProxyCredentialsReachOnlyTheProxyThroughATunnel) {
    auto o = fetch(viaProxy(), secureOrigin.url("/tsp"), "POST", "q");
    ASSERT_EQ(o.error, 0u);
    EXPECT_EQ(o.body, "token");
    auto seen = proxy.requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().method, "CONNECT");
    EXPECT_EQ(seen.back().target, "127.0.0.1:" + std::to_string(secureOrigin.port()));
    EXPECT_EQ(seen.back().header("Proxy-Authorization"), basicAuthorization("ana", "proxy-pw"));
    ASSERT_EQ(secureOrigin.requestCount(), 1u);
    expectNoCredentials(secureOrigin.requests().at(0));
}

// The origin demands srv / srv-pw while the proxy demands ana / proxy-pw. The loop checks every
// request the origin recorded, however many, so no attempt carries the proxy's pair. The last
// request must carry the server's pair.
TEST_F(NetProxy, ServerAndProxyCredentialsGoEachToTheirOwnPeer) {
    origin.serveWithBasicAuth("/private", "srv", "srv-pw", Response::ok("granted"));
    HttpRequest req(viaProxy(), HttpConnection::fromUrl(*crackUrl(origin.url("/private"))));
    ASSERT_EQ(req.open("GET", "/private"), 0u);
    ASSERT_EQ(req.setCredentials("srv", "srv-pw"), 0u);
    ASSERT_EQ(req.send(), 0u);
    EXPECT_EQ(req.body(), "granted");
    for (const auto& r : origin.requests()) {
        EXPECT_FALSE(r.header("Proxy-Authorization"));
        EXPECT_NE(r.header("Authorization"), basicAuthorization("ana", "proxy-pw"));
    }
    EXPECT_EQ(origin.requests().back().header("Authorization"), basicAuthorization("srv", "srv-pw"));
}

// secure selects the TLS origin, which goes through a tunnel, over the plain origin, which is
// relayed.
struct RefusalCase {
    bool secure;
};
// Readable test names in CTest.
inline void PrintTo(const RefusalCase& c, std::ostream* os) { *os << (c.secure ? "tunnel" : "relay"); }
// Derives from NetProxy to reuse its proxy and both origins.
class NetProxyRefusal : public NetProxy, public ::testing::WithParamInterface<RefusalCase> {};

// The session names the proxy but gives no credentials. The 407 arrives as a status with error 0,
// not as a transfer failure.
TEST_P(NetProxyRefusal, MissingProxyCredentialsGiveStatus407) {
    HttpSession s("OrvSigner", ProxySettings::manual("127.0.0.1", proxy.port()));
    s.setTrustSource(testRoot());
    std::string url = GetParam().secure ? secureOrigin.url("/tsp") : origin.url("/ac/lcr.crl");
    auto o = fetch(s, url);
    ASSERT_EQ(o.error, 0u);
    EXPECT_EQ(o.status, 407);
    // The sum covers both cases: neither the relayed request nor the tunnelled one gets past the
    // proxy.
    EXPECT_EQ(origin.requestCount() + secureOrigin.requestCount(), 0u);
}

// The name generator gives the instances the suffixes Relay and Tunnel.
INSTANTIATE_TEST_SUITE_P(NetProxyRefusals, NetProxyRefusal, ::testing::Values(RefusalCase{false}, RefusalCase{true}),
                         [](const ::testing::TestParamInfo<RefusalCase>& i) {
                             return std::string(i.param.secure ? "Tunnel" : "Relay");
                         });

// The session holds the stale password "stale". Credentials set on the request take its place, so
// the proxy answers and the status is 200.
TEST_F(NetProxy, RequestProxyCredentialsReplaceTheSessions) {
    HttpRequest req(viaProxy("ana", "stale"), HttpConnection::fromUrl(*crackUrl(origin.url("/ac/lcr.crl"))));
    ASSERT_EQ(req.open("GET", "/ac/lcr.crl"), 0u);
    ASSERT_EQ(req.setProxyCredentials("ana", "proxy-pw"), 0u);
    ASSERT_EQ(req.send(), 0u);
    EXPECT_EQ(req.statusCode(), 200);
}

// The same env session is reused after no_proxy changes, and its second fetch goes direct. So the
// environment is read per transfer, not once when the session is made.
TEST_F(NetProxy, EnvironmentProxyIsUsedAndBypassedPerNoProxy) {
    LoopbackProxy open;  // no credentials required
    tree.set("http_proxy", open.url());
    HttpSession env("OrvSigner", ProxySettings::fromEnvironment());
    ASSERT_EQ(fetch(env, origin.url("/ac/lcr.crl")).body, "CRL");
    EXPECT_EQ(open.requests().size(), 1u);

    tree.set("no_proxy", "127.0.0.1");
    ASSERT_EQ(fetch(env, origin.url("/ac/lcr.crl")).body, "CRL");
    EXPECT_EQ(open.requests().size(), 1u) << "no_proxy names the host: direct";

    // no_proxy is cleared before this fetch, yet the count stays at one, because a Direct session
    // never consults http_proxy.
    HttpSession direct("OrvSigner", ProxySettings::direct());
    tree.set("no_proxy", "");
    ASSERT_EQ(fetch(direct, origin.url("/ac/lcr.crl")).body, "CRL");
    EXPECT_EQ(open.requests().size(), 1u) << "direct mode ignores the environment";
}

// https_proxy serves https URLs. The proxy records exactly one request, the CONNECT, because the
// request inside the tunnel stays hidden from it.
TEST_F(NetProxy, EnvironmentHttpsProxyServesHttpsUrls) {
    LoopbackProxy open;
    tree.set("https_proxy", open.url());
    HttpSession env("OrvSigner", ProxySettings::fromEnvironment());
    env.setTrustSource(testRoot());
    ASSERT_EQ(fetch(env, secureOrigin.url("/tsp")).body, "token");
    ASSERT_EQ(open.requests().size(), 1u);
    EXPECT_EQ(open.requests().at(0).method, "CONNECT");
}

// url is the proxy address resolveProxy is expected to return; an empty string means no proxy.
struct ResolveCase {
    const char* name;
    ProxySettings settings;
    bool secure;
    const char* url;
};
// Readable test names in CTest.
inline void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }
// Built on NetTest, not NetProxy, because resolving needs no servers.
class NetProxyResolve : public NetTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(NetProxyResolve, ManualServerGetsItsPort) {
    EXPECT_EQ(resolveProxy(GetParam().settings, GetParam().secure).url, GetParam().url);
}

// A bare host gets the port appended. Port 0 falls back to 8080. A URL that already has a port
// keeps it and ignores the given one. A URL without a port gets it, and its trailing slash is
// dropped. An empty server resolves to no proxy, just as Direct does.
INSTANTIATE_TEST_SUITE_P(
    NetProxyResolves, NetProxyResolve,
    ::testing::Values(ResolveCase{"HostGetsPort", ProxySettings::manual("proxy.example", 3128), false, "proxy.example:3128"},
                      ResolveCase{"DefaultPort8080", ProxySettings::manual("proxy.example", 0), true, "proxy.example:8080"},
                      ResolveCase{"UrlKeepsItsPort", ProxySettings::manual("http://proxy.example:8888", 3128), false,
                                  "http://proxy.example:8888"},
                      ResolveCase{"UrlGetsPort", ProxySettings::manual("http://proxy.example/", 3128), false,
                                  "http://proxy.example:3128"},
                      ResolveCase{"EmptyServerIsDirect", ProxySettings::manual("", 3128), false, ""},
                      ResolveCase{"Direct", ProxySettings::direct(), false, ""}),
    [](const ::testing::TestParamInfo<ResolveCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace orv::net::test
