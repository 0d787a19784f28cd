// Sincronizador's modes and timer handling, over a scripted SNTP client, fake
// timers and a fake clock setter.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>

#include "Falsos.h"
#include "desktop/core/services/Sincronizador.h"
#include "desktop/core/services/TemporizadorQt.h"

namespace orv::desktop {
namespace {

using Tipo = RespostaHora::Tipo;
using testing::ClienteSntpRoteirizado;
using testing::FonteFalsa;
using testing::RelogioFalso;
using testing::TemporizadorFalso;

// Two servers with locations. The Ntp runs over the scripted client, and the settings source
// points at parametros, so edits made before recarregarConfiguracao take effect.
class SincronizadorTest : public ::testing::Test {
protected:
    SincronizadorTest() {
        parametros.servidores = {"a.example", "b.example"};
        parametros.localizacoes = {"A", "B"};
    }
    // The mode is applied in the constructor, so parametros must be set before criar is called.
    std::unique_ptr<Sincronizador> criar() {
        OpcoesNtp o;
        o.esperaAntesDeAjustar = std::chrono::milliseconds(0);
        auto ntp = std::make_unique<Ntp>(std::make_unique<ClienteSntpRoteirizado>(&roteiro, &pedidos), relogio, o);
        return std::make_unique<Sincronizador>(std::make_unique<FonteFalsa>(&parametros), std::move(ntp), tentativa,
                                               periodo);
    }
    ParametrosSincronismo parametros;
    std::deque<Tipo> roteiro;
    std::vector<std::string> pedidos;
    RelogioFalso relogio;
    TemporizadorFalso tentativa, periodo;
};

// The default mode 0 sends no request and leaves both timers exactly as it found them, active
// state and interval alike.
TEST_F(SincronizadorTest, ModoZeroNaoMexeEmNada) {
    tentativa.setAtivo(true);
    periodo.setIntervalo(1234);
    auto s = criar();
    EXPECT_TRUE(pedidos.empty());
    EXPECT_TRUE(tentativa.isAtivo());
    EXPECT_FALSE(periodo.isAtivo());
    EXPECT_EQ(periodo.intervalo(), 1234);
    EXPECT_FALSE(s->isSincronizarAntesAssinar());
    EXPECT_EQ(s->getUltimoResultado(), 0);
}

// Mode 2 synchronises during construction: the first server gives a socket error, so the second is
// asked and becomes the current server.
TEST_F(SincronizadorTest, ModoDoisSincronizaAoCriar) {
    parametros.tipo = SincronismoAoIniciar;
    roteiro = {Tipo::ErroSocket, Tipo::Hora};
    auto s = criar();
    EXPECT_EQ(pedidos, (std::vector<std::string>{"a.example", "b.example"}));
    EXPECT_EQ(s->getUltimoResultado(), NtpSincronizado);
    EXPECT_EQ(s->getServidorAtual(), "b.example");
    EXPECT_TRUE(s->isRelogioSincronizado());
    EXPECT_FALSE(s->isSincronizarAntesAssinar());
    EXPECT_EQ(relogio.ajustes.size(), 1u);
}

// A window hands the run its mode asks for at once to a task of its own:
// the synchroniser then asks no server on the spot, at creation or on reload.
TEST_F(SincronizadorTest, ModoDoisEntregaARodadaAQuemPediu) {
    parametros.tipo = SincronismoAoIniciar;
    int pedidosDeRodada = 0;
    OpcoesNtp o;
    o.esperaAntesDeAjustar = std::chrono::milliseconds(0);
    auto s = std::make_unique<Sincronizador>(
        std::make_unique<FonteFalsa>(&parametros),
        std::make_unique<Ntp>(std::make_unique<ClienteSntpRoteirizado>(&roteiro, &pedidos), relogio, o), tentativa,
        periodo, [&] { ++pedidosDeRodada; });
    EXPECT_EQ(pedidosDeRodada, 1);
    EXPECT_TRUE(pedidos.empty());
    EXPECT_EQ(s->getUltimoResultado(), 0);
    s->recarregarConfiguracao();
    EXPECT_EQ(pedidosDeRodada, 2);
    EXPECT_TRUE(pedidos.empty());
    parametros.tipo = SincronismoPeriodico;
    s->recarregarConfiguracao();
    EXPECT_EQ(pedidosDeRodada, 2) << "only mode 2 runs at once";
    EXPECT_TRUE(relogio.ajustes.empty());
}

// Mode 3 only raises the before-signing flag; no server is asked.
TEST_F(SincronizadorTest, ModoTresSoMarcaAntesDeAssinar) {
    parametros.tipo = SincronismoAntesDeAssinar;
    auto s = criar();
    EXPECT_TRUE(pedidos.empty());
    EXPECT_TRUE(s->isSincronizarAntesAssinar());
}

TEST_F(SincronizadorTest, ResultadoZeroNaoContaComoSincronizado) {
    parametros.tipo = SincronismoAntesDeAssinar;
    auto s = criar();
    // A client that throws makes the run give NtpNenhumaResposta. The last result then still reads
    // 0, and the clock does not count as synchronised.
    struct Falha : ClienteSntp {
        RespostaHora consultar(const std::string&, std::uint16_t, std::chrono::milliseconds) override {
            throw std::runtime_error("other error");
        }
    };
    OpcoesNtp o;
    o.esperaAntesDeAjustar = std::chrono::milliseconds(0);
    auto ntp = std::make_unique<Ntp>(std::make_unique<Falha>(), relogio, o);
    Sincronizador outro(std::make_unique<FonteFalsa>(&parametros), std::move(ntp), tentativa, periodo);
    EXPECT_EQ(outro.sincronizar(), NtpNenhumaResposta);
    EXPECT_EQ(outro.getUltimoResultado(), 0);
    // The comment dialog shows its line only for a real synchronisation.
    EXPECT_FALSE(outro.isRelogioSincronizado());
}

// Minutes become milliseconds: 60 gives 3 600 000 and 10 gives 600 000. A failed run swaps the
// period timer for the retry timer, and a success swaps them back.
TEST_F(SincronizadorTest, PeriodicoFalhaTentaDeNovoEVoltaAoPeriodo) {
    parametros.tipo = SincronismoPeriodico;
    parametros.periodoMinutos = 60;
    parametros.tentativaMinutos = 10;
    auto s = criar();
    EXPECT_TRUE(periodo.isAtivo());
    EXPECT_FALSE(tentativa.isAtivo());
    EXPECT_EQ(periodo.intervalo(), 3600000);
    EXPECT_EQ(tentativa.intervalo(), 600000);

    // Both scripted entries are used, one per server, and the reported result is the last
    // server's.
    roteiro = {Tipo::SemHora, Tipo::SemHora};  // the period timer fires: both servers fail
    EXPECT_EQ(s->sincronizar(), NtpSemHoraValida);
    EXPECT_FALSE(periodo.isAtivo());
    EXPECT_TRUE(tentativa.isAtivo());

    roteiro = {Tipo::ErroSocket, Tipo::ErroSocket};  // the retry fails too: still retrying
    EXPECT_EQ(s->sincronizar(), NtpErroSocket);
    EXPECT_FALSE(periodo.isAtivo());
    EXPECT_TRUE(tentativa.isAtivo());

    // A single entry is enough, because the first server answers.
    roteiro = {Tipo::Hora};  // the retry succeeds: back to the period
    EXPECT_EQ(s->sincronizar(), NtpSincronizado);
    EXPECT_FALSE(tentativa.isAtivo());
    EXPECT_TRUE(periodo.isAtivo());
}

// Even in periodic mode, zero intervals leave both timers off.
TEST_F(SincronizadorTest, IntervaloZeroNuncaGira) {
    parametros.tipo = SincronismoPeriodico;
    parametros.periodoMinutos = 0;
    parametros.tentativaMinutos = 0;
    auto s = criar();
    EXPECT_FALSE(periodo.isAtivo());
    EXPECT_FALSE(tentativa.isAtivo());

    // A period but no retry interval: a failed run waits for the next period.
    parametros.periodoMinutos = 5;
    s->recarregarConfiguracao();
    EXPECT_TRUE(periodo.isAtivo());
    roteiro = {Tipo::SemHora, Tipo::SemHora};
    s->sincronizar();
    EXPECT_TRUE(periodo.isAtivo());
    EXPECT_FALSE(tentativa.isAtivo());
}

// Values below 1 give 0. The result is clamped at 35791 minutes, because 35791 × 60000 = 2 147 460
// 000 still fits in an int, while 35792 would exceed 2 147 483 647.
TEST(SincronizadorIntervalo, MinutosParaMilissegundos) {
    EXPECT_EQ(Sincronizador::intervaloDeMinutos(-3), 0);
    EXPECT_EQ(Sincronizador::intervaloDeMinutos(0), 0);
    EXPECT_EQ(Sincronizador::intervaloDeMinutos(1), 60000);
    EXPECT_EQ(Sincronizador::intervaloDeMinutos(35791), 35791 * 60000);
    EXPECT_EQ(Sincronizador::intervaloDeMinutos(1000000), 35791 * 60000);
}

// For each mode read on reload: whether the period timer ends up on, whether the before-signing
// flag is set, and whether a server was asked.
struct CasoRecarga {
    int tipo;
    bool periodoAtivo;
    bool antesDeAssinar;
    bool sincroniza;
};

class SincronizadorRecarga : public SincronizadorTest, public ::testing::WithParamInterface<CasoRecarga> {};

// The starting state is periodic mode with the period timer on, the flag set and the retry timer
// on. The reload then applies c.tipo over that state.
TEST_P(SincronizadorRecarga, AplicaOModoLido) {
    const CasoRecarga c = GetParam();
    parametros.tipo = SincronismoPeriodico;
    auto s = criar();
    s->setSincronizarAntesAssinar(true);
    tentativa.setAtivo(true);
    parametros.tipo = c.tipo;
    roteiro = {Tipo::Hora};
    s->recarregarConfiguracao();
    EXPECT_EQ(periodo.isAtivo(), c.periodoAtivo);
    EXPECT_EQ(s->isSincronizarAntesAssinar(), c.antesDeAssinar);
    EXPECT_EQ(!pedidos.empty(), c.sincroniza);
    if (c.tipo >= 1 && c.tipo <= 4) EXPECT_FALSE(tentativa.isAtivo());
    else EXPECT_TRUE(tentativa.isAtivo());  // an unknown mode changes nothing
}

// Modes 0 and 7 keep everything as it was. Mode 1 turns everything off. Mode 2 queries at once.
// Mode 3 sets only the flag. Mode 4 keeps the period running.
INSTANTIATE_TEST_SUITE_P(Modos, SincronizadorRecarga,
                         ::testing::Values(CasoRecarga{0, true, true, false}, CasoRecarga{1, false, false, false},
                                           CasoRecarga{2, false, false, true}, CasoRecarga{3, false, true, false},
                                           CasoRecarga{4, true, false, false}, CasoRecarga{7, true, true, false}));

// The same zero-period rule is checked through TemporizadorQt on real QTimers. pararTimers stops
// the running period timer.
TEST(TemporizadorQt, PeriodoZeroNaoLigaOQTimer) {
    // A QTimer of interval 0 would fire at every turn of the event loop.
    ParametrosSincronismo p;
    p.tipo = SincronismoPeriodico;
    p.periodoMinutos = 0;
    p.servidores = {"a.example"};
    p.localizacoes = {"A"};
    std::deque<Tipo> roteiro;
    std::vector<std::string> pedidos;
    RelogioFalso relogio;
    QTimer qtTentativa, qtPeriodo;
    TemporizadorQt tentativa(qtTentativa), periodo(qtPeriodo);
    auto ntp = std::make_unique<Ntp>(std::make_unique<ClienteSntpRoteirizado>(&roteiro, &pedidos), relogio);
    Sincronizador s(std::make_unique<FonteFalsa>(&p), std::move(ntp), tentativa, periodo);
    EXPECT_FALSE(qtPeriodo.isActive());
    EXPECT_FALSE(qtTentativa.isActive());
    p.periodoMinutos = 60;
    s.recarregarConfiguracao();
    EXPECT_TRUE(qtPeriodo.isActive());
    EXPECT_EQ(qtPeriodo.interval(), 3600000);
    s.pararTimers();
    EXPECT_FALSE(qtPeriodo.isActive());
}

// TemporizadorQt passes the interval and the on/off state straight to the QTimer it wraps.
TEST(TemporizadorQt, LigaDesligaEIntervaloDoQTimer) {
    QTimer timer;
    TemporizadorQt t(timer);
    t.setIntervalo(60000);
    t.setAtivo(true);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 60000);
    t.setAtivo(false);
    EXPECT_FALSE(t.isAtivo());
}

}  // namespace
}  // namespace orv::desktop
