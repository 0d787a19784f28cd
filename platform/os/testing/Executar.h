#pragma once
// Test helper: runs a program from an argument vector (never through a
// shell), standard input from /dev/null, and gives its exit status and its
// output (stdout and stderr together).

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::testing {

struct ResultadoProcesso {
    int codigo = -1;    // the exit status; 128 + the signal for a program killed by one
    std::string saida;  // stdout and stderr together
};

inline ResultadoProcesso executarProcesso(const std::vector<std::string>& argv) {
    if (argv.empty()) throw std::invalid_argument("no program to run");
    int canal[2];
    if (::pipe2(canal, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(canal[0]);
        ::close(canal[1]);
        throw std::runtime_error("fork");
    }
    if (pid == 0) {
        const int nulo = ::open("/dev/null", O_RDONLY);
        ::dup2(nulo, 0);
        ::dup2(canal[1], 1);
        ::dup2(canal[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(canal[1]);
    ResultadoProcesso r;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(canal[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        r.saida.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(canal[0]);
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
    r.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : WIFSIGNALED(estado) ? 128 + WTERMSIG(estado) : -1;
    return r;
}

}  // namespace orv::testing
