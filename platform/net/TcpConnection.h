#pragma once
// A raw TCP connection over POSIX sockets (the Winsock stand-in), for
// protocols framed by the caller, such as the time-stamp protocol over TCP.
//
// Every wait is bounded: connect waits at most its time-out over all the
// host's addresses (non-blocking connect and poll); each wait for the socket
// to accept more bytes, or to deliver more, is bounded by the time-out given
// to that call. Every wait also ends soon after the thread's cancellation
// scope says stop. Sending uses MSG_NOSIGNAL, so a closed peer gives an error
// rather than SIGPIPE.
//
// Errors are the WinInet-style numbers of NetError.h, chosen by the table in
// ErrorTable.h: a name without address 12007, refused or unreachable 12029,
// a time-out 12002, a reset 12031, a peer that closed early or another
// failure while sending or receiving 12030, a wait ended by the thread's
// cancellation scope (Cancellation.h) 12017. lastErrno() keeps the errno
// behind the last failure (0 when none, as for a time-out).
//
// The test-only connect-to redirection (detail/ConnectTo.h) applies here too.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/net/NetError.h"

namespace orv::net {

class TcpConnection {
public:
    TcpConnection() = default;
    ~TcpConnection();
    TcpConnection(TcpConnection&& other) noexcept;
    TcpConnection& operator=(TcpConnection&& other) noexcept;
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Closes any open socket first. Tries the host's addresses in order.
    NetError connect(std::string_view host, std::uint16_t port, std::chrono::milliseconds timeout);
    // Sends all `size` bytes.
    NetError sendAll(const void* data, std::size_t size, std::chrono::milliseconds timeout);
    // Receives exactly `size` bytes; a peer that closes first gives 12030.
    NetError receiveExact(void* buffer, std::size_t size, std::chrono::milliseconds timeout);
    // Receives what is there, at most `size` bytes, after waiting for some;
    // 0 with *received 0 when the peer closed in order.
    NetError receiveSome(void* buffer, std::size_t size, std::size_t* received, std::chrono::milliseconds timeout);
    // An overall deadline for every later send and receive (until cleared
    // by clearDeadline or close): each wait ends at its own time-out or at
    // the deadline, whichever comes first, so a peer that drips a byte just
    // inside every time-out still ends with the time-out error (12002).
    void setDeadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }
    void clearDeadline() { deadline_.reset(); }
    // A rate floor for every later send and receive (until close): from the
    // peer's first byte on, when a span of `window` ends with fewer than
    // bytesPerSecond x window bytes moved either way, the send or receive
    // under way ends with the time-out error (12002). A peer that drips
    // bytes just inside every wait's time-out thus ends within about one
    // window of its first byte, whatever the overall deadline, while a slow
    // but steady one goes on.
    void setRateFloor(std::size_t bytesPerSecond, std::chrono::milliseconds window);
    void close();

    bool isOpen() const { return fd_ >= 0; }
    int lastErrno() const { return lastErrno_; }

private:
    NetError fail(NetError e, int err);
    std::chrono::steady_clock::time_point waitEnd(std::chrono::milliseconds timeout) const;
    // Waits for `events` until `end`, ending early when the rate floor's
    // span ends short of its bytes: 1 ready, 0 time-out (or below the
    // floor), -1 error.
    int waitWithFloor(short events, std::chrono::steady_clock::time_point end);
    // False when a span of the floor ended short of its bytes; starts the
    // next span otherwise.
    bool floorHolds();
    void moved(std::size_t n, bool received);
    int fd_ = -1;
    int lastErrno_ = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::size_t floorRate_ = 0;  // bytes per second; 0: no floor
    std::chrono::milliseconds floorWindow_{0};
    std::optional<std::chrono::steady_clock::time_point> spanStart_;  // from the peer's first byte
    std::uint64_t spanBytes_ = 0;
};

}  // namespace orv::net
