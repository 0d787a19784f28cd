// Raw TCP: a framed exchange, refusals, time-outs, early closes and resets,
// and the test-only connect-to redirection of a named host.

#include <chrono>
#include <string>

#include <ostream>

#include <gtest/gtest.h>

#include "platform/net/TcpConnection.h"
#include "platform/net/testing/LoopbackListener.h"
#include "platform/net/testing/LoopbackTcpServer.h"
#include "platform/os/LastError.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::net {
namespace {

using namespace std::chrono_literals;
using orv::net::testing::LoopbackTcpServer;

// Length-prefixed echo as the time-stamp protocol frames it: 4 bytes of
// length (counting the flag byte), a flag byte, the message.
void framedEcho(LoopbackTcpServer::Peer& peer) {
    // Reads the 4 length bytes and the flag together. If the peer closes before all 5 arrive, the
    // echo simply ends.
    auto head = peer.readExact(5);
    if (!head) return;
    // The length is big-endian: byte 0 is the most significant.
    std::uint32_t len = (std::uint8_t((*head)[0]) << 24) | (std::uint8_t((*head)[1]) << 16) |
                        (std::uint8_t((*head)[2]) << 8) | std::uint8_t((*head)[3]);
    // The length counts the flag byte, so the message is one byte shorter.
    auto msg = peer.readExact(len - 1);
    if (!msg) return;
    // The reply keeps the length bytes and replaces the flag with 0x05, so it is as long as the
    // request.
    peer.write(head->substr(0, 4) + std::string(1, '\x05') + *msg);
}

// For a 77-byte message the length is 78, written as 00 00 00 4e, followed by a zero flag byte.
std::string frame(const std::string& msg) {
    std::uint32_t len = static_cast<std::uint32_t>(msg.size() + 1);
    std::string out;
    out += static_cast<char>(len >> 24);
    out += static_cast<char>(len >> 16);
    out += static_cast<char>(len >> 8);
    out += static_cast<char>(len);
    out += '\0';
    return out + msg;
}

// Clears the connect-to redirection so each test reaches exactly the address it names, unless it
// sets one itself.
class NetTcp : public ::testing::Test {
protected:
    NetTcp() { tree.set("ORVSIGNER_NET_CONNECT_TO", ""); }
    orv::testing::TempStateTree tree;
};

TEST_F(NetTcp, FramedExchangeRoundTrips) {
    LoopbackTcpServer server(framedEcho);
    TcpConnection c;
    ASSERT_EQ(c.connect("127.0.0.1", server.port(), 2s), 0u);
    std::string request(77, 'r');
    std::string framed = frame(request);
    // 77 bytes of message plus the flag byte give 78, which is 0x4e.
    EXPECT_EQ(framed.substr(0, 5), std::string("\x00\x00\x00\x4e\x00", 5));
    ASSERT_EQ(c.sendAll(framed.data(), framed.size(), 2s), 0u);
    char head[5];
    ASSERT_EQ(c.receiveExact(head, 5, 2s), 0u);
    // The echo returns the request's length bytes, so the last one is 0x4e again.
    EXPECT_EQ(head[3], '\x4e');
    std::string body(77, '\0');
    ASSERT_EQ(c.receiveExact(body.data(), body.size(), 2s), 0u);
    EXPECT_EQ(body, request);
}

TEST_F(NetTcp, NamedHostReachesTheLoopbackServerThroughConnectTo) {
    LoopbackTcpServer server(framedEcho);
    // The value has the form host:port:address:port. It sends act.teste.orv.example port 318 to
    // the loopback server's real port.
    tree.set("ORVSIGNER_NET_CONNECT_TO", "act.teste.orv.example:318:127.0.0.1:" + std::to_string(server.port()));
    TcpConnection c;
    ASSERT_EQ(c.connect("act.teste.orv.example", 318, 2s), 0u);
    EXPECT_EQ(server.accepted() >= 0, true);
    std::string f = frame("x");
    ASSERT_EQ(c.sendAll(f.data(), f.size(), 2s), 0u);
    char reply[6];
    // The reply to frame("x") is 6 bytes: 4 length bytes, the 0x05 flag, and 'x' at index 5.
    ASSERT_EQ(c.receiveExact(reply, 6, 2s), 0u);
    EXPECT_EQ(reply[5], 'x');
}

// The listener is destroyed at the end of the block, so nothing listens on its port when the
// connect runs.
TEST_F(NetTcp, RefusedConnectionGivesCannotConnect) {
    std::uint16_t freePort;
    {
        orv::net::testing::LoopbackListener closed([](int) {});
        freePort = closed.port();
    }
    TcpConnection c;
    // A refusal shows up in three places: the returned code, the saved errno, and lastError(). The
    // connection stays closed.
    EXPECT_EQ(c.connect("127.0.0.1", freePort, 2s), error::kCannotConnect);
    EXPECT_EQ(c.lastErrno(), ECONNREFUSED);
    EXPECT_EQ(orv::os::lastError(), error::kCannotConnect);
    EXPECT_FALSE(c.isOpen());
}

// An empty host and port 0 are refused before any connect. Send and receive on a connection that
// never opened give kIncorrectHandleState.
TEST_F(NetTcp, BadArgumentsAreRefused) {
    TcpConnection c;
    EXPECT_EQ(c.connect("", 80, 1s), error::kInvalidParameter);
    EXPECT_EQ(c.connect("127.0.0.1", 0, 1s), error::kInvalidParameter);
    char b;
    EXPECT_EQ(c.receiveExact(&b, 1, 1s), error::kIncorrectHandleState);
    EXPECT_EQ(c.sendAll("x", 1, 1s), error::kIncorrectHandleState);
}

// The peer accepts and then never writes. The 300 ms limit must pass with a 50 ms allowance below,
// while 15 s is only a loose upper bound.
TEST_F(NetTcp, SilentPeerGivesTimeoutWithinTheLimit) {
    LoopbackTcpServer server([](LoopbackTcpServer::Peer& p) { p.waitForStop(); });
    TcpConnection c;
    ASSERT_EQ(c.connect("127.0.0.1", server.port(), 2s), 0u);
    char b[4];
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.receiveExact(b, 4, 300ms), error::kTimeout);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 15s);
}

