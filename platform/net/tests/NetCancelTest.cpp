// Cancellation of network waits: a request to a peer that accepts and never
// answers ends soon after the thread's cancellation scope says stop, with
// kOperationCancelled and never a success, over HTTP (before the head and
// inside the body) and over raw TCP. The time-outs are far away, so only the
// cancellation can end the wait.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "platform/net/Cancellation.h"
#include "platform/net/TcpConnection.h"
#include "platform/net/testing/LoopbackTcpServer.h"

namespace orv::net::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::LoopbackTcpServer;
using orv::net::testing::Response;

Response silentBody() {
    Response r = Response::ok("never sent");
    r.framing = Response::Framing::SilentBody;
    return r;
}

struct CancelCase {
    const char* name;
    bool tcp;       // raw TCP; else an HTTP POST
    Response http;  // what the HTTP server does
};

std::ostream& operator<<(std::ostream& os, const CancelCase& c) { return os << c.name; }

class NetCancel : public NetTest, public ::testing::WithParamInterface<CancelCase> {
protected:
    NetError exchange(const CancelCase& c, LoopbackHttpServer& http, LoopbackTcpServer& tcp) {
        if (c.tcp) {
            TcpConnection conn;
            if (NetError e = conn.connect("127.0.0.1", tcp.port(), 5s)) return e;
            if (NetError e = conn.sendAll("\0\0\0\1\0", 5, 30s)) return e;
            char answer[5];
            return conn.receiveExact(answer, sizeof answer, 30s);
        }
        HttpSession session("OrvSigner", ProxySettings::direct());
        session.setReceiveTimeout(30s);
        HttpRequest req(session, HttpConnection::fromUrl(*crackUrl(http.url("/tsa"))));
        if (NetError e = req.open("POST", "/tsa")) return e;
        const NetError e = req.send("query");
        // A cancelled transfer keeps nothing of what arrived.
        if (e != 0) {
            EXPECT_EQ(req.statusCode(), 0);
        }
        return e;
    }
};

TEST_P(NetCancel, ASilentPeerIsLeftSoonAfterTheScopeSaysStop) {
    const CancelCase& c = GetParam();
    LoopbackHttpServer http;
    http.serve("/tsa", c.http);
    LoopbackTcpServer tcp([](LoopbackTcpServer::Peer& p) { p.waitForStop(); });

    std::atomic<bool> stop{false};
    std::atomic<Clock::rep> stoppedAt{0};
    std::thread canceller([&] {
        std::this_thread::sleep_for(400ms);
        stoppedAt = Clock::now().time_since_epoch().count();
        stop = true;
    });
    NetError e = 0;
    {
        CancelScope scope([&] { return stop.load(); });
        e = exchange(c, http, tcp);
    }
    const auto ended = Clock::now();
    canceller.join();
    EXPECT_EQ(e, error::kOperationCancelled) << errorName(e);
    ASSERT_TRUE(stop.load()) << "the exchange ended before the cancellation";
    const auto late = ended - Clock::time_point(Clock::duration(stoppedAt.load()));
    EXPECT_LT(late, 1s) << "the wait went on after the cancellation";
    http.stop();
    tcp.stop();
}

INSTANTIATE_TEST_SUITE_P(Table, NetCancel,
                         ::testing::Values(CancelCase{"httpSilentBeforeTheHead", false, Response::silent()},
                                           CancelCase{"httpSilentInsideTheBody", false, silentBody()},
                                           CancelCase{"tcpSilentPeer", true, Response::silent()}),
                         [](const auto& info) { return std::string(info.param.name); });

