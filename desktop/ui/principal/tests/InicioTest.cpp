// The program's start, step by step, with fakes for every step: the order,
// the choice between the windowless run and the main window, and how a
// failed start ends.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include <fstream>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include "desktop/core/services/UnicaInstancia.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/principal/InicioPrograma.h"
#include "platform/os/testing/TempStateTree.h"
#include "platform/ui/EncerramentoPorSinal.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/ExecutorModal.h"

namespace orv::desktop::ui {
namespace {

struct Gravador {
    std::vector<std::string> passos;
    bool primeira = true;
    int statusConfiguracao = 0;
    std::string lancaEm;  // the step that raises
    bool comSemJanela = true;
    QStringList argumentosSemJanela;
    QStringList argumentosJanela;

    void passo(const std::string& nome) {
        passos.push_back(nome);
        if (nome == lancaEm) throw std::runtime_error("settings value is not a whole number");
    }

    PassosInicio montar() {
        PassosInicio p;
        p.primeiraInstancia = [this](const QStringList&) {
            passo("unica");
            return primeira;
        };
        p.criarSkins = [this] { passo("skins"); };
        p.prepararConfiguracao = [this](std::ostream& erro) {
            passo("configuracao");
            if (statusConfiguracao != 0) erro << "cannot make the settings folder";
            return statusConfiguracao;
        };
        p.verificarInstalacao = [this] { passo("instalacao"); };
        p.mostrarSplash = [this] { passo("splash"); };
        p.fecharSplash = [this] { passo("fecharSplash"); };
        if (comSemJanela)
            p.executarSemJanela = [this](const QStringList& a) {
                passo("semJanela");
                argumentosSemJanela = a;
                return 0;
            };
        p.criarJanelaPrincipal = [this](const QStringList& a) {
            passo("principal");
            argumentosJanela = a;
        };
        p.laco = [this] {
            passo("laco");
            return 0;
        };
        p.liberarJanelaPrincipal = [this] { passo("liberar"); };
        return p;
    }
};

const std::vector<std::string> kJanela = {"unica",     "skins",     "configuracao", "instalacao", "splash",
                                          "principal", "fecharSplash", "laco",      "liberar"};
// A command runs in its own process, whether or not a window is open: it
// never asks for the running instance.
const std::vector<std::string> kSemJanela = {"skins", "configuracao", "instalacao", "splash", "fecharSplash",
                                             "semJanela"};

struct CasoOrdem {
    const char* nome;
    QStringList argumentos;
    std::vector<std::string> esperado;
};

class OrdemInicio : public ::testing::TestWithParam<CasoOrdem> {};

TEST_P(OrdemInicio, PassosNaOrdem) {
    Gravador g;
    std::ostringstream erro;
    EXPECT_EQ(executarInicio(GetParam().argumentos, g.montar(), erro), 0);
    EXPECT_EQ(g.passos, GetParam().esperado);
    EXPECT_EQ(erro.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Argumentos, OrdemInicio,
    ::testing::Values(CasoOrdem{"SemArgumentos", {}, kJanela},
                      CasoOrdem{"UmArquivo", {"/tmp/contrato.pdf"}, kJanela},
                      CasoOrdem{"ComandoZero", {"/tmp/contrato.pdf", "0"}, kJanela},
                      CasoOrdem{"Assinar", {"/tmp/contrato.pdf", "1"}, kSemJanela},
                      CasoOrdem{"Carimbar", {"/tmp/contrato.pdf.p7s", "2"}, kSemJanela},
                      // "00" is not the text "0": the windowless run decides what it means.
                      CasoOrdem{"ZeroZero", {"/tmp/contrato.pdf", "00"}, kSemJanela},
                      CasoOrdem{"ArgumentosAMais", {"/tmp/contrato.pdf", "0", "x"}, kJanela}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(Inicio, SegundaInstanciaTerminaAntesDeLerConfiguracao) {
    for (const QStringList& args : {QStringList{}, QStringList{"/tmp/a.pdf"}, QStringList{"/tmp/a.p7s", "0"}}) {
        Gravador g;
        g.primeira = false;
        std::ostringstream erro;
        EXPECT_EQ(executarInicio(args, g.montar(), erro), 0);
        EXPECT_EQ(g.passos, std::vector<std::string>{"unica"}) << args.join(' ').toStdString();
    }
}

// With a window already open, a command still runs here: handed over, it
// would be lost.
TEST(Inicio, ComandoComJanelaAbertaExecutaAqui) {
    for (const char* comando : {"1", "2", "3"}) {
        Gravador g;
        g.primeira = false;
        std::ostringstream erro;
        EXPECT_EQ(executarInicio({"/tmp/a.pdf", comando}, g.montar(), erro), 0);
        EXPECT_EQ(g.passos, kSemJanela) << comando;
        EXPECT_EQ(g.argumentosSemJanela, (QStringList{"/tmp/a.pdf", comando}));
    }
}

TEST(Inicio, ArgumentosChegamAoModoEscolhido) {
    Gravador g;
    std::ostringstream erro;
    executarInicio({"/tmp/a b.pdf", "3"}, g.montar(), erro);
    EXPECT_EQ(g.argumentosSemJanela, (QStringList{"/tmp/a b.pdf", "3"}));
    Gravador h;
    executarInicio({"/tmp/a b.pdf"}, h.montar(), erro);
    EXPECT_EQ(h.argumentosJanela, QStringList{"/tmp/a b.pdf"});
}

// A start that fails ends with a status other than 0 and says why.
struct CasoFalha {
    const char* nome;
    std::string lancaEm;
    int statusConfiguracao;
    QStringList argumentos;
    std::vector<std::string> esperado;
    const char* mensagem;
};

class FalhaInicio : public ::testing::TestWithParam<CasoFalha> {};

TEST_P(FalhaInicio, StatusEMotivo) {
    const CasoFalha& c = GetParam();
    Gravador g;
    g.lancaEm = c.lancaEm;
    g.statusConfiguracao = c.statusConfiguracao;
    std::ostringstream erro;
    EXPECT_NE(executarInicio(c.argumentos, g.montar(), erro), 0);
    EXPECT_EQ(g.passos, c.esperado);
    EXPECT_NE(erro.str().find(c.mensagem), std::string::npos) << erro.str();
}

INSTANTIATE_TEST_SUITE_P(
    Passos, FalhaInicio,
    ::testing::Values(
        CasoFalha{"ConfiguracaoFalha", "", 1, {}, {"unica", "skins", "configuracao"}, "cannot make the settings folder"},
        CasoFalha{"ConfiguracaoLanca", "configuracao", 0, {}, {"unica", "skins", "configuracao"}, "not a whole number"},
        // Another instance that gives no answer: no second window beside it.
        CasoFalha{"InstanciaSemResposta", "unica", 0, {"/tmp/a.p7s"}, {"unica"}, "could not start"},
        CasoFalha{"JanelaLanca",
                  "principal",
                  0,
                  {},
                  {"unica", "skins", "configuracao", "instalacao", "splash", "principal", "fecharSplash"},
                  "could not start"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(Inicio, SemExecucaoDeLinhaDeComandoDizQueNaoHa) {
    Gravador g;
    g.comSemJanela = false;
    std::ostringstream erro;
    EXPECT_EQ(executarInicio({"/tmp/a.pdf", "1"}, g.montar(), erro), kStatusSemExecucaoLinhaComando);
    EXPECT_EQ(g.passos, (std::vector<std::string>{"skins", "configuracao", "instalacao", "splash",
                                                  "fecharSplash"}));
    EXPECT_NE(erro.str().find("command line"), std::string::npos);
}


enum class Temporaria { Existe, Ausente, Arquivo };

class PastaTemporaria : public ::testing::TestWithParam<std::tuple<Temporaria, int>> {};

// A TMPDIR that is missing or is not a folder is said at start, naming it,
// in the language in force; a usable one says nothing.
TEST_P(PastaTemporaria, IsSaidAtStartWhenItCannotBeUsed) {
    const Temporaria caso = std::get<0>(GetParam());
    const int idioma = std::get<1>(GetParam());
    orv::testing::TempStateTree arvore;
    std::filesystem::path pasta = arvore.root() / "tmp";
    if (caso == Temporaria::Ausente) pasta = arvore.root() / "nao-existe";
    if (caso == Temporaria::Arquivo) {
        pasta = arvore.root() / "arquivo";
        std::ofstream(pasta) << "x";
    }
    arvore.set("TMPDIR", pasta);
    orv::idioma::IdiomaAtual = idioma;
    const QString problema = problemaPastaTemporaria();
    orv::idioma::IdiomaAtual = 1;
    if (caso == Temporaria::Existe) {
        EXPECT_TRUE(problema.isEmpty()) << problema.toStdString();
        return;
    }
    const auto texto = [&](const orv::idioma::TTextoIdioma& e) { return QString::fromUtf8(e[idioma]); };
    EXPECT_TRUE(problema.startsWith(texto(orv::idioma::txtPastaTemporariaIndisponivel))) << problema.toStdString();
    EXPECT_TRUE(problema.contains(QString::fromStdString(pasta.string()))) << problema.toStdString();
    EXPECT_TRUE(problema.endsWith(texto(orv::idioma::txtPastaTemporariaCorrija))) << problema.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Casos, PastaTemporaria,
                         ::testing::Combine(::testing::Values(Temporaria::Existe, Temporaria::Ausente,
                                                              Temporaria::Arquivo),
                                            ::testing::Values(1, 2, 3)));

// ---- a signal at any moment of the start ----
//
// Each case runs in a child process (a death test): a signal is the end of
// the process, and the program's handler is one per process. The child ends
// with the status executarInicio gave, or 1 with the reason on stderr when
// the steps were not the ones expected.

// A modal dialog that a signal, `sinal`, interrupts 100 ms after it showed;
// then a second question, which must not be shown at all. Gives whether both
// answered Cancel and the second never showed.
bool dialogoInterrompido(int sinal) {
    QDialog pergunta;
    pergunta.setObjectName(QStringLiteral("frmVerificaComponentesDialog"));
    QTimer::singleShot(100, [sinal] { ::raise(sinal); });
    QElapsedTimer relogio;
    relogio.start();
    const int r1 = orv::ui::executorModal().executar(pergunta);
    QDialog outra;
    bool outraMostrada = false;
    QTimer::singleShot(0, &outra, [&] { outraMostrada = outra.isVisible(); });
    const int r2 = orv::ui::executorModal().executar(outra);
    const bool ok = r1 == orv::ui::mrCancel && r2 == orv::ui::mrCancel && !outraMostrada && !pergunta.isVisible() &&
                    relogio.elapsed() < 5000;
    if (!ok) std::cerr << "dialogs: " << r1 << ' ' << r2 << ' ' << outraMostrada << ' ' << relogio.elapsed() << '\n';
    return ok;
}

[[noreturn]] void terminar(const Gravador& g, const std::vector<std::string>& esperado, int status) {
    if (g.passos != esperado) {
        std::cerr << "steps:";
        for (const auto& p : g.passos) std::cerr << ' ' << p;
        std::cerr << '\n';
        std::_Exit(1);
    }
    std::_Exit(status);
}

class SinalNoInicioDeathTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The start-up's repair question (or the temporary-folder message) open: the
// signal closes it, no later step runs, and the start ends with 128 + signal.
TEST_P(SinalNoInicioDeathTest, DuranteODialogoDeInicio) {
    const int sinal = GetParam();
    EXPECT_EXIT(
        {
            orv::ui::EncerramentoPorSinal encerramento;
            Gravador g;
            PassosInicio p = g.montar();
            p.encerramento = [&] { return encerramento.verificar(); };
            p.verificarInstalacao = [&] {
                g.passo("instalacao");
                if (!dialogoInterrompido(sinal)) std::_Exit(1);
            };
            std::ostringstream erro;
            const int status = executarInicio({}, p, erro);
            terminar(g, {"unica", "skins", "configuracao", "instalacao"}, status);
        },
        ::testing::ExitedWithCode(128 + sinal), "");
}

// The windowless run's dialog open: the run ends as cancelled, and the
// process with 128 + signal, not with the run's own status.
TEST_P(SinalNoInicioDeathTest, DuranteAExecucaoSemJanela) {
    const int sinal = GetParam();
    EXPECT_EXIT(
        {
            orv::ui::EncerramentoPorSinal encerramento;
            Gravador g;
            PassosInicio p = g.montar();
            p.encerramento = [&] { return encerramento.verificar(); };
            p.executarSemJanela = [&](const QStringList&) {
                g.passo("semJanela");
                if (!dialogoInterrompido(sinal)) std::_Exit(1);
                return 2;  // what a cancelled run gives
            };
            std::ostringstream erro;
            const int status = executarInicio({"/tmp/a.pdf", "1"}, p, erro);
            terminar(g, kSemJanela, status);
        },
        ::testing::ExitedWithCode(128 + sinal), "");
}

// A dialog of the main window open inside the message loop: its loop and the
// main loop end, the window is freed, and the status is 128 + signal.
TEST_P(SinalNoInicioDeathTest, DuranteUmDialogoDaJanelaPrincipal) {
    const int sinal = GetParam();
    EXPECT_EXIT(
        {
            orv::ui::EncerramentoPorSinal encerramento;
            Gravador g;
            PassosInicio p = g.montar();
            p.encerramento = [&] { return encerramento.verificar(); };
            p.laco = [&] {
                g.passo("laco");
                QTimer::singleShot(0, [&] {
                    if (!dialogoInterrompido(sinal)) std::_Exit(1);
                });
                return QApplication::exec();
            };
            std::ostringstream erro;
            const int status = executarInicio({}, p, erro);
            terminar(g, kJanela, status);
        },
        ::testing::ExitedWithCode(128 + sinal), "");
}

// A later start waiting for the running instance's answer, which does not
// come: the signal ends the wait at once and the start with 128 + signal.
TEST_P(SinalNoInicioDeathTest, DuranteAEsperaDaSegunda) {
    const int sinal = GetParam();
    EXPECT_EXIT(
        {
            orv::ui::EncerramentoPorSinal encerramento;
            orv::testing::TempStateTree arvore;
            arvore.set("ORVSIGNER_RUNTIME_DIR", arvore.root() / "run");
            TOrvSignerUnicaInstancia unica;
            // A running instance that takes the connection and never answers.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::strncpy(a.sun_path, unica.caminhoSocket().c_str(), sizeof a.sun_path - 1);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) std::_Exit(1);
            unica.interromper = [&] { return encerramento.verificar() != 0; };
            Gravador g;
            PassosInicio p = g.montar();
            p.encerramento = [&] { return encerramento.verificar(); };
            QElapsedTimer relogio;
            p.primeiraInstancia = [&](const QStringList& args) {
                g.passo("unica");
                std::vector<std::string> v;
                for (const QString& x : args) v.push_back(x.toStdString());
                std::thread([sinal] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    ::kill(::getpid(), sinal);
                }).detach();
                relogio.start();
                const auto r = unica.verificarInstancia(v);
                if (r != TUnicaInstancia::Resultado::Interrompida || relogio.elapsed() > 3000) std::_Exit(1);
                return false;
            };
            std::ostringstream erro;
            const int status = executarInicio({"/tmp/a.p7s"}, p, erro);
            terminar(g, {"unica"}, status);
        },
        ::testing::ExitedWithCode(128 + sinal), "");
}

INSTANTIATE_TEST_SUITE_P(Sinais, SinalNoInicioDeathTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "TERM" : info.param == SIGHUP ? "HUP" : "INT");
                         });

}  // namespace
}  // namespace orv::desktop::ui
