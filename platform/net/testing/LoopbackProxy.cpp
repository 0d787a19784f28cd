#include "platform/net/testing/LoopbackProxy.h"

#include <cerrno>
#include <charconv>
#include <mutex>

#include <strings.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/testing/LoopbackListener.h"
#include "platform/net/testing/LoopbackStream.h"

namespace orv::net::testing {

namespace {

// "host:port" of a loopback target, or nullopt.
std::optional<std::uint16_t> loopbackPort(std::string_view hostPort) {
    auto colon = hostPort.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto host = hostPort.substr(0, colon);
    if (host != "127.0.0.1" && host != "localhost") return std::nullopt;
    unsigned port = 0;
    auto p = hostPort.substr(colon + 1);
    auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
    // ptr must reach the end so that trailing characters are rejected, and 0 or values above 65535
    // are not usable ports.
    if (ec != std::errc() || ptr != p.data() + p.size() || port == 0 || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

int connectLoopback(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    // Reads from upstream give up after 30 seconds, as on sockets the listener accepts.
    timeval tv{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a zero or failed send ends the
        // copy.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Copies bytes both ways until either side closes or the listener stops.
void relay(int a, int b, const LoopbackListener& listener) {
    char buf[16384];
    while (!listener.stopping()) {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        // The 200 ms timeout lets the loop notice stop() even when neither side sends anything.
        int r = ::poll(fds, 2, 200);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR also lead to a recv, whose result of 0 or -1 ends the relay.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            if (!sendAll(fds[1 - i].fd, std::string_view(buf, static_cast<std::size_t>(n)))) return;
        }
    }
}

}  // namespace

struct LoopbackProxy::Impl {
    std::optional<std::string> expectedAuthorization;
    mutable std::mutex mutex;
    std::vector<RecordedRequest> requests;
    std::unique_ptr<LoopbackListener> listener;

    void serve(int fd) {
        detail::Stream client(fd);
        for (;;) {
            auto head = client.readHead();
            if (!head) return;
            auto parsed = detail::parseRequestHead(*head);
            if (!parsed) return;
            RecordedRequest req;
            req.method = parsed->method;
            req.target = parsed->target;
            req.version = parsed->version;
            req.headers = parsed->headers;
            // Only non-CONNECT requests have a body read; the bytes after a CONNECT head belong to
            // the tunnel.
            if (req.method != "CONNECT") {
                auto body = client.readBody(req.headers);
                if (!body) return;
                req.body = std::move(*body);
            }
            {
                std::lock_guard lock(mutex);
                // Recorded before the credential check, so rejected attempts also appear in
                // requests().
                requests.push_back(req);
            }
            if (expectedAuthorization && req.header("Proxy-Authorization") != *expectedAuthorization) {
                // Keep the connection: libcurl answers the challenge on it.
                if (!client.writeAll("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                     "Proxy-Authenticate: Basic realm=\"orv-proxy\"\r\n"
                                     "Content-Length: 0\r\n\r\n"))
                    return;
                continue;
            }
            if (req.method == "CONNECT") {
                auto port = loopbackPort(req.target);
                int upstream = port ? connectLoopback(*port) : -1;
                if (upstream < 0) {
                    // Non-loopback targets and refused connections both end up here.
                    client.writeAll("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
                    return;
                }
                client.writeAll("HTTP/1.1 200 Connection established\r\n\r\n");
                // From here on, bytes pass untouched, so a TLS handshake inside the tunnel reaches
                // the upstream server directly.
                relay(fd, upstream, *listener);
                ::close(upstream);
                return;
            }
            forward(client, req);
            return;
        }
    }

    void forward(detail::Stream& client, const RecordedRequest& req) {
        // Absolute form: http://host:port/path
        std::string_view target = req.target;
        if (target.substr(0, 7) != "http://") {
            client.writeAll("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        target.remove_prefix(7);
        auto slash = target.find('/');
        std::string_view hostPort = target.substr(0, slash);
        std::string path = slash == std::string_view::npos ? "/" : std::string(target.substr(slash));
        std::string withPort(hostPort);
        if (withPort.find(':') == std::string::npos) withPort += ":80";
        auto port = loopbackPort(withPort);
        int upstream = port ? connectLoopback(*port) : -1;
        if (upstream < 0) {
            client.writeAll("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        std::string out = req.method + " " + path + " HTTP/1.1\r\n";
        for (const auto& [name, value] : req.headers) {
            // Proxy headers are dropped, and the length and connection headers are replaced below
            // by ones that match the body actually sent.
            if (strcasecmp(name.c_str(), "Proxy-Authorization") == 0 ||
                strcasecmp(name.c_str(), "Proxy-Connection") == 0 || strcasecmp(name.c_str(), "Connection") == 0 ||
                strcasecmp(name.c_str(), "Content-Length") == 0 || strcasecmp(name.c_str(), "Transfer-Encoding") == 0)
                continue;
            out += name + ": " + value + "\r\n";
        }
        // Connection: close makes upstream end the connection after its reply, which in turn ends
        // the relay.
        out += "Content-Length: " + std::to_string(req.body.size()) + "\r\nConnection: close\r\n\r\n" + req.body;
        // relay works on the raw client descriptor, so the upstream reply reaches the client
        // unchanged.
        if (sendAll(upstream, out)) relay(client.fd(), upstream, *listener);
        ::close(upstream);
    }
};

LoopbackProxy::LoopbackProxy(std::optional<Credentials> required) : impl_(std::make_unique<Impl>()) {
    if (required) impl_->expectedAuthorization = basicAuthorization(required->user, required->password);
    // The lambda holds a raw Impl pointer; the listener, declared last in Impl, is destroyed
    // first, so the pointer outlives every connection thread.
    Impl* impl = impl_.get();
    impl_->listener = std::make_unique<LoopbackListener>([impl](int fd) { impl->serve(fd); });
}

LoopbackProxy::~LoopbackProxy() { stop(); }

std::uint16_t LoopbackProxy::port() const { return impl_->listener->port(); }
std::string LoopbackProxy::url() const { return "http://127.0.0.1:" + std::to_string(port()); }

std::vector<RecordedRequest> LoopbackProxy::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

void LoopbackProxy::stop() {
    if (impl_->listener) impl_->listener->stop();
}

}  // namespace orv::net::testing
