/*
 * Gives blocking-style TCP calls over non-blocking sockets. connect resolves the host, after any
 * test redirection, and tries its addresses under one shared deadline, keeping the first socket
 * that connects. sendAll and receiveSome retry on EINTR and poll when the socket would block. Each
 * such wait ends at the call's time-out or the overall deadline, whichever is first, and is cut
 * into spans so that the rate floor and the thread's cancellation scope are checked between them.
 * Every failure goes through fail, which records the errno and the thread's last error.
 */
#include "platform/net/TcpConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/Cancellation.h"
#include "platform/net/ErrorTable.h"
#include "platform/net/detail/ConnectTo.h"
#include "platform/os/LastError.h"

namespace orv::net {

namespace {
using Clock = std::chrono::steady_clock;

// Gives the milliseconds left for poll: 0 once the deadline has passed, capped at 2^30 so the
// count always fits an int.
int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// What waitFor gives when the thread's cancellation scope said stop.
constexpr int kWaitCancelled = -2;

// Waits for `events`; 1 ready, 0 time-out, -1 error (errno set),
// kWaitCancelled. The wait goes in slices of at most the cancellation's poll
// interval, with the thread's cancellation scope asked before each.
int waitFor(int fd, short events, Clock::time_point deadline) {
    // Each pass polls for at most one cancellation interval, and an empty poll before the deadline
    // just loops, so a stop request is seen within about one interval.
    for (;;) {
        if (CancelScope::cancelRequested()) return kWaitCancelled;
        const auto slice = std::min(deadline, Clock::now() + CancelScope::kPollInterval);
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, msLeft(slice));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r > 0) return 1;
        if (Clock::now() >= deadline) return 0;
    }
}
}  // namespace

TcpConnection::~TcpConnection() { close(); }

TcpConnection::TcpConnection(TcpConnection&& o) noexcept
    : fd_(o.fd_),
      lastErrno_(o.lastErrno_),
      deadline_(o.deadline_),
      floorRate_(o.floorRate_),
      floorWindow_(o.floorWindow_),
      spanStart_(o.spanStart_),
      spanBytes_(o.spanBytes_) {
    // The source gives up the socket so that its destructor does not close it.
    o.fd_ = -1;
}

TcpConnection& TcpConnection::operator=(TcpConnection&& o) noexcept {
    // A self-move would otherwise close the very socket it then keeps.
    if (this != &o) {
        close();
        fd_ = o.fd_;
        lastErrno_ = o.lastErrno_;
        deadline_ = o.deadline_;
        floorRate_ = o.floorRate_;
        floorWindow_ = o.floorWindow_;
        spanStart_ = o.spanStart_;
        spanBytes_ = o.spanBytes_;
        o.fd_ = -1;
    }
    return *this;
}

void TcpConnection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // A reused object starts without deadline or floor; with floorRate_ at 0, floorHolds ignores
    // any span left from before.
    deadline_.reset();
    floorRate_ = 0;
}

void TcpConnection::setRateFloor(std::size_t bytesPerSecond, std::chrono::milliseconds window) {
    // A window of zero or less turns the floor off, whatever rate is given.
    floorRate_ = window.count() > 0 ? bytesPerSecond : 0;
    floorWindow_ = window;
    spanStart_.reset();
    spanBytes_ = 0;
}

void TcpConnection::moved(std::size_t n, bool received) {
    // The floor counts from the peer's first byte: the wait for it (an
    // authority at work) is the time-out's business.
    if (!spanStart_ && received && n > 0) spanStart_ = Clock::now();
    spanBytes_ += n;
}

bool TcpConnection::floorHolds() {
    if (!floorRate_ || !spanStart_) return true;
    const auto now = Clock::now();
    if (now - *spanStart_ < floorWindow_) return true;
    // For example, 1000 bytes per second over a 5000 ms window needs 1000 x 5000 / 1000 = 5000
    // bytes in the span; the product is computed in 64 bits.
    const auto needed = static_cast<std::uint64_t>(floorRate_) * static_cast<std::uint64_t>(floorWindow_.count()) / 1000;
    if (spanBytes_ < needed) return false;
    spanStart_ = now;
    spanBytes_ = 0;
    return true;
}

int TcpConnection::waitWithFloor(short events, Clock::time_point end) {
    for (;;) {
        // When the current span ends before this wait would, the wait is cut at the span's end, so
        // the floor is judged on time rather than only after the whole time-out.
        const bool floorFirst = floorRate_ && spanStart_ && *spanStart_ + floorWindow_ < end;
        const auto spanEnd = floorFirst ? *spanStart_ + floorWindow_ : end;
        const int w = waitFor(fd_, events, spanEnd);
        if (w != 0 || !floorFirst) return w;
        // A span that met its quota has started the next one, so the loop waits on into it; a span
        // that fell short reports a time-out.
        if (!floorHolds()) return 0;
    }
}

Clock::time_point TcpConnection::waitEnd(std::chrono::milliseconds timeout) const {
    const auto end = Clock::now() + timeout;
    // For example, a 30 s time-out with the overall deadline 5 s away ends the wait in 5 s.
    return deadline_ && *deadline_ < end ? *deadline_ : end;
}

NetError TcpConnection::fail(NetError e, int err) {
    lastErrno_ = err;
    orv::os::setLastError(e);
    return e;
}

