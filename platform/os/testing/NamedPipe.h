#pragma once
// Test helper: a named pipe (FIFO) that a stand-in program writes to, so that
// a test waits for what the program says (an event) instead of looking again
// and again for a file to appear.
//
//   orv::testing::NamedPipe said(tree.root() / "said");   // made here, 0600
//   ... a stand-in script runs: printf '%s\n' "$1" >> '<path>'
//   EXPECT_EQ(said.read(10s), "expected\n");

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace orv::testing {

class NamedPipe {
public:
    explicit NamedPipe(std::filesystem::path path) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path_.string());
        // Opened for reading without blocking: no writer has come yet.
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("open " + path_.string());
    }
    ~NamedPipe() {
        if (fd_ >= 0) ::close(fd_);
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Everything the first writer wrote, once it has closed the pipe; what
    // came before `timeout` when it does not close in time (empty: no writer).
    std::string read(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string text;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return text;
            pollfd p{fd_, POLLIN, 0};
            // Until a writer has come, a FIFO shows no event at all.
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR) return text;
            if (ready <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                text.append(buf, static_cast<std::size_t>(n));
            } else if (n == 0) {
                return text;  // the writer closed it
            } else if (errno != EAGAIN && errno != EINTR) {
                return text;
            }
        }
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace orv::testing
