// Transfers that never end on their own: a peer that stays silent, or one
// that drips a byte just inside every receive time-out. Each ends with the
// time-out error (12002) within the overall deadline that follows the
// receive time-out, over HTTP and over raw TCP; one that runs below the rate
// floor ends within about one receive time-out, while a slow but steady one
// is read whole.

#include <chrono>
#include <string>

#include <ostream>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "platform/net/NetOptions.h"
#include "platform/net/TcpConnection.h"
#include "platform/net/testing/LoopbackTcpServer.h"

namespace orv::net::test {
namespace {

using namespace std::chrono_literals;
using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::LoopbackTcpServer;
using orv::net::testing::Response;

struct EndlessCase {
    const char* name;
    Response response;
    bool sendFails;  // the head never completes: send() itself fails
};

std::ostream& operator<<(std::ostream& os, const EndlessCase& c) { return os << c.name; }

Response silentBody() {
    Response r = Response::ok("never sent");
    r.framing = Response::Framing::SilentBody;
    return r;
}

// Reads the body to its end: 0 when whole, else the error that cut it.
NetError readToTheEnd(HttpRequest& req) {
    char buf[64];
    std::size_t n = 0;
    NetError e = 0;
    do {
        e = req.read(buf, sizeof buf, &n);
    } while (e == 0 && n > 0);
    return e;
}

class NetHttpEndless : public NetTest, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(NetHttpEndless, EndsWithTimeoutWithinTheOverallDeadline) {
    const auto& c = GetParam();
    LoopbackHttpServer server;
    server.serve("/x", c.response);
    HttpSession session("OrvSigner", ProxySettings::direct());
    session.setReceiveTimeout(400ms);
    ASSERT_EQ(session.transferDeadline(), 1600ms);

