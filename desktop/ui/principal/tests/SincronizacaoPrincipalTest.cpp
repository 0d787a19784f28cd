// The main window's clock synchronisation: the servers are asked on a task's
// thread, never on the screen thread. A run the settings ask for at start
// does not hold up the window's creation; a silent server leaves the window
// live (its timers keep firing, and start no second query meanwhile); a
// cancelled run ends once, on the screen thread, without setting the clock.

#include "CenarioPrincipal.h"  // first: the servers' fakes before Qt's headers

#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

#include "desktop/core/services/Sincronizador.h"
#include "desktop/core/services/tests/Falsos.h"
#include "desktop/core/services/tests/ServidorSntpTeste.h"

namespace orv::desktop::ui {
namespace {

using Tipo = RespostaHora::Tipo;

bool naTela() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Each request waits until the test releases it, and records the thread it
// came from.
class ClienteRetido final : public ClienteSntp {
public:
    RespostaHora consultar(const std::string& host, std::uint16_t, std::chrono::milliseconds) override {
        {
            std::lock_guard<std::mutex> g(trava);
            pedidos.push_back(host);
            foraDaTela = foraDaTela && !naTela();
        }
        ++chegadas;
        // Bounded, so that a window that waited for it on the screen thread
        // fails the test instead of hanging it.
        liberado.wait_for(std::chrono::seconds(10));
        RespostaHora r;
        r.tipo = resposta;
        r.hora = std::chrono::system_clock::now();
        return r;
    }
    std::mutex trava;
    std::vector<std::string> pedidos;
    bool foraDaTela = true;
    std::atomic<int> chegadas{0};
    std::shared_future<void> liberado;
    Tipo resposta = Tipo::Hora;
};

// The window's scenario with a synchroniser over `cliente` and the settings
// in `parametros`.
struct CenarioRelogio {
    explicit CenarioRelogio(int tipo, std::unique_ptr<ClienteSntp> cliente, OpcoesNtp opcoes = {}) {
        parametros.tipo = tipo;
        parametros.periodoMinutos = 1;
        parametros.tentativaMinutos = 1;
        parametros.servidores = {"a.ntp.test", "b.ntp.test"};
        parametros.localizacoes = {"A", "B"};
        opcoes.esperaAntesDeAjustar = std::chrono::milliseconds(0);
        cliente_ = std::move(cliente);
        opcoes_ = opcoes;
    }
    TfPrincipal& abrir() {
        DependenciasPrincipal d = c.dependencias();
        d.criarSincronizador = [this](Temporizador& tentativa, Temporizador& periodo, PedidoRodada pedir) {
            return std::make_unique<Sincronizador>(std::make_unique<testing::FonteFalsa>(&parametros),
                                                   std::make_unique<Ntp>(std::move(cliente_), relogio, opcoes_),
                                                   tentativa, periodo, std::move(pedir));
        };
        c.janela = std::make_unique<TfPrincipal>(std::move(d));
        return *c.janela;
    }
    SincronizacaoJanela& sincronizacao() { return *c.janela->sincronizacao(); }
    QTimer* timer(const char* nome) { return c.janela->findChild<QTimer*>(QString::fromLatin1(nome)); }

    ParametrosSincronismo parametros;
    testing::RelogioFalso relogio;
    Cenario c;

private:
    std::unique_ptr<ClienteSntp> cliente_;
    OpcoesNtp opcoes_;
};

// What `sincronizado` brought, and where.
struct Fins {
    explicit Fins(SincronizacaoJanela& s) {
        QObject::connect(&s, &SincronizacaoJanela::sincronizado, [this](const orv::ui::ResultadoTarefa& r) {
            ++vezes;
            todosNaTela = todosNaTela && naTela();
            ultimo = r;
        });
    }
    int vezes = 0;
    bool todosNaTela = true;
    orv::ui::ResultadoTarefa ultimo;
};

TEST(SincronizacaoPrincipal, ModoAoIniciarNaoSeguraACriacaoDaJanela) {
    std::promise<void> liberar;
    auto cliente = std::make_unique<ClienteRetido>();
    ClienteRetido* c = cliente.get();
    c->liberado = liberar.get_future().share();
    CenarioRelogio r(SincronismoAoIniciar, std::move(cliente));
    // The server holds every request until released: a window that asked it
    // on the screen thread would never get past its constructor.
    TfPrincipal& j = r.abrir();
    Fins fins(r.sincronizacao());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->chegadas.load() == 1; }, 5000));
    EXPECT_TRUE(r.sincronizacao().sincronizando());
    liberar.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fins.vezes > 0; }, 5000));
    EXPECT_TRUE(c->foraDaTela);
    EXPECT_TRUE(fins.todosNaTela);
    EXPECT_EQ(fins.ultimo.desfecho, orv::ui::DesfechoTarefa::Sucesso);
    EXPECT_EQ(r.sincronizacao().sincronizador()->getUltimoResultado(), NtpSincronizado);
    EXPECT_EQ(r.relogio.ajustes.size(), 1u);
    // Saved settings in mode 2 run once more, the same way.
    j.aplicarConfiguracao();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fins.vezes == 2; }, 5000));
    QTest::qWait(30);
    EXPECT_EQ(fins.vezes, 2);
    EXPECT_EQ(c->chegadas.load(), 2);
    EXPECT_EQ(r.relogio.ajustes.size(), 2u);
}

