// Benchmark of what the signing command does before its first dialog: each
// file's output worked out and checked against the documents of the run.
// Two runs, each over N small files in a folder of their own: "Carimbar" over
// .p7s files (the first dialog is the time-stamp server selection) and
// "Assinar" over .txt files (the certificate chooser). The dialog notes the
// time since executar was called and the peak resident size then, and
// answers Cancel: nothing is signed or stamped, nothing reaches the network.
//
//   orv_bench_preparacao [--limite-segundos S] [--limite-mb M] [N...]
//
// N defaults to 300 3000 30000; N = 3 always runs too, as the reference.
// Peak RSS only grows within a process, so every (run, N) is measured in a
// fresh child: this program started again with --caso, in a private scratch
// folder that holds the child's state tree (the servers registered in its own
// registry, nothing of the user's touched) and is removed afterwards. A child
// that passes S seconds, or M MB of resident memory, is killed and reported
// as such (defaults 600 s and 4096 MB).

// The servers' headers before Qt's (its `slots` macro meets their names).
#include "ArvoreIcp.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/ui/comum/testing/FakesJanelas.h"

#include <QApplication>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "desktop/ui/comum/ComandoAssinatura.h"
#include "platform/os/testing/MedidaBench.h"
#include "platform/ui/testing/CaixaMensagemRoteirizada.h"

namespace {

namespace fs = std::filesystem;
using namespace orv::desktop;
using namespace orv::desktop::ui;
using Relogio = std::chrono::steady_clock;

constexpr const char* kPrograma = "orv_bench_preparacao";

[[noreturn]] void falha(const std::string& o) {
    std::fprintf(stderr, "%s: %s\n", kPrograma, o.c_str());
    std::exit(1);
}

// ---------------------------------------------------------------------------
// Memory of a process, from /proc/<pid>/status.

struct Memoria {
    long rssKiB = -1;  // VmRSS
    long hwmKiB = -1;  // VmHWM, the peak RSS
};

Memoria lerMemoria(const std::string& processo = "self") {
    Memoria m;
    std::ifstream status("/proc/" + processo + "/status");
    for (std::string linha; std::getline(status, linha);) {
        if (linha.rfind("VmRSS:", 0) == 0) m.rssKiB = std::strtol(linha.c_str() + 6, nullptr, 10);
        if (linha.rfind("VmHWM:", 0) == 0) m.hwmKiB = std::strtol(linha.c_str() + 6, nullptr, 10);
    }
    return m;
}

// Brings this process's peak RSS down to its current RSS, so that the next
// peak is the run's own and not an earlier one (files made, servers loaded).
// False where the kernel does not allow it.
bool reiniciarPico() {
    std::ofstream limpar("/proc/self/clear_refs");
    limpar << "5" << std::flush;
    return static_cast<bool>(limpar);
}

double mb(long kib) { return static_cast<double>(kib) / 1024.0; }

// ---------------------------------------------------------------------------
// The child: one run over N files, up to its first dialog.

const char* nomeOperacao(OperacaoArquivo operacao) {
    return operacao == OperacaoArquivo::Carimbar ? "Carimbar" : "Assinar";
}

// What the first dialog saw.
struct PrimeiroDialogo {
    Relogio::time_point inicio;
    double segundos = -1;
    Memoria memoria;
    int dialogos = 0;

