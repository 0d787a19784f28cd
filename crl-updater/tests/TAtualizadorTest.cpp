// OrvServicoLCR's window, offscreen (where there is no notification area):
// the first pass runs at creation and logs, the tray hint follows the pass
// and the pause item, the language comes from OrvSigner.ini, and the exit
// item stops the timer and ends the program.

#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "ArvoreLCR.h"
#include "crl-updater/TAtualizador.h"

namespace orv::lcr::testes {
namespace {

// Builds an environment whose first member is empty and whose second is a callable that answers
// false. Every test using it expects the pass to end with the no-connection hint and three log
// lines.
AmbienteLCR semConexao() { return AmbienteLCR{{}, [] { return false; }}; }

// A pass runs off the main thread: its end comes back through the event loop.
void esperarPassagem(const TAtualizador& janela) {
    // Polls for up to 10 seconds while spinning the event loop, so the pass's end can be
    // delivered. ASSERT_TRUE in a void helper only returns from the helper, so the calling test
    // goes on and also reports the failures that follow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !janela.passagemEmAndamento(); }, 10000));
}

// Writes an OrvSigner.ini that holds only [Geral] Idioma=valor, creating the folder first.
void gravarIdioma(const fs::path& pasta, const std::string& valor) {
    fs::create_directories(pasta);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the window reads the file.
    std::ofstream(pasta / "OrvSigner.ini") << "[Geral]\nIdioma=" << valor << "\n";
}

// One row of the language table: the ini value written (if any), the language number the window
// must report, and the texts expected on the pause item and in the tray hint for each state.
struct CasoIdioma {
    const char* nome;
    const char* valor;  // [Geral] Idioma; nullptr: no OrvSigner.ini
    int idioma;
    const char* pausar;
    const char* iniciar;
    const char* parado;
    const char* atualizando;
    const char* semConexao;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const CasoIdioma& caso, std::ostream* os) { *os << caso.nome; }

class TAtualizadorIdioma : public ::testing::TestWithParam<CasoIdioma> {};

// Runs the first pass with no connection, then toggles pause twice, checking that the item's text
// and the hint swap between the running and stopped texts of the chosen language.
TEST_P(TAtualizadorIdioma, PauseAndResumeReadInTheUsersLanguage) {
    const CasoIdioma& caso = GetParam();
    ArvoreLCR arvore(false);
    if (caso.valor) gravarIdioma(arvore.configuracao(), caso.valor);
    const LogLCR log(relogioFixo);
    TAtualizador janela(log, semConexao());
    janela.FormCreate();
    esperarPassagem(janela);

    EXPECT_EQ(janela.idioma(), caso.idioma);
    // The first pass ran at once: without a connection, three lines and the hint.
    EXPECT_EQ(linhasArquivo(LogLCR::arquivoConfiguracao()).size(), 3u);
    EXPECT_EQ(janela.dica().toStdString(), caso.semConexao);
    EXPECT_TRUE(janela.timer()->isActive());
    // 900000 ms puts fifteen minutes between passes.
    EXPECT_EQ(janela.timer()->interval(), 900000);
    EXPECT_EQ(janela.acaoPausar()->text().toStdString(), caso.pausar);

    // The first trigger pauses: the item then offers to start and the hint says the service is
    // stopped.
    janela.acaoPausar()->trigger();
    EXPECT_TRUE(janela.pausado());
    EXPECT_EQ(janela.acaoPausar()->text().toStdString(), caso.iniciar);
    EXPECT_EQ(janela.dica().toStdString(), caso.parado);

    // The second trigger resumes; the hint then reads as updating, not as the earlier
    // no-connection text.
    janela.acaoPausar()->trigger();
    EXPECT_FALSE(janela.pausado());
    EXPECT_EQ(janela.acaoPausar()->text().toStdString(), caso.pausar);
    EXPECT_EQ(janela.dica().toStdString(), caso.atualizando);
}

// SemIni, ForaDaTabela and NaoNumerico all expect the Portuguese texts. A missing file and a
// non-numeric value both give language 1, while 7 is kept as the language number yet still shows
// Portuguese. The last argument names each instance after its row, so row names must stay unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Casos, TAtualizadorIdioma,
    ::testing::Values(
        CasoIdioma{"SemIni", nullptr, 1, "Pausar", "Iniciar", "Serviço parado...", "Atualizando LCRs...",
                   "Sem conexão com a internet"},
        CasoIdioma{"Portugues", "1", 1, "Pausar", "Iniciar", "Serviço parado...", "Atualizando LCRs...",
                   "Sem conexão com a internet"},
        CasoIdioma{"Ingles", "2", 2, "Stop", "Start", "Service stopped...", "Updating CRLs...",
                   "No internet connection"},
        CasoIdioma{"Espanhol", "3", 3, "Parar", "Iniciar", "Servicio detenido...", "Actualizando LCRs...",
                   "No hay conexión a Internet"},
        CasoIdioma{"ForaDaTabela", "7", 7, "Pausar", "Iniciar", "Serviço parado...", "Atualizando LCRs...",
                   "Sem conexão com a internet"},
        CasoIdioma{"NaoNumerico", "ingles", 1, "Pausar", "Iniciar", "Serviço parado...", "Atualizando LCRs...",
                   "Sem conexão com a internet"}),
    [](const auto& info) { return std::string(info.param.nome); });

// Only the program folder gets an OrvSigner.ini here, and the window must still pick language 2
// from it.
TEST(TAtualizador, TheProgramFoldersIniIsReadWhenTheUserHasNone) {
    ArvoreLCR arvore(false);
    gravarIdioma(arvore.programa(), "2");
    const LogLCR log(relogioFixo);
    TAtualizador janela(log, semConexao());
    janela.FormCreate();
    EXPECT_EQ(janela.idioma(), 2);
}

// Under the offscreen platform the tray icon stays hidden, yet the timer runs and each pass still
// logs: two passes give 6 lines, three each.
TEST(TAtualizador, WithoutANotificationAreaItKeepsRunningAndLogging) {
    ArvoreLCR arvore(false);
    const LogLCR log(relogioFixo);
    TAtualizador janela(log, semConexao());
    janela.FormCreate();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "offscreen has no notification area";
    EXPECT_FALSE(janela.icone()->isVisible());
    EXPECT_TRUE(janela.timer()->isActive());
    esperarPassagem(janela);
    janela.Timer1Timer();  // the timer's next pass
    esperarPassagem(janela);
    EXPECT_EQ(linhasArquivo(LogLCR::arquivoConfiguracao()).size(), 6u);
}

// The spy is attached before exit is triggered, so it sees the item emit encerrar exactly once and
// leave the timer stopped.
TEST(TAtualizador, ExitStopsTheTimerAndEndsTheProgram) {
    ArvoreLCR arvore(false);
    const LogLCR log(relogioFixo);
    TAtualizador janela(log, semConexao());
    janela.FormCreate();
    QSignalSpy fim(&janela, &TAtualizador::encerrar);
    EXPECT_EQ(janela.acaoSair()->text().toStdString(), "Sair");
    janela.acaoSair()->trigger();
    EXPECT_EQ(fim.count(), 1);
    EXPECT_FALSE(janela.timer()->isActive());
}

// Holds a pass inside the connectivity check, cancels it meanwhile, then releases it. The pass
// must finish once, on the main thread, as cancelled, without opening the store, and still write
// its closing log line.
TEST(TAtualizador, CancelStopsThePassWhichEndsOnceOnTheMainThread) {
    ArvoreLCR arvore(false);
    const LogLCR log(relogioFixo);
    std::promise<void> liberar;
    std::shared_future<void> liberado = liberar.get_future().share();
    std::atomic<bool> perguntou{false};
    std::atomic<bool> foraDaTela{false};
    std::atomic<int> criados{0};
    AmbienteLCR ambiente;
    // Blocks the worker until the test releases the shared future and records whether it ran off
    // the main thread. It answers true, so only the cancellation can stop the pass.
    ambiente.conectado = [&, liberado] {
        foraDaTela = QThread::currentThread() != QCoreApplication::instance()->thread();
        perguntou = true;
        liberado.wait();
        return true;
    };
    // Counts each attempt to create the store object and fails it; the test expects no attempt at
    // all.
    ambiente.criar = [&](const orv::com::Guid&, const orv::com::Guid&, void** objeto) {
        ++criados;
        *objeto = nullptr;
        return orv::com::E_FAIL;
    };
    TAtualizador janela(log, ambiente);
    janela.FormCreate();
    // Waits until the pass is parked inside the connectivity check, so the timer tick and the
    // cancel below land while it runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return perguntou.load(); }, 5000));
    EXPECT_TRUE(janela.acaoPausar()->isEnabled()) << "the menu answers while the pass runs";
    int vezes = 0;
    bool naTela = false;
    orv::ui::DesfechoTarefa desfecho = orv::ui::DesfechoTarefa::Sucesso;
    // Connecting only now is fine because the pass is still parked and cannot have finished. The
    // slot counts deliveries and records the thread and the outcome.
    QObject::connect(janela.passagem(), &orv::ui::Tarefa::finished, [&](const orv::ui::ResultadoTarefa& r) {
        ++vezes;
        naTela = QThread::currentThread() == QCoreApplication::instance()->thread();
        desfecho = r.desfecho;
    });
    janela.Timer1Timer();  // the timer fires meanwhile: no second pass
    // Cancel comes before release, so by the time the check returns true the pass is already
    // cancelled.
    janela.passagem()->cancel();
    liberar.set_value();
    esperarPassagem(janela);
    // Gives a second finished signal, if one were queued, time to arrive before the count is
    // checked.
    QTest::qWait(30);
    EXPECT_EQ(vezes, 1);
    EXPECT_TRUE(naTela);
    EXPECT_TRUE(foraDaTela.load());
    EXPECT_EQ(desfecho, orv::ui::DesfechoTarefa::Cancelado);
    EXPECT_EQ(criados.load(), 0) << "the store is never opened once cancelled";
    // Row 1, the interruption and row 7: the cancelled pass says so and
    // still closes its log.
    EXPECT_EQ(linhasArquivo(LogLCR::arquivoConfiguracao()),
              (std::vector<std::string>{std::string(kAgora) + ": MSG: Iniciando procedimento de atualização",
                                        std::string(kAgora) + ": MSG: Procedimento de atualização interrompido",
                                        std::string(kAgora) + ": MSG: Fim da vericação"}));
}

// Checks the object names without calling FormCreate, so they must already be set when the window
// is constructed.
TEST(TAtualizador, ComponentNames) {
    ArvoreLCR arvore(false);
    const LogLCR log(relogioFixo);
    TAtualizador janela(log, semConexao());
    EXPECT_EQ(janela.timer()->objectName(), "Timer1");
    EXPECT_EQ(janela.icone()->objectName(), "bsTrayIcon1");
    EXPECT_EQ(janela.acaoPausar()->objectName(), "Pausar1");
    EXPECT_EQ(janela.acaoSair()->objectName(), "mnuSair");
}

}  // namespace
}  // namespace orv::lcr::testes
