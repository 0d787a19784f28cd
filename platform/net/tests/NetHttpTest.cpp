// Plain HTTP against the loopback server: methods, bodies, statuses, reads,
// framing, time-outs, refusals, header validation, credentials, redirects and
// the test-only connect-to redirection.

#include <dlfcn.h>

#include <chrono>
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "platform/net/detail/ConnectTo.h"
#include "platform/net/testing/LoopbackListener.h"
#include "platform/os/LastError.h"

namespace orv::net::test {
namespace {

using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::RecordedRequest;
using orv::net::testing::Response;

class NetHttp : public NetTest {
protected:
    HttpSession session{"OrvSigner", ProxySettings::direct()};
    LoopbackHttpServer server;
};

TEST_F(NetHttp, GetReturnsBodyAndSendsAgentAndPath) {
    server.serve("/ac/lcr.crl", Response::ok("CRL-BYTES"));
    auto o = fetch(session, server.url("/ac/lcr.crl?x=1"));
    ASSERT_EQ(o.error, 0u);
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(o.body, "CRL-BYTES");
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].path, "/ac/lcr.crl");
    EXPECT_EQ(reqs[0].query, "x=1");
    EXPECT_EQ(reqs[0].header("User-Agent"), "OrvSigner");
    EXPECT_FALSE(reqs[0].header("Expect"));
}

// libcurl and the thirty libraries it brings are loaded by the first
// transfer, not by the process (nor by a server) that never makes one.
TEST(NetLoading, LibcurlIsLoadedByTheFirstTransferOnly) {
    EXPECT_EQ(::dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD), nullptr);
    HttpSession session{"OrvSigner", ProxySettings::direct()};
    LoopbackHttpServer server;
    EXPECT_EQ(::dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD), nullptr);
    server.serve("/a", Response::ok("A"));
    auto o = fetch(session, server.url("/a"));
    ASSERT_EQ(o.error, 0u);
    EXPECT_EQ(o.body, "A");
    void* loaded = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    if (loaded) ::dlclose(loaded);
}

TEST_F(NetHttp, PostSendsBodyWithItsLengthAndTheCallersContentType) {
    server.route("/tsp", [](const RecordedRequest& r) { return Response::ok("echo:" + r.body); });
    auto parts = crackUrl(server.url("/tsp"));
    HttpRequest req(session, HttpConnection::fromUrl(*parts));
    ASSERT_EQ(req.open("POST", parts->objectName()), 0u);
    ASSERT_EQ(req.addHeader("Content-Type: application/timestamp-query"), 0u);
    // The caller's own Content-Length never reaches the wire: the body decides.
    ASSERT_EQ(req.addHeader("Content-Length: 99999"), 0u);
    std::string body("\x30\x03\x02\x01\x00", 5);
    ASSERT_EQ(req.send(body), 0u);
    EXPECT_EQ(req.statusCode(), 200);
    EXPECT_EQ(req.body(), "echo:" + body);
    auto r = server.requests().at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.body, body);
    EXPECT_EQ(r.header("Content-Length"), "5");
    EXPECT_EQ(r.header("Content-Type"), "application/timestamp-query");
}

TEST_F(NetHttp, PostWithoutContentTypeSendsNone) {
    server.serve("/p", Response::ok("ok"));
    auto o = fetch(session, server.url("/p"), "POST", "abc");
    ASSERT_EQ(o.error, 0u);
    auto r = server.requests().at(0);
    EXPECT_FALSE(r.header("Content-Type")) << "libcurl's form type must not be added";
    EXPECT_EQ(r.body, "abc");
}

struct StatusCase {
    int status;
};
// Readable test names in CTest.
inline void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.status; }
class NetHttpStatus : public NetHttp, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(NetHttpStatus, SendSucceedsAndReportsTheStatus) {
    const int status = GetParam().status;
    server.serve("/s", Response::withStatus(status, "body of " + std::to_string(status)));
    auto parts = crackUrl(server.url("/s"));
    HttpRequest req(session, HttpConnection::fromUrl(*parts));
    ASSERT_EQ(req.open("GET", "/s"), 0u);
    req.setFollowRedirects(false);
    ASSERT_EQ(req.send(), 0u);
    EXPECT_EQ(req.statusCode(), status);
    EXPECT_EQ(req.body(), "body of " + std::to_string(status));
}