    int anotar() {
        if (++dialogos == 1) {
            segundos = std::chrono::duration<double>(Relogio::now() - inicio).count();
            memoria = lerMemoria();
        }
        return orv::ui::mrCancel;
    }
};

class SeletorCancela final : public ISeletorCertificado {
public:
    explicit SeletorCancela(PrimeiroDialogo& d) : d_(d) {}
    int exibir(int) override { return d_.anotar(); }
    std::shared_ptr<TOrvCertificado> getCertificadoSelecionado() const override { return nullptr; }
    void setCertificadoSelecionado(std::shared_ptr<TOrvCertificado>) override {}

private:
    PrimeiroDialogo& d_;
};

class SelecaoCancela final : public ISelecaoCarimbo {
public:
    explicit SelecaoCancela(PrimeiroDialogo& d) : d_(d) {}
    int exibir() override { return d_.anotar(); }
    QString getHost() const override { return {}; }
    int getPorta() const override { return 0; }
    bool isRequisicaoAutenticada() const override { return false; }
    std::shared_ptr<TOrvCertificado> getCertificadoAutenticacao() const override { return nullptr; }
    void setCertificadoAutenticacao(std::shared_ptr<TOrvCertificado>) override {}

private:
    PrimeiroDialogo& d_;
};

// The real servers' wrappers (made once the servers are registered in the
// state tree), dialogs that cancel, no configuration window.
class ContextoBench final : public ContextoAssinatura {
public:
    explicit ContextoBench(PrimeiroDialogo& d) : seletor_(d), selecao_(d) {}
    TOrvAssinadora* assinadora() override { return &assinadora_; }
    TOrvCarimbadora* carimbadora() override { return &carimbadora_; }
    ISeletorCertificado* seletor() override { return &seletor_; }
    IComentario* comentario() override { return &comentario_; }
    ISelecaoCarimbo* selecao() override { return &selecao_; }
    IConfiguracao* configuracao() override { return nullptr; }
    std::shared_ptr<TOrvCertificado> getCertificado() const override { return guardado_; }
    void setCertificado(std::shared_ptr<TOrvCertificado> c) override { guardado_ = std::move(c); }

private:
    TOrvAssinadora assinadora_;
    TOrvCarimbadora carimbadora_;
    SeletorCancela seletor_;
    falsos::ComentarioFalso comentario_;
    SelecaoCancela selecao_;
    std::shared_ptr<TOrvCertificado> guardado_;
};

// Prints to its parent, line by line:
//   executar <RSS KiB> <peak KiB> <peak reset 0|1>     just before executar
//   resultado <seconds> <peak KiB at the dialog> <RSS KiB after executar>
// or "erro <text>" (exit status 1).
int executarCaso(int argc, char** argv, OperacaoArquivo operacao, int n) {
    QApplication app(argc, argv);
    orv::desktop::testes::ArvoreIcp arvore;
    PrimeiroDialogo dialogo;
    ContextoBench contexto(dialogo);

    const fs::path pasta = arvore.arvore().root() / ("arquivos-" + std::to_string(n));
    fs::create_directories(pasta);
    const bool p7s = operacao == OperacaoArquivo::Carimbar;
    QStringList arquivos;
    arquivos.reserve(n);
    for (int i = 1; i <= n; ++i) {
        const fs::path p = pasta / ("doc" + std::to_string(i) + (p7s ? ".txt.p7s" : ".txt"));
        std::ofstream(p, std::ios::binary) << "Documento " << i << "\n";
        arquivos << QString::fromStdString(p.string());
    }

    orv::ui::testing::CaixaMensagemRoteirizada caixa;  // no message box is expected: one fails the run
    OpcoesAssinatura opcoes;
    opcoes.certificadoFixo = false;  // signing asks the certificate chooser first
    opcoes.servidorPadrao = false;   // stamping asks the server selection first
    opcoes.modoAutenticacao = 0;
    ComandoAssinatura comando(contexto, caixa, opcoes, {});

    const bool reiniciado = reiniciarPico();
    const Memoria antes = lerMemoria();
    std::printf("executar %ld %ld %d\n", antes.rssKiB, antes.hwmKiB, reiniciado ? 1 : 0);
    std::fflush(stdout);
    dialogo.inicio = Relogio::now();
    const ResultadoComando r = comando.executar(operacao, arquivos);
    const Memoria depois = lerMemoria();

    if (r.desfecho != Desfecho::Cancelado || dialogo.dialogos != 1 || !caixa.chamadas.empty()) {
        const char* desfecho = r.desfecho == Desfecho::Cancelado ? "cancelled" : "not cancelled";
        std::printf("erro the run ended %s after %d dialog(s) and %zu message box(es): %s\n", desfecho,
                    dialogo.dialogos, caixa.chamadas.size(), r.mensagem.toStdString().c_str());
        std::fflush(stdout);
        return 1;
    }
    std::printf("resultado %.6f %ld %ld\n", dialogo.segundos, dialogo.memoria.hwmKiB, depois.rssKiB);
    std::fflush(stdout);
    return 0;
}

// ---------------------------------------------------------------------------
// The parent: every case in a child of its own, watched and timed.

volatile sig_atomic_t interrompido = 0;
void aoInterromper(int) { interrompido = 1; }

struct Limites {
    double segundos = 600;
    long mb = 4096;
};

enum class Fim { Medido, LimiteTempo, LimiteMemoria, Falhou };

struct Caso {
    OperacaoArquivo operacao = OperacaoArquivo::Carimbar;
    int n = 0;
    Fim fim = Fim::Falhou;
    double segundos = 0;  // to the first dialog; at the kill when killed
    long antesKiB = -1;   // RSS just before executar
    long baseKiB = -1;    // what the peak is measured from
    long picoKiB = -1;    // peak at the dialog; the last one seen when killed
    long depoisKiB = -1;  // RSS after executar returned
    bool picoReiniciado = false;  // the peak was brought down to the RSS before executar
    std::string erro;