NetError TcpConnection::connect(std::string_view hostIn, std::uint16_t portIn, std::chrono::milliseconds timeout) {
    close();
    lastErrno_ = 0;
    if (hostIn.empty() || portIn == 0) return fail(error::kInvalidParameter, 0);
    if (CancelScope::cancelRequested()) return fail(mapCondition(Condition::Cancelled), 0);
    std::string host(hostIn);
    std::uint16_t port = portIn;
    if (auto redirect = detail::connectToFor(host, port)) {
        host = redirect->target;
        port = redirect->targetPort;
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    int gai = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (gai != 0 || !list) {
        if (list) ::freeaddrinfo(list);
        // errno means something only for EAI_SYSTEM; other resolver failures record 0.
        return fail(mapCondition(Condition::NameNotResolved), gai == EAI_SYSTEM ? errno : 0);
    }

    // One deadline spans all addresses, so a slow first address leaves less time for the rest.
    const auto deadline = Clock::now() + timeout;
    NetError result = mapConnectErrno(ECONNREFUSED);
    int lastErr = ECONNREFUSED;
    bool timedOut = false;
    for (addrinfo* a = list; a; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            lastErr = errno;
            result = mapConnectErrno(lastErr);
            continue;
        }
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        int err = r == 0 ? 0 : errno;
        if (r != 0 && err == EINPROGRESS) {
            int w = waitFor(fd, POLLOUT, deadline);
            if (w == kWaitCancelled) {
                ::close(fd);
                ::freeaddrinfo(list);
                return fail(mapCondition(Condition::Cancelled), 0);
            }
            // A time-out on one address stops the loop without trying the addresses after it.
            if (w == 0) {
                ::close(fd);
                timedOut = true;
                break;
            }
            // Once poll reports the socket writable, SO_ERROR holds the outcome of the
            // non-blocking connect: 0 when connected, else the errno of the failure.
            socklen_t len = sizeof err;
            if (w < 0)
                err = errno;
            else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                err = errno;
        }
        if (err == 0) {
            fd_ = fd;
            ::freeaddrinfo(list);
            return error::kSuccess;
        }
        ::close(fd);
        lastErr = err;
        result = mapConnectErrno(err);
        // A failure that used up the deadline is reported as a time-out rather than as that
        // address's error.
        if (msLeft(deadline) == 0) {
            timedOut = true;
            break;
        }
    }
    ::freeaddrinfo(list);
    if (timedOut) return fail(mapCondition(Condition::ConnectTimedOut), 0);
    return fail(result, lastErr);
}

NetError TcpConnection::sendAll(const void* data, std::size_t size, std::chrono::milliseconds timeout) {
    if (fd_ < 0) return fail(mapCondition(Condition::NoOpenRequest), 0);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        if (CancelScope::cancelRequested()) return fail(mapCondition(Condition::Cancelled), 0);
        // The deadline and the floor are checked before every send, not only while waiting, so a
        // peer that keeps taking bytes slowly is still cut off.
        if (deadline_ && Clock::now() >= *deadline_) return fail(mapCondition(Condition::ReceiveTimedOut), 0);
        if (!floorHolds()) return fail(mapCondition(Condition::ReceiveTimedOut), 0);
        ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
            // Sent bytes count toward the floor's quota but never start its span.
            moved(static_cast<std::size_t>(n), false);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int w = waitWithFloor(POLLOUT, waitEnd(timeout));
            if (w == kWaitCancelled) return fail(mapCondition(Condition::Cancelled), 0);
            if (w == 0) return fail(mapCondition(Condition::ReceiveTimedOut), 0);
            if (w < 0) return fail(mapIoErrno(errno), errno);
            continue;
        }
        // A send that returns 0 with no error is treated as a closed peer.
        int err = n < 0 ? errno : EPIPE;
        return fail(mapIoErrno(err), err);
    }
    return error::kSuccess;
}

NetError TcpConnection::receiveSome(void* buffer, std::size_t size, std::size_t* received,
                                    std::chrono::milliseconds timeout) {
    if (received) *received = 0;
    if (fd_ < 0) return fail(mapCondition(Condition::NoOpenRequest), 0);
    if (size == 0) return error::kSuccess;
    // Cancelled, past the overall deadline, or below the rate floor,
    // nothing more is taken, even bytes already here.
    if (CancelScope::cancelRequested()) return fail(mapCondition(Condition::Cancelled), 0);
    if (deadline_ && Clock::now() >= *deadline_) return fail(mapCondition(Condition::ReceiveTimedOut), 0);
    if (!floorHolds()) return fail(mapCondition(Condition::ReceiveTimedOut), 0);
    // The wait end is fixed once, so repeated would-block wake-ups share one time-out instead of
    // each getting a fresh one.
    const auto deadline = waitEnd(timeout);
    for (;;) {
        ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n >= 0) {
            if (received) *received = static_cast<std::size_t>(n);
            // n == 0 is an orderly close: the call succeeds with *received 0, and moved does not
            // start the floor's span for it.
            moved(static_cast<std::size_t>(n), true);
            return error::kSuccess;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(mapIoErrno(errno), errno);
        int w = waitWithFloor(POLLIN, deadline);
        if (w == kWaitCancelled) return fail(mapCondition(Condition::Cancelled), 0);
        if (w == 0) return fail(mapCondition(Condition::ReceiveTimedOut), 0);
        if (w < 0) return fail(mapIoErrno(errno), errno);
    }
}

NetError TcpConnection::receiveExact(void* buffer, std::size_t size, std::chrono::milliseconds timeout) {
    char* p = static_cast<char*>(buffer);
    while (size > 0) {
        std::size_t got = 0;
        NetError e = receiveSome(p, size, &got, timeout);
        if (e) return e;
        // A zero-byte success means the peer closed before `size` bytes came; the bytes already
        // stored stay in the buffer, but the call fails.
        if (got == 0) return fail(mapCondition(Condition::PeerClosed), 0);
        p += got;
        size -= got;
    }
    return error::kSuccess;
}

}  // namespace orv::net