INSTANTIATE_TEST_SUITE_P(NetStatuses, NetHttpStatus,
                         ::testing::Values(StatusCase{200}, StatusCase{302}, StatusCase{401}, StatusCase{403},
                                           StatusCase{404}, StatusCase{407}, StatusCase{500}, StatusCase{503}),
                         [](const ::testing::TestParamInfo<StatusCase>& i) {
                             return "Status" + std::to_string(i.param.status);
                         });

TEST_F(NetHttp, BodyIsReadInChunksAndContentLengthMatches) {
    server.serve("/ten", Response::ok("0123456789"));
    auto parts = crackUrl(server.url("/ten"));
    HttpRequest req(session, HttpConnection::fromUrl(*parts));
    ASSERT_EQ(req.open("GET", "/ten"), 0u);
    ASSERT_EQ(req.send(), 0u);
    EXPECT_EQ(req.contentLength(), 10u);
    std::string got;
    std::vector<std::size_t> sizes;
    char buf[3];
    for (;;) {
        std::size_t n = 0;
        ASSERT_EQ(req.read(buf, sizeof buf, &n), 0u);
        sizes.push_back(n);
        if (n == 0) break;
        got.append(buf, n);
    }
    EXPECT_EQ(got, "0123456789");
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 3, 3, 1, 0}));
    EXPECT_TRUE(req.bodyComplete());
}

TEST_F(NetHttp, ChunkedBodyArrivesWholeWithoutContentLength) {
    std::string big;
    for (int i = 0; i < 1000; ++i) big += static_cast<char>('a' + i % 26);
    server.serve("/chunked", Response::chunked(big, 7));
    auto parts = crackUrl(server.url("/chunked"));
    HttpRequest req(session, HttpConnection::fromUrl(*parts));
    ASSERT_EQ(req.open("GET", "/chunked"), 0u);
    ASSERT_EQ(req.send(), 0u);
    EXPECT_EQ(req.body(), big);
    EXPECT_FALSE(req.contentLength()) << "a chunked response has no Content-Length";
    EXPECT_TRUE(req.bodyComplete());
}

TEST_F(NetHttp, TruncatedBodyClampsContentLengthAndReportsTheBreak) {
    server.serve("/short", Response::truncated("0123456789", 100));
    auto parts = crackUrl(server.url("/short"));
    HttpRequest req(session, HttpConnection::fromUrl(*parts));
    ASSERT_EQ(req.open("GET", "/short"), 0u);
    ASSERT_EQ(req.send(), 0u);
    EXPECT_EQ(req.statusCode(), 200);
    EXPECT_EQ(req.contentLength(), 10u) << "never more than what arrived";
    EXPECT_FALSE(req.bodyComplete());
    char buf[200];
    std::size_t n = 0;
    ASSERT_EQ(req.read(buf, sizeof buf, &n), 0u);
    EXPECT_EQ(std::string(buf, n), "0123456789");
    EXPECT_EQ(req.read(buf, sizeof buf, &n), error::kConnectionAborted);
    EXPECT_EQ(n, 0u);
}

TEST_F(NetHttp, SilentServerGivesTimeoutAfterTheReceiveTimeout) {
    server.serve("/silent", Response::silent());
    session.setReceiveTimeout(std::chrono::milliseconds(400));
    auto start = std::chrono::steady_clock::now();
    auto o = fetch(session, server.url("/silent"));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.error, error::kTimeout);
    EXPECT_EQ(orv::os::lastError(), error::kTimeout);
    EXPECT_GE(took, std::chrono::milliseconds(350));
    EXPECT_LT(took, std::chrono::seconds(15)) << "far below the fixture's 30 s time-outs";
}

TEST_F(NetHttp, SilenceAfterTheHeadersBreaksTheBodyWithTimeout) {
    Response r = Response::ok("never sent");
    r.framing = Response::Framing::SilentBody;
    server.serve("/stall", r);
    session.setReceiveTimeout(std::chrono::milliseconds(400));
    auto parts = crackUrl(server.url("/stall"));
    HttpRequest req(session, HttpConnection::fromUrl(*parts));
    ASSERT_EQ(req.open("GET", "/stall"), 0u);
    ASSERT_EQ(req.send(), 0u) << "headers arrived";
    EXPECT_EQ(req.statusCode(), 200);
    char buf[16];
    std::size_t n = 0;
    EXPECT_EQ(req.read(buf, sizeof buf, &n), error::kTimeout);
}