    // Peak RSS growth from just before executar; -1 when unknown.
    long crescimentoKiB() const { return picoKiB >= 0 && baseKiB >= 0 ? std::max(0L, picoKiB - baseKiB) : -1; }
};

// Splits "executar 1 2 3" into its numbers after the word.
std::vector<double> numeros(const std::string& linha) {
    std::istringstream in(linha);
    std::string palavra;
    in >> palavra;
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

Caso medirCaso(const std::string& programa, OperacaoArquivo operacao, int n, const Limites& limites) {
    Caso caso;
    caso.operacao = operacao;
    caso.n = n;

    const fs::path rascunho = orv::testing::bench::pastaPrivada(orv::testing::bench::modeloSobTmpdir("orvbench"));
    if (rascunho.empty()) falha("cannot make a scratch folder");

    // The child's TMPDIR is the scratch folder: its state tree, files and
    // private temporary folder all go there, and Qt's runtime folder when
    // the session names none.
    std::vector<std::string> ambiente;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) ambiente.emplace_back(*e);
    ambiente.push_back("TMPDIR=" + rascunho.string());
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        std::error_code ec;
        fs::create_directory(rascunho / "runtime", ec);
        fs::permissions(rascunho / "runtime", fs::perms::owner_all, ec);
        ambiente.push_back("XDG_RUNTIME_DIR=" + (rascunho / "runtime").string());
    }
    std::vector<char*> envp;
    for (std::string& e : ambiente) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {programa, "--caso", nomeOperacao(operacao), std::to_string(n)};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int canal[2];
    if (::pipe2(canal, O_CLOEXEC) != 0) falha("pipe: " + std::string(std::strerror(errno)));
    posix_spawn_file_actions_t acoes;
    ::posix_spawn_file_actions_init(&acoes);
    ::posix_spawn_file_actions_adddup2(&acoes, canal[1], 1);
    // A group of its own: killed as a whole, the servers' registration
    // included, and out of the terminal's Ctrl-C (this program passes it on).
    posix_spawnattr_t atributos;
    ::posix_spawnattr_init(&atributos);
    ::posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&atributos, 0);
    pid_t pid = -1;
    const int erroSpawn = ::posix_spawn(&pid, programa.c_str(), &acoes, &atributos, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&acoes);
    ::posix_spawnattr_destroy(&atributos);
    ::close(canal[1]);
    if (erroSpawn != 0) {
        ::close(canal[0]);
        std::error_code ec;
        fs::remove_all(rascunho, ec);
        falha("cannot start " + programa + ": " + std::strerror(erroSpawn));
    }

    const auto partida = Relogio::now();
    std::optional<Relogio::time_point> inicio;  // executar called
    std::string recebido;
    std::vector<std::string> linhas;
    bool morto = false;
    auto matar = [&](Fim fim) {
        ::kill(-pid, SIGKILL);
        morto = true;
        caso.fim = fim;
    };
    for (bool aberto = true; aberto;) {
        struct pollfd p {canal[0], POLLIN, 0};
        const int pronto = ::poll(&p, 1, 50);
        if (pronto > 0) {
            char buffer[4096];
            const ssize_t lidos = ::read(canal[0], buffer, sizeof buffer);
            if (lidos <= 0) {
                aberto = false;
            } else {
                recebido.append(buffer, static_cast<std::size_t>(lidos));
                for (std::size_t fimLinha; (fimLinha = recebido.find('\n')) != std::string::npos;) {
                    linhas.push_back(recebido.substr(0, fimLinha));
                    recebido.erase(0, fimLinha + 1);
                    if (linhas.back().rfind("executar ", 0) == 0) {
                        inicio = Relogio::now();
                        const std::vector<double> v = numeros(linhas.back());
                        if (v.size() == 3) {
                            caso.antesKiB = static_cast<long>(v[0]);
                            caso.picoReiniciado = v[2] != 0;
                            caso.baseKiB = caso.picoReiniciado ? caso.antesKiB : static_cast<long>(v[1]);
                        }
                    }
                }
            }
        }
        if (morto) continue;  // read on until the pipe closes
        if (interrompido) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ::close(canal[0]);
            std::error_code ec;
            fs::remove_all(rascunho, ec);
            std::fprintf(stderr, "%s: interrupted\n", kPrograma);
            std::exit(130);
        }
        const auto agora = Relogio::now();
        const Memoria m = lerMemoria(std::to_string(pid));
        if (inicio && m.hwmKiB > 0) caso.picoKiB = m.hwmKiB;
        caso.segundos = std::chrono::duration<double>(agora - inicio.value_or(partida)).count();
        // The limit counts from executar; the setup (files, servers) gets
        // the same time before it.
        if (caso.segundos > limites.segundos) matar(Fim::LimiteTempo);
        else if (m.rssKiB > limites.mb * 1024) matar(Fim::LimiteMemoria);
    }
    ::close(canal[0]);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    std::error_code ec;
    fs::remove_all(rascunho, ec);
    if (morto) return caso;

    for (const std::string& l : linhas) {
        if (l.rfind("erro ", 0) == 0) caso.erro = l.substr(5);
        if (l.rfind("resultado ", 0) != 0) continue;
        const std::vector<double> v = numeros(l);
        if (v.size() != 3) continue;
        caso.segundos = v[0];
        caso.picoKiB = static_cast<long>(v[1]);
        caso.depoisKiB = static_cast<long>(v[2]);
        caso.fim = Fim::Medido;
    }
    if (caso.fim != Fim::Medido) {
        if (caso.erro.empty())
            caso.erro = WIFSIGNALED(estado) ? "killed by signal " + std::to_string(WTERMSIG(estado))
                                            : "exit status " + std::to_string(WEXITSTATUS(estado));
        caso.fim = Fim::Falhou;
    }
    return caso;
}

