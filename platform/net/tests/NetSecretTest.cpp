// Passwords held by sessions and requests: the wipe overwrites a text's whole
// buffer, and replacing credentials (on a request, on a session) keeps
// working as before: the new ones are used, close() brings back the
// connection's.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "platform/net/ProxySettings.h"

namespace orv::net::test {
namespace {

using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::Response;

// The string keeps its buffer after the wipe, so the bytes can be looked at
// where they were: every one of them, up to the capacity, is zero.
bool bufferIsZero(const char* data, std::size_t capacity) {
    return std::all_of(data, data + capacity, [](char c) { return c == 0; });
}

TEST(NetSecret, WipeOverwritesTheWholeBuffer) {
    orv::testing::TempStateTree tree;
    struct Case {
        const char* name;
        std::string first;   // the text once held
        std::string second;  // assigned over it before the wipe ("" keeps the first)
    };
    const Case cases[] = {
        {"short", "pw", ""},
        {"long", std::string(300, 'k'), ""},
        {"long-then-shorter", std::string(300, 'k'), "short"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string secret = c.first;
        if (!c.second.empty()) secret = c.second;  // leaves the first text's tail behind
        const char* data = secret.data();
        const std::size_t capacity = secret.capacity();
        wipeSecret(secret);
        EXPECT_TRUE(secret.empty());
        ASSERT_EQ(secret.data(), data) << "the same buffer, not a new one";
        EXPECT_TRUE(bufferIsZero(data, capacity));
    }
}

class NetSecretUse : public NetTest {
protected:
    HttpSession session{"OrvSigner", ProxySettings::direct()};
    LoopbackHttpServer server;

    int statusWith(HttpRequest& req) {
        if (req.send() != 0u) return -1;
        return req.statusCode();
    }
};

TEST_F(NetSecretUse, ReplacedServerCredentialsAreTheOnesSent) {
    server.serveWithBasicAuth("/private", "ana", std::string(40, 'p'), Response::ok("granted"));
    HttpConnection connection = HttpConnection::fromUrl(*crackUrl(server.url("/private")));
    connection.user = "ana";
    connection.password = "wrong";
    HttpRequest req(session, connection);
    ASSERT_EQ(req.open("GET", "/private"), 0u);
    EXPECT_EQ(statusWith(req), 401) << "the connection's password";
    // Replaced by a longer one, then by a shorter wrong one, then the right one again.
    ASSERT_EQ(req.setCredentials("ana", std::string(40, 'p')), 0u);
    EXPECT_EQ(statusWith(req), 200);
    ASSERT_EQ(req.setCredentials("ana", "x"), 0u);
    EXPECT_EQ(statusWith(req), 401);
    ASSERT_EQ(req.setCredentials("ana", std::string(40, 'p')), 0u);
    EXPECT_EQ(statusWith(req), 200);
    // close() brings back the connection's own.
    req.close();
    ASSERT_EQ(req.open("GET", "/private"), 0u);
    EXPECT_EQ(statusWith(req), 401);
}

TEST_F(NetSecretUse, SessionCopiesAndReplacedProxiesKeepTheirValues) {
    HttpSession a("agent", ProxySettings::manual("proxy.example", 3128, "ana", std::string(64, 's')));
    HttpSession b(a);
    EXPECT_EQ(b.proxy().password, std::string(64, 's'));
    HttpSession c;
    c = b;
    EXPECT_EQ(c.proxy().password, std::string(64, 's'));
    EXPECT_EQ(c.agent(), "agent");
    HttpSession d(std::move(b));
    EXPECT_EQ(d.proxy().password, std::string(64, 's'));
    EXPECT_TRUE(b.proxy().password.empty()) << "nothing left in the moved-from session";
    c.setProxy(ProxySettings::manual("proxy.example", 3128, "ana", "pw"));
    EXPECT_EQ(c.proxy().password, "pw");
    EXPECT_EQ(c.proxy().server, "proxy.example");
    a = std::move(c);
    EXPECT_EQ(a.proxy().password, "pw");
    EXPECT_TRUE(c.proxy().password.empty());
    a.setProxy(ProxySettings::direct());
    EXPECT_TRUE(a.proxy().password.empty());
    EXPECT_EQ(a.proxy().mode, ProxySettings::Mode::Direct);
}

}  // namespace
}  // namespace orv::net::test
