// Response heads cut short: a peer that closes inside the status line or the
// headers, or before the blank line that ends them, has not answered. The
// send fails as a broken receive (kConnectionAborted), over plain HTTP and
// over TLS alike; a status line cut short is no answer at all
// (kInvalidServerResponse); complete heads keep working, with or without a
// body.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "platform/os/LastError.h"

namespace orv::net::test {
namespace {

using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::Response;

struct CutCase {
    const char* name;
    std::string bytes;  // everything the server sends before it closes
    NetError expected = 0;
    int status = 0;     // the status of a head that arrived whole
    std::string body;
};

std::vector<CutCase> cutCases() {
    const NetError aborted = error::kConnectionAborted;
    return {
        {"status-line-then-close", "HTTP/1.1 200 OK\r\n", aborted, 0, {}},
        // No whole status line: as if nothing had been answered.
        {"status-line-without-its-end", "HTTP/1.1 200 OK", error::kInvalidServerResponse, 0, {}},
        {"inside-a-header-name", "HTTP/1.1 200 OK\r\nContent-Ty", aborted, 0, {}},
        {"inside-a-header-value", "HTTP/1.1 200 OK\r\nContent-Type: text/pl", aborted, 0, {}},
        {"after-a-header", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n", aborted, 0, {}},
        {"after-a-zero-length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", aborted, 0, {}},
        {"half-of-the-blank-line", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r", aborted, 0, {}},
        {"final-head-after-100-continue", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n", aborted, 0, {}},
        {"error-status-cut", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n", aborted, 0, {}},
        // Whole heads: the blank line arrived.
        {"whole-head-empty-body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", error::kSuccess, 200, ""},
        {"whole-head-with-body", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", error::kSuccess, 200, "ok"},
        {"whole-head-body-until-close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil close", error::kSuccess,
         200, "until close"},
        {"whole-head-bare-lf", "HTTP/1.1 204 No Content\n\n", error::kSuccess, 204, ""},
    };
}

class NetCutHead : public NetTest, public ::testing::WithParamInterface<bool> {
protected:
    NetCutHead() : server(GetParam() ? std::optional(serverTls()) : std::nullopt) {}
    HttpSession session = trustingSession();
    LoopbackHttpServer server;
};

TEST_P(NetCutHead, HeadCutShortFailsTheSendAsABrokenReceive) {
    for (const auto& c : cutCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/") + c.name;
        server.serve(path, Response::raw(c.bytes));
        auto parts = crackUrl(server.url(path));
        ASSERT_TRUE(parts);
        HttpRequest req(session, HttpConnection::fromUrl(*parts));
        ASSERT_EQ(req.open("GET", path), 0u);
        const NetError e = req.send();
        EXPECT_EQ(e, c.expected) << errorName(e) << " / " << req.failureText();
        if (c.expected != error::kSuccess) {
            EXPECT_EQ(orv::os::lastError(), c.expected);
            EXPECT_EQ(req.statusCode(), 0) << "no status without a whole head";
            EXPECT_FALSE(req.responseHeader("Content-Length"));
            EXPECT_FALSE(req.bodyComplete());
            char buf[8];
            std::size_t n = 1;
            EXPECT_EQ(req.read(buf, sizeof buf, &n), error::kIncorrectHandleState);
            EXPECT_EQ(n, 0u);
        } else {
            EXPECT_EQ(req.statusCode(), c.status);
            EXPECT_EQ(req.body(), c.body);
            EXPECT_TRUE(req.bodyComplete());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, NetCutHead, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Https" : "Http"; });

}  // namespace
}  // namespace orv::net::test
