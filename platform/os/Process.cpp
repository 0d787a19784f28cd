#include "platform/os/Process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif

namespace orv::os {

namespace {

using Clock = std::chrono::steady_clock;

int decodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Forks and runs argv. `stdoutFd` >= 0 becomes the child's standard output.
// Exec failures come back through a close-on-exec pipe so that the caller sees
// them as an exception, not as an exit code of 127.
pid_t spawn(const std::vector<std::string>& argv, int stdoutFd) {
    if (argv.empty() || argv[0].empty())
        throw std::system_error(EINVAL, std::generic_category(), "no program to start");
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are allowed (other threads may hold malloc locks).
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(errPipe[0]);
        ::close(errPipe[1]);
        if (devNull >= 0) ::close(devNull);
        throw std::system_error(err, std::generic_category(), "fork");
    }
    if (pid == 0) {
        // The child must not read our standard input nor inherit our ignored signals.
        // dup2 onto itself keeps close-on-exec (when our own 0 or 1 was closed
        // and the descriptor took its number): clear it then.
        const auto place = [](int from, int to) {
            if (from == to) ::fcntl(to, F_SETFD, 0);
            else ::dup2(from, to);
        };
        if (devNull >= 0) place(devNull, STDIN_FILENO);
        if (stdoutFd >= 0) place(stdoutFd, STDOUT_FILENO);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
#ifdef CLOSE_RANGE_CLOEXEC
        // Keep our other descriptors (sockets, store locks) out of the program.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
        ::execvp(args[0], args.data());
        const int err = errno;
        [[maybe_unused]] ssize_t n = ::write(errPipe[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(errPipe[1]);
    if (devNull >= 0) ::close(devNull);
    int childErr = 0;
    ssize_t n;
    do n = ::read(errPipe[0], &childErr, sizeof childErr);
    while (n < 0 && errno == EINTR);
    ::close(errPipe[0]);
    if (n == static_cast<ssize_t>(sizeof childErr)) {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        throw std::system_error(childErr, std::generic_category(), "cannot start " + argv[0]);
    }
    return pid;
}

std::string lowerExtension(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool isExecutableType(const std::filesystem::path& p) {
    // Types that the desktop handler would run rather than show.
    static constexpr std::array<std::string_view, 12> kRefused = {
        ".exe", ".com", ".bat", ".cmd", ".sh", ".js", ".vbs",
        ".msi", ".scr", ".pif", ".jar", ".desktop"};
    const std::string ext = lowerExtension(p);
    return std::find(kRefused.begin(), kRefused.end(), ext) != kRefused.end();
}

}  // namespace

Process Process::start(const std::vector<std::string>& argv) { return Process(spawn(argv, -1)); }

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), exitCode_(std::exchange(other.exitCode_, std::nullopt)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        this->~Process();
        pid_ = std::exchange(other.pid_, -1);
        exitCode_ = std::exchange(other.exitCode_, std::nullopt);
    }
    return *this;
}

Process::~Process() {
    if (pid_ > 0 && !exitCode_) {
        int status;
        ::waitpid(pid_, &status, WNOHANG);
    }
}

std::optional<int> Process::waitFor(std::chrono::milliseconds timeout) {
    if (exitCode_ || pid_ <= 0) return exitCode_;
    const auto deadline = Clock::now() + timeout;
    // The child's end is an event on its pidfd: waited for in poll, not by
    // looking again and again. Kernels without pidfd get the polling loop.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exitCode_ = decodeStatus(status);
            if (pidfd >= 0) ::close(pidfd);
            return exitCode_;
        }
        if (r < 0 && errno != EINTR) {
            const int error = errno;
            if (pidfd >= 0) ::close(pidfd);
            throw std::system_error(error, std::generic_category(), "waitpid");
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            if (pidfd >= 0) ::close(pidfd);
            return std::nullopt;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        } else {
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
    }
}

int Process::wait() {
    if (exitCode_) return *exitCode_;
    if (pid_ <= 0) throw std::system_error(ECHILD, std::generic_category(), "no process");
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {}
    if (r < 0) throw std::system_error(errno, std::generic_category(), "waitpid");
    exitCode_ = decodeStatus(status);
    return *exitCode_;
}

void Process::kill() {
    // Never signal a reaped pid: the number may already belong to someone else.
    if (pid_ > 0 && !exitCode_) ::kill(pid_, SIGKILL);
}

int runCapture(const std::vector<std::string>& argv, std::string* out,
               std::chrono::milliseconds timeout, std::size_t maxOutput) {
    if (out) out->clear();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    int readFd = fds[0], writeFd = fds[1];
    pid_t pid;
    try {
        pid = spawn(argv, writeFd);
    } catch (...) {
        closeFd(readFd);
        closeFd(writeFd);
        throw;
    }
    closeFd(writeFd);  // or EOF never comes

    const auto deadline = Clock::now() + timeout;
    std::optional<int> code;
    std::size_t received = 0;
    bool tooLarge = false;
    char buf[65536];
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        pollfd pfd{readFd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count() + 1, 50)));
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            const ssize_t n = ::read(readFd, buf, sizeof buf);
            if (n > 0) {
                received += static_cast<std::size_t>(n);
                if (received > maxOutput) {
                    tooLarge = true;
                    break;
                }
                if (out) out->append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) break;  // EOF: the program and its children let go of the pipe
            if (errno != EINTR && errno != EAGAIN) break;
            continue;
        }
        // Quiet pipe: a program that ended while something it started keeps the
        // pipe open must not hold us until the time-out.
        if (!code) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) code = decodeStatus(status);
        } else {
            break;
        }
    }
    closeFd(readFd);

    if (tooLarge) {
        // More than the caller can hold: stopped, and the run failed.
        if (out) out->clear();
        if (!code) {
            int status = 0;
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }
        return -1;
    }

    if (!code) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        while (r == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            r = ::waitpid(pid, &status, WNOHANG);
        }
        if (r == pid) {
            code = decodeStatus(status);
        } else {
            // Time-out: the program is stopped and the run reported as failed.
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            return -1;
        }
    }
    return *code;
}

namespace {

std::mutex handlersMutex;
std::vector<Process> handlers;

// Keeps a started program until it ends, so that no thread has to watch it;
// the ones that ended are reaped on every call (or by their destructors at exit).
void keepAside(Process proc) {
    std::lock_guard lock(handlersMutex);
    std::erase_if(handlers, [](Process& h) {
        try {
            return h.waitFor(std::chrono::milliseconds(0)).has_value();
        } catch (const std::system_error&) {
            return true;  // no longer our child to wait for
        }
    });
    handlers.push_back(std::move(proc));
}

}  // namespace

bool startDetached(const std::vector<std::string>& argv) {
    try {
        keepAside(Process::start(argv));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool mayOpenDocument(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (path.empty()) return false;
    const fs::path p = fs::absolute(path, ec);
    if (ec) return false;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return false;
    if (isExecutableType(p)) return false;
    // A link may give a harmless name to a script: judge its target too.
    const fs::path target = fs::canonical(p, ec);
    if (ec || isExecutableType(target)) return false;
    if (S_ISREG(st.st_mode)) return (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0;
    return S_ISDIR(st.st_mode);  // devices, pipes, sockets: nothing to show
}

bool openDocument(const std::string& path) {
    if (!mayOpenDocument(path)) return false;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) return false;
    // An absolute path cannot be mistaken for an option of xdg-open. Some
    // handlers keep xdg-open waiting until they close: it is not waited for.
    return startDetached({"xdg-open", p.string()});
}

}  // namespace orv::os
