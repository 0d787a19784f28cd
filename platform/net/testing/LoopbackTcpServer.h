#pragma once
// Test support: a raw TCP server on 127.0.0.1 with an ephemeral port that
// hands each accepted connection to a handler on a thread of its own, for
// protocols framed by hand (the time-stamp protocol over TCP, for one).
//
//   LoopbackTcpServer server([](LoopbackTcpServer::Peer& peer) {
//       auto head = peer.readExact(5);
//       if (head) peer.write("...");
//   });

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/testing/LoopbackListener.h"

namespace orv::net::testing {

class LoopbackTcpServer {
public:
    class Peer {
    public:
        Peer(int fd, LoopbackListener& listener) : fd_(fd), listener_(listener) {}
        // Exactly n bytes, or nullopt when the client closes or stays silent
        // for 30 s.
        std::optional<std::string> readExact(std::size_t n);
        bool write(std::string_view data);
        // Makes the close that follows the handler a reset (RST).
        void reset();
        // Stays silent until the server stops.
        void waitForStop() { listener_.waitForStop(); }
        // True when the server stopped within `limit`.
        bool waitForStop(std::chrono::milliseconds limit) { return listener_.waitForStop(limit); }
        int fd() const { return fd_; }

    private:
        int fd_;
        LoopbackListener& listener_;
    };
    using Handler = std::function<void(Peer&)>;

    explicit LoopbackTcpServer(Handler handler);
    ~LoopbackTcpServer();
    std::uint16_t port() const { return listener_->port(); }
    int accepted() const { return listener_->accepted(); }
    void stop() { listener_->stop(); }

private:
    std::unique_ptr<LoopbackListener> listener_;
};

}  // namespace orv::net::testing
