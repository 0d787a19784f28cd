// A pass given up while the signing server downloads a CRL from a
// distribution point that sends it slowly (the whole list would take about
// 24 s): in-process, the pass's cancel check says stop; as a program, the
// built OrvServicoLCR gets SIGTERM or SIGHUP. Either way the transfer ends
// within a moment, no further request is sent, nothing is installed in "CA",
// and the log says the pass was interrupted before its last line.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ArvoreLCR.h"
#include "crl-updater/PassagemLCR.h"
#include "crl-updater/TextosLCR.h"
#include "platform/crypt/testing/PontosDeDistribuicao.h"
#include "platform/net/testing/LoopbackHttpServer.h"

namespace orv::lcr::testes {
namespace {

using namespace std::chrono_literals;
using orv::net::testing::LoopbackHttpServer;
using Relogio = std::chrono::steady_clock;

// The messages of the log, without their date prefix.
std::vector<std::string> mensagensDoLog() {
    std::vector<std::string> v;
    for (const std::string& l : linhasArquivo(LogLCR::arquivoConfiguracao())) {
        const auto p = l.find(": MSG: ");
        v.push_back(p == std::string::npos ? l : l.substr(p + 7));
    }
    return v;
}

bool contem(const std::vector<std::string>& v, const std::string& prefixo) {
    return std::any_of(v.begin(), v.end(), [&](const std::string& m) { return m.rfind(prefixo, 0) == 0; });
}

// The pass runs here; another thread gives it up once the distribution point
// was asked.
TEST(InterrupcaoLCR, AGivenUpPassEndsItsDownloadAtOnceAndInstallsNothing) {
    ArvoreLCR arvore;
    LoopbackHttpServer servidor;
    orv::crypt::testing::servirLcrsDevagar(servidor, ORV_TEST_PKI_DIR);
    orv::crypt::testing::pontosDeDistribuicaoEm(arvore.arvore(), servidor.port());
    const LogLCR log(relogioFixo);
    log.criarArquivoLog();

    std::atomic<bool> cancelar{false};
    Relogio::time_point pedido{};
    std::thread vigia([&] {
        servidor.waitForRequests(1, 30s);
        pedido = Relogio::now();
        cancelar = true;
    });
    ControlePassagem controle;
    controle.cancelado = [&] { return cancelar.load(); };
    const PassagemLCR passagem(log, 1, AmbienteLCR{{}, [] { return true; }});
    passagem.executar(controle);
    const auto fim = Relogio::now();
    vigia.join();

    ASSERT_TRUE(cancelar.load()) << "the distribution point was never asked";
    EXPECT_LT(fim - pedido, 2s) << "the pass waited for the slow download";
    const std::vector<std::string> m = mensagensDoLog();
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m[m.size() - 2], "Procedimento de atualização interrompido");
    EXPECT_EQ(m.back(), "Fim da vericação");
    EXPECT_FALSE(contem(m, "Estado agora: ")) << "a download cut short has no result to log";
    EXPECT_EQ(servidor.requestCount(), 1u) << "no further request after the cancel";
    servidor.stop();
    EXPECT_TRUE(ArvoreLCR::lcrsInstaladas().empty());
}

// The interruption's line in the three languages, like the table's rows.
TEST(InterrupcaoLCR, TheInterruptionHasATextInEveryLanguage) {
    EXPECT_STREQ(txtPassagemInterrompidaLCR[1], "Procedimento de atualização interrompido");
    EXPECT_STREQ(txtPassagemInterrompidaLCR[2], "Updating process interrupted");
    EXPECT_STREQ(txtPassagemInterrompidaLCR[3], "Proceso de actualización interrumpido");
    EXPECT_STREQ(txtPassagemInterrompidaLCR[9], "Procedimento de atualização interrompido");
}

// ---- the program, ended by a signal during the download ------------------

class Programa {
public:
    explicit Programa(const fs::path& saida) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int nulo = ::open("/dev/null", O_RDONLY);
            const int arquivo = ::open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(nulo, 0);
            ::dup2(arquivo, 1);
            ::dup2(arquivo, 2);
            ::execl(ORV_SERVICO_LCR, ORV_SERVICO_LCR, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Programa() {
        if (pid_ > 0 && !codigo_) {
            ::kill(pid_, SIGKILL);
            int estado = 0;
            ::waitpid(pid_, &estado, 0);
        }
    }
    Programa(const Programa&) = delete;
    Programa& operator=(const Programa&) = delete;

    pid_t pid() const { return pid_; }
    // Its exit status (128 + the signal when one killed it) once it ended
    // within `limite`; nothing when it still runs.
    std::optional<int> esperar(std::chrono::milliseconds limite) {
        const auto ate = Relogio::now() + limite;
        while (!codigo_) {
            int estado = 0;
            const pid_t r = ::waitpid(pid_, &estado, WNOHANG);
            if (r == pid_)
                codigo_ = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
            else if (Relogio::now() >= ate)
                break;
            else
                std::this_thread::sleep_for(20ms);
        }
        return codigo_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> codigo_;
};

class SinalNaPassagem : public ::testing::TestWithParam<int> {};

TEST_P(SinalNaPassagem, TheProgramEndsWithinMomentsAndInstallsNothing) {
    const int sinal = GetParam();
    ArvoreLCR arvore;
    LoopbackHttpServer servidor;
    orv::crypt::testing::servirLcrsDevagar(servidor, ORV_TEST_PKI_DIR);
    orv::crypt::testing::pontosDeDistribuicaoEm(arvore.arvore(), servidor.port());
    const fs::path saida = arvore.arvore().root() / "saida.txt";
    Programa programa(saida);
    ASSERT_GT(programa.pid(), 0);
    ASSERT_TRUE(servidor.waitForRequests(1, 60s)) << "the first pass never asked the distribution point: "
                                                  << lerTudo(saida);
    const auto inicio = Relogio::now();
    ASSERT_EQ(::kill(programa.pid(), sinal), 0);
    const std::optional<int> codigo = programa.esperar(10s);
    const auto duracao = Relogio::now() - inicio;
    ASSERT_TRUE(codigo.has_value()) << "still running 10 s after the signal";
    EXPECT_EQ(*codigo, 128 + sinal) << lerTudo(saida);
    EXPECT_LT(duracao, 4s);

    const std::vector<std::string> m = mensagensDoLog();
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m.front(), "Iniciando procedimento de atualização");
    EXPECT_EQ(m[m.size() - 2], "Procedimento de atualização interrompido");
    EXPECT_EQ(m.back(), "Fim da vericação");
    EXPECT_FALSE(contem(m, "Estado agora: "));
    EXPECT_EQ(servidor.requestCount(), 1u);
    servidor.stop();
    EXPECT_TRUE(ArvoreLCR::lcrsInstaladas().empty());
}

INSTANTIATE_TEST_SUITE_P(Sinais, SinalNaPassagem, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

}  // namespace
}  // namespace orv::lcr::testes