std::string formatar(const char* formato, double valor) {
    char texto[64];
    std::snprintf(texto, sizeof texto, formato, valor);
    return texto;
}

// A difference that rounds to nothing reads "+0", never "-0".
double semZeroNegativo(double valor, double metadeDoUltimoDigito) {
    return std::fabs(valor) < metadeDoUltimoDigito ? 0.0 : valor;
}

std::string cargaDaMaquina() {
    std::ifstream in("/proc/loadavg");
    double a = 0, b = 0, c = 0;
    if (!(in >> a >> b >> c)) return "unknown";
    char texto[64];
    std::snprintf(texto, sizeof texto, "%.2f %.2f %.2f", a, b, c);
    return texto;
}

void imprimirTabela(const std::vector<Caso>& casos, const Limites& limites, const std::string& cargaInicial) {
    std::printf("\nBefore the first dialog of ComandoAssinatura::executar (the dialog cancels):\n");
    std::printf("%-9s %7s %15s %15s %12s %12s  %-24s %s\n", "operation", "N", "to 1st dialog", "peak growth",
                "RSS before", "RSS after", "vs N = 3", "");
    for (const Caso& c : casos) {
        const Caso* referencia = nullptr;
        for (const Caso& r : casos)
            if (r.operacao == c.operacao && r.n == 3 && r.fim == Fim::Medido) referencia = &r;
        std::string tempo, pico, depois, comparacao, nota;
        const std::string antes = c.antesKiB >= 0 ? formatar("%.1f MB", mb(c.antesKiB)) : "-";
        switch (c.fim) {
            case Fim::Medido:
                tempo = formatar("%.4f s", c.segundos);
                pico = formatar("%.1f MB", mb(c.crescimentoKiB()));
                depois = formatar("%.1f MB", mb(c.depoisKiB));
                if (referencia != nullptr && c.n != 3) {
                    const double segundos = c.segundos - referencia->segundos;
                    const double crescimento = mb(c.crescimentoKiB() - referencia->crescimentoKiB());
                    comparacao = formatar("%+.4f s, ", semZeroNegativo(segundos, 0.00005)) +
                                 formatar("%+.1f MB", semZeroNegativo(crescimento, 0.05));
                }
                break;
            case Fim::LimiteTempo:
            case Fim::LimiteMemoria:
                tempo = formatar("> %.1f s", c.segundos);
                pico = c.crescimentoKiB() >= 0 ? formatar(">= %.1f MB", mb(c.crescimentoKiB())) : "-";
                depois = "-";
                nota = c.fim == Fim::LimiteTempo
                           ? formatar("killed at the time limit (%.0f s)", limites.segundos)
                           : formatar("killed at the memory limit (RSS > %.0f MB)", static_cast<double>(limites.mb));
                break;
            case Fim::Falhou:
                tempo = pico = depois = "-";
                nota = "failed: " + c.erro;
                break;
        }
        std::printf("%-9s %7d %15s %15s %12s %12s  %-24s %s\n", nomeOperacao(c.operacao), c.n, tempo.c_str(),
                    pico.c_str(), antes.c_str(), depois.c_str(), comparacao.c_str(), nota.c_str());
    }
    std::printf("\nto 1st dialog: wall time from the call of executar to its first dialog;\n"
                "peak growth: peak RSS at the first dialog less RSS just before executar;\n"
                "RSS after: resident size once executar has returned Cancelado;\n"
                "a killed case shows how far it got. Load average: %s at the start, %s at the end.\n",
                cargaInicial.c_str(), cargaDaMaquina().c_str());
    if (std::any_of(casos.begin(), casos.end(), [](const Caso& c) { return c.antesKiB >= 0 && !c.picoReiniciado; }))
        std::printf("The peak could not be reset here (/proc/self/clear_refs): a growth is counted from the\n"
                    "child's earlier peak, and may read low.\n");
}

