#pragma once
// Process-wide network settings, as WinInet keeps options set on no handle:
// the connect time-out that the HTTP client object sets for the whole process,
// and the default receive time-out of new sessions. Safe to use from any
// thread; a change applies to transfers started afterwards. The values are
// kept once per process (liborvnetprocess.so), so the host program and every
// in-process server, each with its own copy of this library, share them.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace orv::net {

class NetOptions {
public:
    // Time allowed to establish a connection (TCP and, for https, the TLS
    // handshake). Default 60 s. Values below 1 ms are taken as 1 ms.
    static void setConnectTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds connectTimeout();

    // Longest silence allowed while waiting for response bytes, once
    // connected. Default 60 s. Sessions copy it when made and may override it.
    static void setReceiveTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds receiveTimeout();

    // The slowest a transfer may run once connected (HTTP and raw TCP):
    // fewer bytes than this per second, sent and received together, for a
    // whole receive time-out ends it with the time-out error. A peer that
    // drips a byte just inside every time-out ends within about one receive
    // time-out; a large CRL on a slow but steady line (tens of kB/s) is far
    // above it. libcurl's low-speed limit for HTTP; TcpConnection's floor.
    static constexpr std::size_t kMinimumTransferRate = 1024;

    // The overall deadline of one transfer (HTTP or raw TCP) once connected,
    // for a given receive time-out: that time-out times
    // kTransferDeadlineFactor. A transfer that moves bytes earns one more
    // second for every kMinimumTransferRate bytes (see the second form), so
    // a long body on a steady line is not cut off, while one that runs
    // near the floor on average still ends.
    static constexpr int kTransferDeadlineFactor = 4;
    static constexpr std::chrono::milliseconds transferDeadline(std::chrono::milliseconds receiveTimeout) {
        // A huge time-out saturates rather than wrapping into the past.
        constexpr auto most = std::chrono::milliseconds::max() / kTransferDeadlineFactor;
        return (receiveTimeout > most ? most : receiveTimeout) * kTransferDeadlineFactor;
    }
    // The deadline once `bytesMoved` bytes went either way.
    static constexpr std::chrono::milliseconds transferDeadline(std::chrono::milliseconds receiveTimeout,
                                                                std::uint64_t bytesMoved) {
        const auto base = transferDeadline(receiveTimeout);
        const std::uint64_t earnedMs = bytesMoved / kMinimumTransferRate * 1000;
        const auto room = static_cast<std::uint64_t>((std::chrono::milliseconds::max() - base).count());
        return base + std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(earnedMs < room ? earnedMs : room));
    }
};

}  // namespace orv::net