TEST_F(NetHttp, ProcessReceiveTimeoutIsTheSessionDefault) {
    NetOptions::setReceiveTimeout(std::chrono::milliseconds(300));
    HttpSession fresh("OrvSigner", ProxySettings::direct());
    EXPECT_EQ(fresh.receiveTimeout(), std::chrono::milliseconds(300));
    server.serve("/silent", Response::silent());
    EXPECT_EQ(fetch(fresh, server.url("/silent")).error, error::kTimeout);
}

TEST_F(NetHttp, RefusedConnectionGivesCannotConnect) {
    std::uint16_t freePort;
    {
        orv::net::testing::LoopbackListener closed([](int) {});
        freePort = closed.port();
    }
    auto o = fetch(session, "http://127.0.0.1:" + std::to_string(freePort) + "/x");
    EXPECT_EQ(o.error, error::kCannotConnect);
}

TEST_F(NetHttp, ServerClosingWithoutAnswerGivesInvalidServerResponse) {
    Response r;
    r.framing = Response::Framing::Close;
    server.serve("/close", r);
    EXPECT_EQ(fetch(session, server.url("/close")).error, error::kInvalidServerResponse);
}

TEST_F(NetHttp, OversizedBodyIsCutAtTheSessionLimit) {
    server.serve("/big", Response::ok(std::string(5000, 'x')));
    session.setMaxResponseBytes(1000);
    auto parts = crackUrl(server.url("/big"));
    HttpRequest req(session, HttpConnection::fromUrl(*parts));
    ASSERT_EQ(req.open("GET", "/big"), 0u);
    ASSERT_EQ(req.send(), 0u);
    EXPECT_LE(req.body().size(), 1000u);
    EXPECT_FALSE(req.bodyComplete());
    std::string sink(2000, '\0');
    std::size_t n = 0, total = 0;
    NetError e = 0;
    while ((e = req.read(sink.data(), sink.size(), &n)) == 0 && n > 0) total += n;
    EXPECT_EQ(e, error::kInternalError);
    EXPECT_LE(total, 1000u);
}

