/*
 * Runs a blocking accept loop on its own thread over a loopback socket bound to an ephemeral port,
 * handing each connection to the handler on a new worker thread. `mutex_` guards the set of open
 * sockets and the worker list. Together with `stopping_`, it lets stop() shut every live socket
 * down and wake waitForStop() without missing any. stop() ends the accept loop through the eventfd
 * and joins it before the workers. Only then does it close the listening and wake descriptors.
 */
#include "platform/net/testing/LoopbackListener.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orv::net::testing {

namespace {
// OpenSSL writes to the socket with write(), which raises SIGPIPE when the
// client has gone; keep it pending on our own threads instead of letting it
// end the test process.
void blockSigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}
}  // namespace

LoopbackListener::LoopbackListener(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("bind/listen on 127.0.0.1 failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackListener::~LoopbackListener() { stop(); }

void LoopbackListener::acceptLoop() {
    blockSigpipe();
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        int r = ::poll(fds, 2, -1);
        if (r < 0 && errno == EINTR) continue;
        // The eventfd becoming readable is the stop signal that stop() writes.
        if (r < 0 || stopping_ || (fds[1].revents & POLLIN)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++accepted_;
        // Bound every blocking read, so a test that forgets a client cannot
        // hang the server forever.
        timeval tv{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        std::lock_guard lock(mutex_);
        // Checked under the same lock stop() holds while shutting sockets down, so a socket
        // accepted during stop() is closed here rather than missed by that sweep.
        if (stopping_) {
            ::close(fd);
            return;
        }
        openFds_.insert(fd);
        workers_.emplace_back([this, fd] {
            blockSigpipe();
            try {
                handler_(fd);
            } catch (...) {
                // A test server never takes the test process down.
            }
            std::lock_guard l(mutex_);
            // Removed from the set before being closed, under the lock, so stop() never shuts down
            // a descriptor number that has already been reused.
            openFds_.erase(fd);
            ::close(fd);
        });
    }
}

void LoopbackListener::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_.exchange(true)) {
            // Already stopped (or stopping on another thread).
        }
        for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
    }
    stopCv_.notify_all();
    if (wakeFd_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    }
    // The accept thread is joined first so that no worker is appended after the swap below.
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& t : workers)
        if (t.joinable()) t.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
}

bool LoopbackListener::waitForStop(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // stopping_ is set under mutex_ before the notify, so a waiter cannot miss the wakeup between
    // its check and its wait.
    return stopCv_.wait_for(lock, limit, [this] { return stopping_.load(); });
}

}  // namespace orv::net::testing