TEST(SincronizacaoPrincipal, CancelarParaARodadaQueTerminaUmaVezNaTela) {
    std::promise<void> liberar;
    auto cliente = std::make_unique<ClienteRetido>();
    ClienteRetido* c = cliente.get();
    c->liberado = liberar.get_future().share();
    c->resposta = Tipo::ErroSocket;  // without the cancel the second server would be asked
    CenarioRelogio r(SincronismoAntesDeAssinar, std::move(cliente));
    r.abrir();
    Fins fins(r.sincronizacao());
    ASSERT_TRUE(r.sincronizacao().sincronizar());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->chegadas.load() == 1; }, 5000));
    r.sincronizacao().cancelar();
    liberar.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fins.vezes > 0; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(fins.vezes, 1);
    EXPECT_TRUE(fins.todosNaTela);
    EXPECT_EQ(fins.ultimo.desfecho, orv::ui::DesfechoTarefa::Cancelado);
    EXPECT_EQ(c->pedidos, std::vector<std::string>{"a.ntp.test"});
    EXPECT_TRUE(r.relogio.ajustes.empty()) << "a cancelled run never sets the clock";
    EXPECT_EQ(r.sincronizacao().sincronizador()->getUltimoResultado(), 0) << "nor counts as a result";
}

// A real SNTP exchange with a loopback server that never answers: each
// server costs the whole receive time-out, on the task's thread.
TEST(SincronizacaoPrincipal, ServidorCaladoNaoCongelaAJanela) {
    testing::ServidorSntpTeste servidor;
    servidor.responder(testing::TipoResposta::Silencio, std::chrono::system_clock::now());
    OpcoesNtp opcoes;
    opcoes.porta = servidor.porta();
    opcoes.tempoLimite = std::chrono::milliseconds(700);
    CenarioRelogio r(SincronismoPeriodico, std::make_unique<ClienteSntpUdp>(), opcoes);
    r.parametros.servidores = {"127.0.0.1"};
    r.parametros.localizacoes = {"Local"};
    r.abrir();
    Fins fins(r.sincronizacao());
    QTimer* periodo = r.timer("timerPeriodo");
    QTimer* tentativa = r.timer("timerTentativa");
    ASSERT_NE(periodo, nullptr);
    ASSERT_NE(tentativa, nullptr);
    ASSERT_TRUE(periodo->isActive());
    EXPECT_EQ(periodo->interval(), 60000);
    // The period shortened so that it fires while the query waits.
    periodo->setInterval(20);
    QSignalSpy disparos(periodo, &QTimer::timeout);
    int pulsos = 0;
    QTimer pulso;
    QObject::connect(&pulso, &QTimer::timeout, [&] { ++pulsos; });
    pulso.start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return servidor.pedidos() == 1; }, 5000));
    ASSERT_TRUE(r.sincronizacao().sincronizando());
    QTest::qWait(300);
    // The screen thread went on: the window's timer and ours kept firing,
    // and the period's firings started no second query.
    EXPECT_TRUE(r.sincronizacao().sincronizando());
    EXPECT_GE(disparos.count(), 5);
    EXPECT_GE(pulsos, 10);
    EXPECT_EQ(servidor.pedidos(), 1);
    EXPECT_EQ(fins.vezes, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fins.vezes > 0; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(fins.vezes, 1);
    EXPECT_TRUE(fins.todosNaTela);
    EXPECT_EQ(fins.ultimo.desfecho, orv::ui::DesfechoTarefa::Falha);
    EXPECT_EQ(fins.ultimo.codigo, NtpSemHoraValida);
    EXPECT_EQ(servidor.pedidos(), 1);
    // The failed periodic run hands over to the retry timer.
    EXPECT_FALSE(periodo->isActive());
    EXPECT_TRUE(tentativa->isActive());
    EXPECT_TRUE(r.relogio.ajustes.empty());
}

}  // namespace
}  // namespace orv::desktop::ui