// reset selects an RST over an orderly close, and expected is the error receiveExact must return
// for it.
struct EarlyEndCase {
    const char* name;
    bool reset;
    NetError expected;
};
// Readable test names in CTest.
inline void PrintTo(const EarlyEndCase& c, std::ostream* os) { *os << c.name; }
class NetTcpEarlyEnd : public NetTcp, public ::testing::WithParamInterface<EarlyEndCase> {};

// The peer sends 2 of the 10 bytes asked for and then ends. An orderly close gives
// kConnectionAborted, and a reset gives kConnectionReset.
TEST_P(NetTcpEarlyEnd, PeerEndingBeforeTheCountGivesItsError) {
    const bool reset = GetParam().reset;
    LoopbackTcpServer server([reset](LoopbackTcpServer::Peer& p) {
        p.readExact(1);
        p.write("ab");
        if (reset) p.reset();
    });
    TcpConnection c;
    ASSERT_EQ(c.connect("127.0.0.1", server.port(), 2s), 0u);
    // The peer first waits for this byte, so the client is connected before the peer writes and
    // ends.
    ASSERT_EQ(c.sendAll("q", 1, 2s), 0u);
    // The close or reset follows the two bytes: the read waits for it.
    char b[10];
    EXPECT_EQ(c.receiveExact(b, sizeof b, 2s), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(NetTcpEarlyEnds, NetTcpEarlyEnd,
                         ::testing::Values(EarlyEndCase{"OrderlyClose", false, error::kConnectionAborted},
                                           EarlyEndCase{"Reset", true, error::kConnectionReset}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether the wait sees the reset itself or a zero-byte read, the 64 KiB send that follows must
// end in one of the two connection errors.
TEST_F(NetTcp, SendingToAClosedPeerFailsWithoutSignal) {
    LoopbackTcpServer server([](LoopbackTcpServer::Peer& p) {
        p.readExact(1);
        p.reset();
    });
    TcpConnection c;
    ASSERT_EQ(c.connect("127.0.0.1", server.port(), 2s), 0u);
    ASSERT_EQ(c.sendAll("q", 1, 2s), 0u);
    // Wait until the reset has arrived.
    char b;
    std::size_t n = 0;
    NetError first = c.receiveSome(&b, 1, &n, 5s);
    EXPECT_TRUE(first == error::kConnectionReset || (first == 0 && n == 0)) << first;
    // 1 << 16 is 65536 bytes.
    std::string lots(1 << 16, 'x');
    NetError e = c.sendAll(lots.data(), lots.size(), 2s);
    // The process is still here: MSG_NOSIGNAL kept SIGPIPE away.
    EXPECT_TRUE(e == error::kConnectionReset || e == error::kConnectionAborted) << e;
}

// receiveSome reports an orderly close as success with zero bytes, which ends the loop.
// receiveExact reports the same close as kConnectionAborted.
TEST_F(NetTcp, ReceiveSomeSeesAnOrderlyClose) {
    LoopbackTcpServer server([](LoopbackTcpServer::Peer& p) { p.write("hi"); });
    TcpConnection c;
    ASSERT_EQ(c.connect("127.0.0.1", server.port(), 2s), 0u);
    std::string got;
    char b[8];
    for (;;) {
        std::size_t n = 0;
        ASSERT_EQ(c.receiveSome(b, sizeof b, &n, 2s), 0u);
        if (n == 0) break;
        got.append(b, n);
    }
    EXPECT_EQ(got, "hi");
}

}  // namespace
}  // namespace orv::net