[[noreturn]] void uso() {
    std::fprintf(stderr, "usage: %s [--limite-segundos S] [--limite-mb M] [N...]\n", kPrograma);
    std::exit(2);
}

long numero(const char* texto) {
    char* fim = nullptr;
    errno = 0;
    const long v = std::strtol(texto, &fim, 10);
    if (errno != 0 || fim == texto || *fim != '\0' || v < 1) uso();
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    if (argc == 4 && std::strcmp(argv[1], "--caso") == 0) {
        OperacaoArquivo operacao;
        if (std::strcmp(argv[2], "Carimbar") == 0) operacao = OperacaoArquivo::Carimbar;
        else if (std::strcmp(argv[2], "Assinar") == 0) operacao = OperacaoArquivo::Assinar;
        else uso();
        try {
            return executarCaso(argc, argv, operacao, static_cast<int>(numero(argv[3])));
        } catch (const std::exception& e) {
            std::printf("erro %s\n", e.what());
            std::fflush(stdout);
            return 1;
        }
    }

    Limites limites;
    std::vector<int> tamanhos;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--limite-segundos") == 0 && i + 1 < argc)
            limites.segundos = static_cast<double>(numero(argv[++i]));
        else if (std::strcmp(argv[i], "--limite-mb") == 0 && i + 1 < argc)
            limites.mb = numero(argv[++i]);
        else if (argv[i][0] == '-')
            uso();
        else
            tamanhos.push_back(static_cast<int>(numero(argv[i])));
    }
    if (tamanhos.empty()) tamanhos = {300, 3000, 30000};
    tamanhos.insert(tamanhos.begin(), 3);
    std::sort(tamanhos.begin(), tamanhos.end());
    tamanhos.erase(std::unique(tamanhos.begin(), tamanhos.end()), tamanhos.end());

    struct sigaction acao {};
    acao.sa_handler = aoInterromper;
    sigemptyset(&acao.sa_mask);
    ::sigaction(SIGINT, &acao, nullptr);
    ::sigaction(SIGTERM, &acao, nullptr);

    std::error_code ec;
    const std::string programa = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec) falha("cannot find this program: " + ec.message());

    const std::string carga = cargaDaMaquina();
    std::vector<Caso> casos;
    for (const OperacaoArquivo operacao : {OperacaoArquivo::Carimbar, OperacaoArquivo::Assinar}) {
        for (const int n : tamanhos) {
            std::fprintf(stderr, "%s: %s over %d files...\n", kPrograma, nomeOperacao(operacao), n);
            casos.push_back(medirCaso(programa, operacao, n, limites));
        }
    }
    imprimirTabela(casos, limites, carga);
    return std::all_of(casos.begin(), casos.end(), [](const Caso& c) { return c.fim != Fim::Falhou; }) ? 0 : 1;
}
