#include "platform/net/testing/LoopbackTcpServer.h"

#include <cerrno>

#include <sys/socket.h>

namespace orv::net::testing {

std::optional<std::string> LoopbackTcpServer::Peer::readExact(std::size_t n) {
    std::string out(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::recv(fd_, out.data() + got, n - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        got += static_cast<std::size_t>(r);
    }
    return out;
}

bool LoopbackTcpServer::Peer::write(std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void LoopbackTcpServer::Peer::reset() {
    // A zero linger time makes close() send RST.
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

LoopbackTcpServer::LoopbackTcpServer(Handler handler) {
    // No client knows the port before the constructor returns, so listener_
    // is set by the time the first connection reaches the handler.
    listener_ = std::make_unique<LoopbackListener>([this, handler = std::move(handler)](int fd) {
        Peer peer(fd, *listener_);
        handler(peer);
    });
}

LoopbackTcpServer::~LoopbackTcpServer() { stop(); }

}  // namespace orv::net::testing
