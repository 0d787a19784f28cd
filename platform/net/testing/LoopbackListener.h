#pragma once
// Test support: a TCP listener on 127.0.0.1 with an ephemeral port that runs
// a handler for every accepted connection on a thread of its own. stop() (or
// the destructor) closes the listener, shuts down every open connection so
// that blocked reads return, wakes handlers waiting in waitForStop(), and
// joins all threads. The building block of the loopback test servers.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace orv::net::testing {

class LoopbackListener {
public:
    // The handler owns nothing: the listener closes the socket after it
    // returns.
    using Handler = std::function<void(int fd)>;

    explicit LoopbackListener(Handler handler);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::uint16_t port() const { return port_; }
    void stop();
    bool stopping() const { return stopping_; }
    // Blocks until stop() or until `limit` passes; true when stopping.
    bool waitForStop(std::chrono::milliseconds limit = std::chrono::minutes(5));
    // Number of connections accepted so far.
    int accepted() const { return accepted_; }

private:
    void acceptLoop();

    Handler handler_;
    int listenFd_ = -1;
    int wakeFd_ = -1;  // eventfd that ends the accept loop
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::condition_variable stopCv_;
    std::set<int> openFds_;
    std::vector<std::thread> workers_;
};

}  // namespace orv::net::testing
