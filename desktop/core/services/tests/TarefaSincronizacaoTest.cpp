// The clock query as a task: the servers are asked off the screen thread,
// `finished` comes back once on it, a run's result reaches the synchroniser,
// and cancelling stops before the next server and never sets the clock.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>

#include "Falsos.h"
#include "desktop/core/services/Sincronizador.h"
#include "desktop/core/services/TarefaSincronizacao.h"

namespace orv::desktop {
namespace {

using Tipo = RespostaHora::Tipo;

// The first request waits until released; every request is recorded with
// the thread that made it.
class ClienteRetido final : public ClienteSntp {
public:
    // Each call logs the host under the lock and then sets `chegou`, so the test knows a request
    // is in flight. It then blocks on `liberado` until the test sets `liberar`; after that, later
    // calls return at once. The answer carries `resposta` and the current time.
    RespostaHora consultar(const std::string& host, std::uint16_t, std::chrono::milliseconds) override {
        {
            std::lock_guard<std::mutex> g(trava);
            pedidos.push_back(host);
            // This is an AND across every call: one call made on the application's own thread
            // turns it false for good.
            foraDaTela = foraDaTela && QThread::currentThread() != QCoreApplication::instance()->thread();
        }
        chegou = true;
        liberado.wait();
        RespostaHora r;
        r.tipo = resposta;
        r.hora = std::chrono::system_clock::now();
        return r;
    }
    std::mutex trava;
    std::vector<std::string> pedidos;
    bool foraDaTela = true;
    // It is atomic because the worker thread writes it while the test's `qWaitFor` polls it on the
    // main thread.
    std::atomic<bool> chegou{false};
    std::shared_future<void> liberado;
    Tipo resposta = Tipo::Hora;
};

class TarefaSincronizacaoTest : public ::testing::Test {
protected:
    // `cliente` is taken from `c` before `c` is moved into `Ntp`, so the test can steer the answer
    // and read the log afterwards.
    TarefaSincronizacaoTest() {
        parametros.tipo = SincronismoAntesDeAssinar;
        parametros.servidores = {"a.example", "b.example"};
        parametros.localizacoes = {"A", "B"};
        auto c = std::make_unique<ClienteRetido>();
        cliente = c.get();
        cliente->liberado = liberar.get_future().share();
        OpcoesNtp o;
        o.esperaAntesDeAjustar = std::chrono::milliseconds(0);
        sincronizador = std::make_unique<Sincronizador>(std::make_unique<testing::FonteFalsa>(&parametros),
                                                        std::make_unique<Ntp>(std::move(c), relogio, o), tentativa,
                                                        periodo);
    }
    // These members are declared before `sincronizador`, so they are destroyed after it.
    // `FonteFalsa` holds a pointer to `parametros`, and the fake clock and timers are handed to
    // the synchroniser.
    ParametrosSincronismo parametros;
    testing::RelogioFalso relogio;
    testing::TemporizadorFalso tentativa, periodo;
    std::promise<void> liberar;
    ClienteRetido* cliente = nullptr;
    std::unique_ptr<Sincronizador> sincronizador;
};

struct Fim {
    int vezes = 0;
    bool naTela = false;
    orv::ui::ResultadoTarefa resultado;
    // A value of -1 means the slot never ran.
    int ultimoResultadoNoFim = -1;
};

// The lambda captures `fim` and `s` by reference, so both must outlive the task; each test keeps
// them on its stack until it ends.
void observar(orv::ui::Tarefa& tarefa, Fim& fim, Sincronizador& s) {
    QObject::connect(&tarefa, &orv::ui::Tarefa::finished, [&fim, &s](const orv::ui::ResultadoTarefa& r) {
        ++fim.vezes;
        fim.naTela = QThread::currentThread() == QCoreApplication::instance()->thread();
        fim.resultado = r;
        // This is read inside the slot, so it shows whether the run's result was already applied
        // when `finished` reached the caller's slots.
        fim.ultimoResultadoNoFim = s.getUltimoResultado();
    });
}

TEST_F(TarefaSincronizacaoTest, CancelStopsBeforeTheNextServerAndNeverSetsTheClock) {
    cliente->resposta = Tipo::ErroSocket;  // the first server fails: without the cancel the second would be asked
    auto tarefa = criarTarefaSincronizacao(*sincronizador);
    Fim fim;
    observar(*tarefa, fim, *sincronizador);
    tarefa->start();
    // Waiting here puts the cancel in the middle of the first server's query.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cliente->chegou.load(); }, 5000));
    tarefa->cancel();
    // Releasing only after the cancel means that, once the first server fails, moving on to
    // `b.example` would show up in `pedidos`.
    liberar.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fim.vezes > 0; }, 5000));
    // The extra 30 ms of event processing gives a second `finished` time to arrive and be counted.
    QTest::qWait(30);
    EXPECT_EQ(fim.vezes, 1);
    EXPECT_TRUE(fim.naTela);
    EXPECT_EQ(fim.resultado.desfecho, orv::ui::DesfechoTarefa::Cancelado);
    EXPECT_EQ(cliente->pedidos, std::vector<std::string>{"a.example"});
    EXPECT_TRUE(cliente->foraDaTela);
    EXPECT_TRUE(relogio.ajustes.empty());
    EXPECT_EQ(sincronizador->getUltimoResultado(), 0) << "a cancelled run is not a result";
}

// Here the first server answers with a time, yet the cancel came during the query, so the clock
// must still not be set.
TEST_F(TarefaSincronizacaoTest, CancelAfterTheAnswerStillLeavesTheClockAlone) {
    auto tarefa = criarTarefaSincronizacao(*sincronizador);
    Fim fim;
    observar(*tarefa, fim, *sincronizador);
    tarefa->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cliente->chegou.load(); }, 5000));
    tarefa->cancel();
    liberar.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fim.vezes > 0; }, 5000));
    EXPECT_EQ(fim.resultado.desfecho, orv::ui::DesfechoTarefa::Cancelado);
    EXPECT_TRUE(relogio.ajustes.empty());
}

TEST_F(TarefaSincronizacaoTest, ARunEndsOnceOnTheScreenThreadWithItsResultApplied) {
    auto tarefa = criarTarefaSincronizacao(*sincronizador);
    Fim fim;
    observar(*tarefa, fim, *sincronizador);
    QSignalSpy progresso(tarefa.get(), &orv::ui::Tarefa::progress);
    // Releasing before `start` means the client never blocks.
    liberar.set_value();
    tarefa->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fim.vezes > 0; }, 5000));
    QTest::qWait(30);
    EXPECT_EQ(fim.vezes, 1);
    EXPECT_TRUE(fim.naTela);
    EXPECT_EQ(fim.resultado.desfecho, orv::ui::DesfechoTarefa::Sucesso);
    EXPECT_EQ(fim.resultado.codigo, NtpSincronizado);
    EXPECT_EQ(fim.resultado.detalhe, QStringLiteral("a.example"));
    EXPECT_EQ(fim.ultimoResultadoNoFim, NtpSincronizado) << "applied before the caller's slots";
    EXPECT_EQ(relogio.ajustes.size(), 1u);
    ASSERT_FALSE(progresso.isEmpty());
    // The fixture configures two servers, and the last progress report's first argument is 2.
    EXPECT_EQ(progresso.last().at(0).toInt(), 2);
}

}  // namespace
}  // namespace orv::desktop