struct HeaderCase {
    const char* caseName;
    const char* line;
    NetError expected;
    const char* name;   // header the server should see (accepted lines)
    const char* value;
};
// Readable test names in CTest.
inline void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.caseName; }
class NetHttpHeader : public NetHttp, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(NetHttpHeader, LinesThatCouldSplitTheRequestAreRefused) {
    const auto& c = GetParam();
    server.serve("/h", Response::ok("ok"));
    auto parts = crackUrl(server.url("/h"));
    HttpRequest req(session, HttpConnection::fromUrl(*parts));
    ASSERT_EQ(req.open("GET", "/h"), 0u);
    EXPECT_EQ(req.addHeader(c.line), c.expected);
    ASSERT_EQ(req.send(), 0u);
    auto r = server.requests().at(0);
    EXPECT_FALSE(r.header("Injected")) << "a header was smuggled in";
    if (c.expected == 0) {
        EXPECT_EQ(r.header(c.name), c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    NetHeaders, NetHttpHeader,
    ::testing::Values(HeaderCase{"Plain", "X-Orv: 1", 0, "X-Orv", "1"},
                      HeaderCase{"TrailingCrLfDropped", "Content-Type: text/xml\r\n", 0, "Content-Type", "text/xml"},
                      HeaderCase{"TabsKept", "X-Tab:\ta\tb", 0, "X-Tab", "a\tb"},
                      HeaderCase{"CrLfInjection", "X-Orv: 1\r\nInjected: yes", error::kInvalidHeader, "", ""},
                      HeaderCase{"LfInjection", "X-Orv: 1\nInjected: yes", error::kInvalidHeader, "", ""},
                      HeaderCase{"CrInjection", "X-Orv: 1\rInjected: yes", error::kInvalidHeader, "", ""},
                      HeaderCase{"DoubleCrLf", "X-Orv: 1\r\n\r\n", error::kInvalidHeader, "", ""},
                      HeaderCase{"NoColon", "No colon here", error::kInvalidHeader, "", ""},
                      HeaderCase{"NoName", ": no name", error::kInvalidHeader, "", ""},
                      HeaderCase{"SpaceInName", "Bad Name: x", error::kInvalidHeader, "", ""}),
    [](const ::testing::TestParamInfo<HeaderCase>& i) { return std::string(i.param.caseName); });

TEST_F(NetHttp, HeaderWithEmbeddedNulIsRefused) {
    server.serve("/h", Response::ok("ok"));
    HttpRequest req(session, HttpConnection::fromUrl(*crackUrl(server.url("/h"))));
    ASSERT_EQ(req.open("GET", "/h"), 0u);
    EXPECT_EQ(req.addHeader(std::string_view("X-Orv: a\0Injected: b", 20)), error::kInvalidHeader);
}

TEST_F(NetHttp, BadVerbsAndPathsAreRefusedAtOpen) {
    HttpRequest req(session, HttpConnection::fromUrl(*crackUrl(server.url("/"))));
    EXPECT_EQ(req.open("GE T", "/"), error::kInvalidParameter);
    EXPECT_EQ(req.open("GET\r\nX: y", "/"), error::kInvalidParameter);
    EXPECT_EQ(req.open("GET", "/a\r\nInjected: 1"), error::kInvalidUrl);
    EXPECT_FALSE(req.isOpen());
    HttpConnection bad;
    bad.host = "evil.example/x@127.0.0.1";
    HttpRequest badHost(session, bad);
    EXPECT_EQ(badHost.open("GET", "/"), error::kInvalidUrl);
}

TEST_F(NetHttp, SpaceInTheObjectNameIsEscaped) {
    server.serve("/a%20b", Response::ok("spaced"));
    HttpRequest req(session, HttpConnection::fromUrl(*crackUrl(server.url("/"))));
    ASSERT_EQ(req.open("GET", "/a b"), 0u);
    ASSERT_EQ(req.send(), 0u);
    EXPECT_EQ(req.body(), "spaced");
}

TEST_F(NetHttp, CallsOutOfOrderGiveHandleStateErrors) {
    HttpRequest req(session, HttpConnection::fromUrl(*crackUrl(server.url("/"))));
    EXPECT_EQ(req.send(), error::kIncorrectHandleState);
    EXPECT_EQ(req.addHeader("X: y"), error::kIncorrectHandleState);
    char b[4];
    std::size_t n = 99;
    EXPECT_EQ(req.read(b, sizeof b, &n), error::kIncorrectHandleState);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(req.statusCode(), 0);
    ASSERT_EQ(req.open("GET", "/"), 0u);
    EXPECT_EQ(req.read(b, sizeof b, &n), error::kIncorrectHandleState) << "nothing sent yet";
}

TEST_F(NetHttp, SendingAgainRepeatsTheRequestWithItsHeaders) {
    int count = 0;
    server.route("/again", [&count](const RecordedRequest&) { return Response::ok(std::to_string(++count)); });
    HttpRequest req(session, HttpConnection::fromUrl(*crackUrl(server.url("/again"))));
    ASSERT_EQ(req.open("POST", "/again"), 0u);
    ASSERT_EQ(req.addHeader("X-Orv: kept"), 0u);
    ASSERT_EQ(req.send("one"), 0u);
    EXPECT_EQ(req.body(), "1");
    ASSERT_EQ(req.send("two"), 0u);
    EXPECT_EQ(req.body(), "2");
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].body, "two");
    EXPECT_EQ(reqs[1].header("X-Orv"), "kept");
}

TEST_F(NetHttp, ServerCredentialsAnswerTheChallenge) {
    server.serveWithBasicAuth("/private", "ana", "s3cret", Response::ok("granted"));
    auto parts = crackUrl(server.url("/private"));
    // Without credentials: 401 reaches the caller.
    EXPECT_EQ(fetch(session, server.url("/private")).status, 401);
    // With them: granted.
    HttpRequest req(session, HttpConnection::fromUrl(*parts));
    ASSERT_EQ(req.open("GET", "/private"), 0u);
    ASSERT_EQ(req.setCredentials("ana", "s3cret"), 0u);
    ASSERT_EQ(req.send(), 0u);
    EXPECT_EQ(req.statusCode(), 200);
    EXPECT_EQ(req.body(), "granted");
    // Wrong ones: 401 again.
    HttpRequest wrong(session, HttpConnection::fromUrl(*parts));
    ASSERT_EQ(wrong.open("GET", "/private"), 0u);
    ASSERT_EQ(wrong.setCredentials("ana", "nope"), 0u);
    ASSERT_EQ(wrong.send(), 0u);
    EXPECT_EQ(wrong.statusCode(), 401);
}