// A scope counts on its own thread, while it lives, with the scopes it nests
// in; a check that throws counts as stop.
TEST(NetCancelScope, CountsOnItsThreadWhileItLivesWithItsOuterScopes) {
    EXPECT_FALSE(CancelScope::cancelRequested());
    {
        CancelScope outer([] { return true; });
        EXPECT_TRUE(CancelScope::cancelRequested());
        bool elsewhere = true;
        std::thread([&] { elsewhere = CancelScope::cancelRequested(); }).join();
        EXPECT_FALSE(elsewhere);
        {
            CancelScope inner([] { return false; });
            EXPECT_TRUE(CancelScope::cancelRequested()) << "the outer scope still counts";
        }
    }
    EXPECT_FALSE(CancelScope::cancelRequested());
    {
        CancelScope empty{std::function<bool()>()};
        EXPECT_FALSE(CancelScope::cancelRequested());
        CancelScope throwing([]() -> bool { throw std::runtime_error("no answer"); });
        EXPECT_TRUE(CancelScope::cancelRequested());
    }
    EXPECT_FALSE(CancelScope::cancelRequested());
}

// A step that must not follow a cancel runs only while no scope says stop.
TEST(NetCancelScope, AStepRunsOnlyWhileNoScopeSaysStop) {
    struct Caso {
        const char* nome;
        bool outer, inner;  // what each scope says
        bool runs;
    };
    for (const Caso& c : {Caso{"neither", false, false, true}, Caso{"inner", false, true, false},
                          Caso{"outer", true, false, false}}) {
        CancelScope outer([&] { return c.outer; });
        std::mutex lock;
        CancelScope inner([&] { return c.inner; }, lock);
        bool ran = false;
        EXPECT_EQ(CancelScope::runUnlessCancelled([&] { ran = true; }), c.runs) << c.nome;
        EXPECT_EQ(ran, c.runs) << c.nome;
        EXPECT_TRUE(lock.try_lock()) << c.nome << ": the settle lock is released";
        lock.unlock();
    }
    bool ran = false;
    EXPECT_TRUE(CancelScope::runUnlessCancelled([&] { ran = true; })) << "no scope at all";
    EXPECT_TRUE(ran);
}

// An owner that says stop under the settle lock waits for a step under way,
// and no step begins after its cancel has returned.
TEST(NetCancelScope, ACancelUnderTheSettleLockWaitsForTheStepUnderWay) {
    std::mutex settle;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> inStep{false};
    std::atomic<bool> stepEnded{false};
    std::atomic<bool> release{false};
    std::atomic<int> laterSteps{0};
    std::atomic<bool> cancelReturned{false};
    std::thread worker([&] {
        CancelScope scope([&] { return cancelled.load(); }, settle);
        CancelScope::runUnlessCancelled([&] {
            inStep = true;
            while (!release) std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(50ms);
            stepEnded = true;
        });
        while (!cancelReturned) std::this_thread::sleep_for(1ms);
        if (CancelScope::runUnlessCancelled([&] { ++laterSteps; })) ++laterSteps;
    });
    while (!inStep) std::this_thread::sleep_for(1ms);
    release = true;
    {
        std::lock_guard<std::mutex> g(settle);
        cancelled = true;
    }
    cancelReturned = true;
    EXPECT_TRUE(stepEnded) << "the cancel returned while the step still ran";
    worker.join();
    EXPECT_EQ(laterSteps, 0) << "a step began after the cancel";
}

// Without a scope that says stop, the exchange is untouched: the answer comes.
TEST(NetCancelScope, AScopeThatNeverSaysStopLeavesTheExchangeAlone) {
    LoopbackHttpServer http;
    http.serve("/tsa", Response::ok("token"));
    CancelScope scope([] { return false; });
    HttpSession session("OrvSigner", ProxySettings::direct());
    HttpRequest req(session, HttpConnection::fromUrl(*crackUrl(http.url("/tsa"))));
    ASSERT_EQ(req.open("POST", "/tsa"), 0u);
    ASSERT_EQ(req.send("query"), 0u);
    EXPECT_EQ(req.statusCode(), 200);
    EXPECT_EQ(req.body(), "token");
    http.stop();
}

}  // namespace
}  // namespace orv::net::test