    const auto start = std::chrono::steady_clock::now();
    auto parts = crackUrl(server.url("/x"));
    HttpRequest req(session, HttpConnection::fromUrl(*parts));
    ASSERT_EQ(req.open("GET", "/x"), 0u);
    NetError e = req.send();
    if (c.sendFails) {
        EXPECT_EQ(e, error::kTimeout);
    } else {
        ASSERT_EQ(e, 0u) << "the head arrived";
        EXPECT_EQ(readToTheEnd(req), error::kTimeout);
        EXPECT_FALSE(req.bodyComplete());
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // The deadline (1.6 s) plus slack for a loaded sanitizer build; far below "for ever".
    EXPECT_LT(took, 10s);
    server.stop();
}

INSTANTIATE_TEST_SUITE_P(
    NetEndless, NetHttpEndless,
    ::testing::Values(EndlessCase{"stallBeforeTheHead", Response::silent(), true},
                      EndlessCase{"stallInsideTheBody", silentBody(), false},
                      // 200 ms between bytes: never 400 ms of silence, yet 1 MB would take days.
                      EndlessCase{"dripInsideTheBody", Response::drip(1u << 20, 200ms), false}),
    [](const auto& info) { return std::string(info.param.name); });

class NetTcpDeadline : public NetTest {};

TEST_F(NetTcpDeadline, DrippingPeerEndsAtTheDeadline) {
    LoopbackTcpServer server([](LoopbackTcpServer::Peer& p) {
        while (!p.waitForStop(100ms))
            if (!p.write("x")) return;
    });
    TcpConnection c;
    ASSERT_EQ(c.connect("127.0.0.1", server.port(), 2s), 0u);
    c.setDeadline(std::chrono::steady_clock::now() + NetOptions::transferDeadline(300ms));
    char b[1 << 16];
    const auto start = std::chrono::steady_clock::now();
    // Each receive alone would succeed (a byte every 100 ms, time-out 300 ms).
    EXPECT_EQ(c.receiveExact(b, sizeof b, 300ms), error::kTimeout);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 5s);
    server.stop();
}

// ---- the rate floor ------------------------------------------------------------
// A byte every 2 s under a receive time-out of 3 s: never silent for a whole
// time-out, and the overall deadline (12 s) far away. The floor ends it
// within twice the time-out, with the time-out error.

TEST_F(NetTcpDeadline, HttpBelowTheRateFloorEndsWithinTwoReceiveTimeouts) {
    LoopbackHttpServer server;
    server.serve("/x", Response::drip(1u << 20, 2s));
    HttpSession session("OrvSigner", ProxySettings::direct());
    session.setReceiveTimeout(3s);
    const auto start = std::chrono::steady_clock::now();
    HttpRequest req(session, HttpConnection::fromUrl(*crackUrl(server.url("/x"))));
    ASSERT_EQ(req.open("GET", "/x"), 0u);
    ASSERT_EQ(req.send(), 0u) << "the head arrived";
    EXPECT_EQ(readToTheEnd(req), error::kTimeout);
    EXPECT_FALSE(req.bodyComplete());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
    server.stop();
}

TEST_F(NetTcpDeadline, TcpBelowTheRateFloorEndsWithinTwoReceiveTimeouts) {
    LoopbackTcpServer server([](LoopbackTcpServer::Peer& p) {
        while (!p.waitForStop(2s))
            if (!p.write("x")) return;
    });
    TcpConnection c;
    ASSERT_EQ(c.connect("127.0.0.1", server.port(), 2s), 0u);
    c.setRateFloor(NetOptions::kMinimumTransferRate, 3s);
    char b[1 << 16];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.receiveExact(b, sizeof b, 3s), error::kTimeout);
    const auto took = std::chrono::steady_clock::now() - start;
    // The first byte comes after 2 s; the floor's span of 3 s counts from it.
    EXPECT_GE(took, 4s);
    EXPECT_LT(took, 2s + 6s);
    server.stop();
}

// Slow but steady (20 kB/s), and a peer that thinks before its first byte:
// both above the floor, both read whole.
TEST_F(NetTcpDeadline, TcpSteadyOrLateButFastPeersPassTheFloor) {
    LoopbackTcpServer steady([](LoopbackTcpServer::Peer& p) {
        const std::string piece(2000, 's');
        for (int i = 0; i < 30; ++i)
            if ((i > 0 && p.waitForStop(100ms)) || !p.write(piece)) return;
        p.waitForStop(5s);
    });
    LoopbackTcpServer late([](LoopbackTcpServer::Peer& p) {
        if (p.waitForStop(1500ms) || !p.write(std::string(10000, 'l'))) return;
        p.waitForStop(5s);
    });
    for (LoopbackTcpServer* server : {&steady, &late}) {
        TcpConnection c;
        ASSERT_EQ(c.connect("127.0.0.1", server->port(), 2s), 0u);
        c.setRateFloor(NetOptions::kMinimumTransferRate, 1s);
        std::string b(server == &steady ? 60000 : 10000, '\0');
        EXPECT_EQ(c.receiveExact(b.data(), b.size(), 3s), 0u);
        EXPECT_EQ(b.back(), server == &steady ? 's' : 'l');
        server->stop();
    }
}

TEST_F(NetTcpDeadline, CloseClearsTheDeadline) {
    LoopbackTcpServer server([](LoopbackTcpServer::Peer& p) {
        if (p.readExact(1)) p.write("ok");
        p.waitForStop(2s);
    });
    TcpConnection c;
    ASSERT_EQ(c.connect("127.0.0.1", server.port(), 2s), 0u);
    c.setDeadline(std::chrono::steady_clock::now() - 1s);
    EXPECT_EQ(c.sendAll("x", 1, 1s), error::kTimeout);
    c.close();
    ASSERT_EQ(c.connect("127.0.0.1", server.port(), 2s), 0u);
    ASSERT_EQ(c.sendAll("x", 1, 1s), 0u);
    char b[2];
    EXPECT_EQ(c.receiveExact(b, 2, 2s), 0u);
    server.stop();
}

}  // namespace
}  // namespace orv::net::test
