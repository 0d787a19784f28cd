#include "ToolRunner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orv::testing {
namespace {

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Closes the descriptors it holds on every path out of run().
struct Fds {
    int fd[4] = {-1, -1, -1, -1};
    ~Fds() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
    void close(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
};

}  // namespace

ToolRunner::Result ToolRunner::run(const std::vector<std::string>& args,
                                   const std::string& input) const {
    // The program may exit before reading all its input; a write to the closed
    // pipe must then fail with EPIPE rather than kill the test program.
    static const bool sigpipeIgnored = [] { return ::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)sigpipeIgnored;

    Fds p;  // 0,1: child's stdin (read, write); 2,3: child's output (read, write)
    if (::pipe2(&p.fd[0], O_CLOEXEC) != 0 || ::pipe2(&p.fd[2], O_CLOEXEC) != 0)
        throwErrno("pipe2");

    if (args.empty()) throw std::invalid_argument("ToolRunner::run: empty argv");
    std::vector<char*> argv;
    std::vector<std::string> copies(args);
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throwErrno("fork");
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        ::signal(SIGPIPE, SIG_DFL);
        if (::dup2(p.fd[0], 0) < 0 || ::dup2(p.fd[3], 1) < 0 || ::dup2(p.fd[3], 2) < 0 ||
            ::chdir(workDir_.c_str()) != 0)
            ::_exit(127);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    p.close(0);
    p.close(3);

    // Feed stdin and drain the output together, so neither side can block the
    // other on a full pipe.
    Result result;
    size_t written = 0;
    if (input.empty()) p.close(1);
    if (p.fd[1] >= 0) ::fcntl(p.fd[1], F_SETFL, O_NONBLOCK);
    while (p.fd[2] >= 0) {
        pollfd fds[2] = {{p.fd[2], POLLIN, 0}, {p.fd[1], POLLOUT, 0}};
        // A silent program is given up on after this long. Generous: the fixture
        // script makes a whole PKI without printing, and CI runs it beside
        // sanitizer builds on a loaded machine.
        const int n = ::poll(fds, p.fd[1] >= 0 ? 2 : 1, 300'000);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (p.fd[1] >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w = ::write(p.fd[1], input.data() + written, input.size() - written);
            if (w > 0) written += static_cast<size_t>(w);
            if (w < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
            if (written == input.size()) p.close(1);
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[4096];
            const ssize_t r = ::read(p.fd[2], buf, sizeof buf);
            if (r > 0)
                result.output.append(buf, static_cast<size_t>(r));
            else if (r == 0 || (errno != EINTR && errno != EAGAIN))
                p.close(2);
        }
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throwErrno("waitpid");
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace orv::testing
