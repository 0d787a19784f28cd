#pragma once
// Bench support, shared by the benches of every module: a program run beside
// ours as a child process (never through a shell) with its wall time, CPU
// time and peak resident size (wait4, so each figure is that run's own), the
// input files the benches sign, the private folder a bench works in with the
// state tree pointed into it, and this process's own peak.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orv::testing::bench {

// What becomes of a child's standard output and error.
enum class SaidaFilho {
    Herdada,     // both go where the bench's go
    Silenciada,  // both to /dev/null
    Capturada,   // stdout kept in Medida::saida, stderr to /dev/null
};

struct Medida {
    double segundos = 0;  // wall time, fork to reaped
    double cpu = 0;       // user + system
    long picoKiB = 0;     // peak RSS
    int status = -1;      // exit status; 128 for a program killed; -1 when not run
    std::string saida;    // with SaidaFilho::Capturada
    bool ok() const { return status == 0; }
};

inline Medida medirFilho(const std::vector<std::string>& argv, SaidaFilho destino = SaidaFilho::Herdada) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int canal[2] = {-1, -1};
    if (destino == SaidaFilho::Capturada && ::pipe(canal) != 0) return {};
    const auto inicio = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (destino != SaidaFilho::Herdada) {
            const int nulo = ::open("/dev/null", O_WRONLY);
            ::dup2(destino == SaidaFilho::Capturada ? canal[1] : nulo, 1);
            ::dup2(nulo, 2);
            if (destino == SaidaFilho::Capturada) ::close(canal[0]);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    Medida m;
    if (destino == SaidaFilho::Capturada) {
        ::close(canal[1]);
        char buffer[4096];
        for (ssize_t n; (n = ::read(canal[0], buffer, sizeof buffer)) > 0;)
            m.saida.append(buffer, static_cast<std::size_t>(n));
        ::close(canal[0]);
    }
    int estado = 0;
    struct rusage uso {};
    if (pid < 0 || ::wait4(pid, &estado, 0, &uso) < 0) return m;
    m.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    m.cpu = static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
            static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
    m.picoKiB = uso.ru_maxrss;
    m.status = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128;
    return m;
}

// Runs the commands one after the other: the total wall time, the largest
// peak, success only when every one succeeded.
inline Medida medirEmSerie(const std::vector<std::vector<std::string>>& comandos,
                           SaidaFilho destino = SaidaFilho::Herdada) {
    Medida total;
    total.status = 0;
    for (const auto& argv : comandos) {
        const Medida m = medirFilho(argv, destino);
        total.segundos += m.segundos;
        total.picoKiB = std::max(total.picoKiB, m.picoKiB);
        if (!m.ok()) total.status = 1;
    }
    return total;
}

// The mean CPU time (user + system, seconds) of `n` runs of a program whose
// output is not wanted. Each run is started with posix_spawn, so the child
// never holds a copy of the bench: with fork, the child's figure would also
// count tearing that copy down at exec, several milliseconds for a bench of
// this size, which is not the program's own work. A mean, because the kernel
// samples CPU time in ticks: one short run is a coarse figure, many are not.
inline double cpuMedio(const std::vector<std::string>& argv, int n) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    ::posix_spawn_file_actions_init(&acoes);
    ::posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    double total = 0;
    int feitos = 0;
    for (int i = 0; i < n; ++i) {
        pid_t pid = -1;
        if (::posix_spawnp(&pid, args[0], &acoes, nullptr, args.data(), ::environ) != 0) break;
        int estado = 0;
        struct rusage uso {};
        if (::wait4(pid, &estado, 0, &uso) < 0) break;
        total += static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
                 static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
        ++feitos;
    }
    ::posix_spawn_file_actions_destroy(&acoes);
    return feitos ? total / feitos : 0;
}

// The best of `n` runs (least wall time), for the small cases.
inline Medida melhorDe(const std::vector<std::string>& argv, int n, SaidaFilho destino = SaidaFilho::Capturada) {
    Medida melhor;
    for (int i = 0; i < n; ++i) {
        Medida m = medirFilho(argv, destino);
        if (i == 0 || m.segundos < melhor.segundos) melhor = m;
    }
    return melhor;
}

// The wall time and peak of a run as a table cell, or "failed".
inline std::string celulaMedida(const Medida& m, int largura, int larguraMB) {
    char texto[64];
    if (!m.ok()) std::snprintf(texto, sizeof texto, "%*s", largura, "failed");
    else std::snprintf(texto, sizeof texto, "%10.3f s %*.1f MB", m.segundos, larguraMB, m.picoKiB / 1024.0);
    return texto;
}

inline double razao(double a, double b) { return b > 0 ? a / b : 0; }

// A file of `tamanho` bytes of a fixed pattern; with `blocosDistintos` no two
// of its 1 MiB blocks are alike.
inline void criarArquivo(const std::filesystem::path& p, std::uint64_t tamanho, bool blocosDistintos = false) {
    std::ofstream out(p, std::ios::binary);
    std::vector<char> bloco(1 << 20);
    for (std::size_t i = 0; i < bloco.size(); ++i) bloco[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (std::uint64_t feito = 0; feito < tamanho;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bloco.size(), tamanho - feito));
        if (blocosDistintos) bloco[0] = static_cast<char>(feito >> 20);
        out.write(bloco.data(), static_cast<std::streamsize>(n));
        feito += n;
    }
}

// "<$TMPDIR or /tmp>/<nome>-XXXXXX", a template for pastaPrivada.
inline std::string modeloSobTmpdir(const std::string& nome) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + nome + "-XXXXXX";
}

// A fresh folder from a template ending in XXXXXX; empty when none can be made.
inline std::filesystem::path pastaPrivada(std::string modelo) {
    if (!::mkdtemp(modelo.data())) return {};
    return modelo;
}

// The engine's state (stores, keys, configuration) in the bench's own tree.
inline void apontarEstadoPara(const std::filesystem::path& pasta) {
    ::setenv("ORVSIGNER_USER_DIR", (pasta / "user").c_str(), 1);
    ::setenv("ORVSIGNER_MACHINE_DIR", (pasta / "machine").c_str(), 1);
    ::setenv("ORVSIGNER_CONFIG_DIR", (pasta / "config").c_str(), 1);
}

// The openssl runs that make a bench's keys: a self-signed RSA 2048
// certificate; a root CA; a signer's key and request.
inline std::vector<std::string> comandoAutoassinado(const std::string& chave, const std::string& certificado,
                                                    const std::string& nome) {
    return {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", chave, "-out", certificado,
            "-subj", "/CN=" + nome, "-days", "3650"};
}
inline std::vector<std::string> comandoRaiz(const std::string& raiz) {
    return {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "3650",
            "-subj", "/CN=Bench Root", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
            "keyUsage=critical,keyCertSign,cRLSign", "-keyout", raiz + ".key", "-out", raiz + ".pem"};
}
inline std::vector<std::string> comandoPedidoAssinante(const std::string& assinante) {
    return {"openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=Bench Signer",
            "-keyout", assinante + ".key", "-out", assinante + ".csr"};
}

// This process's own peak resident size (VmHWM). wait4's figure for a child
// also counts the bench's size when it forked, an upper bound; a child run
// prints this one after its results.
inline long picoProprioKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

}  // namespace orv::testing::bench