TEST_F(NetHttp, RedirectsAreFollowedOnlyWhenAsked) {
    server.serve("/old", Response::redirect("/new"));
    server.serve("/new", Response::ok("moved here"));
    HttpRequest follow(session, HttpConnection::fromUrl(*crackUrl(server.url("/old"))));
    ASSERT_EQ(follow.open("GET", "/old"), 0u);
    ASSERT_EQ(follow.send(), 0u);
    EXPECT_EQ(follow.statusCode(), 200);
    EXPECT_EQ(follow.body(), "moved here");

    HttpRequest stay(session, HttpConnection::fromUrl(*crackUrl(server.url("/old"))));
    ASSERT_EQ(stay.open("GET", "/old"), 0u);
    stay.setFollowRedirects(false);
    ASSERT_EQ(stay.send(), 0u);
    EXPECT_EQ(stay.statusCode(), 302);
    EXPECT_EQ(stay.responseHeader("Location"), "/new");
}

TEST_F(NetHttp, RedirectLoopGivesRedirectFailed) {
    server.serve("/loop", Response::redirect("/loop"));
    EXPECT_EQ(fetch(session, server.url("/loop")).error, error::kRedirectFailed);
}

TEST_F(NetHttp, CredentialsAreNotCarriedToAnotherHost) {
    LoopbackHttpServer other;
    other.serve("/landing", Response::ok("landed"));
    // "localhost" is another host name than "127.0.0.1", though the same machine.
    std::string elsewhere = other.url("/landing", "localhost");
    server.route("/private", [elsewhere](const RecordedRequest& r) {
        if (!r.header("Authorization"))
            return Response::withStatus(401).header("WWW-Authenticate", "Basic realm=\"orv-test\"");
        return Response::redirect(elsewhere);
    });
    HttpRequest req(session, HttpConnection::fromUrl(*crackUrl(server.url("/private"))));
    ASSERT_EQ(req.open("GET", "/private"), 0u);
    ASSERT_EQ(req.setCredentials("ana", "s3cret"), 0u);
    ASSERT_EQ(req.send(), 0u);
    EXPECT_EQ(req.body(), "landed");
    auto landed = other.requests();
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_FALSE(landed[0].header("Authorization"));
}

TEST_F(NetHttp, ConnectToSendsFixedPort80ToTheLoopbackServer) {
    server.serve("/ac/lcr.crl", Response::ok("CRL"));
    tree.set("ORVSIGNER_NET_CONNECT_TO", "lcr.teste.orv.example:80:127.0.0.1:" + std::to_string(server.port()));
    auto o = fetch(session, "http://lcr.teste.orv.example/ac/lcr.crl");
    ASSERT_EQ(o.error, 0u);
    EXPECT_EQ(o.body, "CRL");
    EXPECT_EQ(server.requests().at(0).header("Host"), "lcr.teste.orv.example");
}

TEST_F(NetHttp, ConnectToAcceptsOnlyLoopbackTargets) {
    tree.set("ORVSIGNER_NET_CONNECT_TO",
             "a.example:80:127.0.0.1:8080,b.example:80:192.0.2.1:80,c.example:80:localhost:81,bad,"
             "d.example:0:127.0.0.1:1,e.example:443:127.0.0.1:70000");
    auto entries = detail::connectToEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].host, "a.example");
    EXPECT_EQ(entries[0].targetPort, 8080);
    EXPECT_EQ(entries[1].target, "localhost");
    EXPECT_FALSE(detail::connectToFor("b.example", 80));
    EXPECT_TRUE(detail::connectToFor("A.EXAMPLE", 80));
}

TEST_F(NetHttp, ExplicitPortOfTheUrlIsHonoured) {
    server.serve("/p", Response::ok("on my port"));
    auto parts = crackUrl(server.url("/p"));
    ASSERT_TRUE(parts->explicitPort);
    EXPECT_EQ(HttpConnection::fromUrl(*parts).effectivePort(), server.port());
    EXPECT_EQ(fetch(session, server.url("/p")).body, "on my port");
}

}  // namespace
}  // namespace orv::net::test
