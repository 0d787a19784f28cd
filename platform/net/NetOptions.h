#pragma once
// Process-wide network settings, as WinInet keeps options set on no handle:
// the connect time-out that the HTTP client object sets for the whole process,
// and the default receive time-out of new sessions. Safe to use from any
// thread; a change applies to transfers started afterwards. The values are
// kept once per process (liborvnetprocess.so), so the host program and every
// in-process server, each with its own copy of this library, share them.

#include <chrono>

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

    // The overall deadline of one transfer (HTTP or raw TCP) once connected,
    // for a given receive time-out: that time-out times
    // kTransferDeadlineFactor. Generous for a large CRL on a slow line, yet
    // a peer that drips bytes ends with the time-out error in bounded time.
    static constexpr int kTransferDeadlineFactor = 4;
    static constexpr std::chrono::milliseconds transferDeadline(std::chrono::milliseconds receiveTimeout) {
        // A huge time-out saturates rather than wrapping into the past.
        constexpr auto most = std::chrono::milliseconds::max() / kTransferDeadlineFactor;
        return (receiveTimeout > most ? most : receiveTimeout) * kTransferDeadlineFactor;
    }
};

}  // namespace orv::net
