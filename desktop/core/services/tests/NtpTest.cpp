// Ntp against a loopback SNTP server: one table of replies, the order of the
// server list, socket errors and a clock that refuses to be set. The clock
// setter is always a fake: these tests never move the machine's clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Falsos.h"
#include "ServidorSntpTeste.h"
#include "desktop/core/services/ClienteSntp.h"
#include "desktop/core/services/Ntp.h"

namespace orv::desktop {
namespace {

using namespace std::chrono;
using testing::RelogioFalso;
using testing::ServidorSntpTeste;
using testing::TipoResposta;

// 2030-06-01 00:00:00 UTC and 2040-06-01 00:00:00 UTC (after the 2036 era rollover).
const system_clock::time_point k2030{seconds(1906502400)};
const system_clock::time_point k2040{seconds(2222121600)};

// The short timeout keeps the silent-server cases quick, and the zero wait lets the clock be set
// immediately. Every server in the list is queried on this one port.
OpcoesNtp opcoesPara(std::uint16_t porta) {
    OpcoesNtp o;
    o.porta = porta;
    o.tempoLimite = milliseconds(300);
    o.esperaAntesDeAjustar = milliseconds(0);
    return o;
}

struct CasoResposta {
    const char* nome;
    TipoResposta tipo;
    system_clock::time_point hora;
    TResultadoNtp esperado;
};

class NtpRespostas : public ::testing::TestWithParam<CasoResposta> {};

// One sincronizar against one server must send exactly one request. Only a success may produce a
// clock adjustment, and then exactly one.
TEST_P(NtpRespostas, ResultadoEHoraAjustada) {
    const CasoResposta& caso = GetParam();
    ServidorSntpTeste servidor;
    servidor.responder(caso.tipo, caso.hora);
    RelogioFalso relogio;
    Ntp ntp(std::make_unique<ClienteSntpUdp>(), relogio, opcoesPara(servidor.porta()));
    ntp.setServidores({"127.0.0.1"});
    ntp.setLocalizacoes({"Loopback"});

    EXPECT_EQ(ntp.sincronizar(), caso.esperado);
    EXPECT_EQ(servidor.pedidos(), 1);
    if (caso.esperado == NtpSincronizado) {
        ASSERT_EQ(relogio.ajustes.size(), 1u);
        // The clock is set to the server's time, give or take the exchange.
        EXPECT_LT(abs(duration_cast<milliseconds>(relogio.ajustes[0] - caso.hora).count()), 2000);
        EXPECT_TRUE(ntp.isSincronizado());
        EXPECT_EQ(ntp.getLocalizacaoAtual(), "Loopback");
    } else {
        EXPECT_TRUE(relogio.ajustes.empty());
        EXPECT_FALSE(ntp.isSincronizado());
    }
}

// Every malformed reply and a plain timeout (Silencio) count as no valid time, never as a socket
// error. Era2036 checks that a time past the rollover still synchronises.
INSTANTIATE_TEST_SUITE_P(
    Tabela, NtpRespostas,
    ::testing::Values(CasoResposta{"Boa", TipoResposta::Boa, k2030, NtpSincronizado},
                      CasoResposta{"Era2036", TipoResposta::Boa, k2040, NtpSincronizado},
                      CasoResposta{"ModoErrado", TipoResposta::ModoErrado, k2030, NtpSemHoraValida},
                      CasoResposta{"EstratoZero", TipoResposta::EstratoZero, k2030, NtpSemHoraValida},
                      CasoResposta{"TransmissaoZero", TipoResposta::TransmissaoZero, k2030, NtpSemHoraValida},
                      CasoResposta{"OrigemDiferente", TipoResposta::OrigemDiferente, k2030, NtpSemHoraValida},
                      CasoResposta{"PacoteCurto", TipoResposta::Curta, k2030, NtpSemHoraValida},
                      CasoResposta{"NaoSincronizado", TipoResposta::NaoSincronizado, k2030, NtpSemHoraValida},
                      CasoResposta{"Silencio", TipoResposta::Silencio, k2030, NtpSemHoraValida}),
    [](const ::testing::TestParamInfo<CasoResposta>& i) { return std::string(i.param.nome); });

// With no servers set, the result is NtpSemServidores and not a single packet is sent.
TEST(Ntp, ListaVaziaDaCincoSemTrafego) {
    ServidorSntpTeste servidor;
    RelogioFalso relogio;
    Ntp ntp(std::make_unique<ClienteSntpUdp>(), relogio, opcoesPara(servidor.porta()));
    EXPECT_EQ(ntp.sincronizar(), NtpSemServidores);
    EXPECT_EQ(servidor.pedidos(), 0);
    EXPECT_TRUE(relogio.ajustes.empty());
}

// Both servers share one port because Ntp uses a single port for every host. Hosts are tried in
// list order: the silent one times out after its single request, and the current server and
// location then follow the one that answered.
TEST(Ntp, PrimeiroNaoRespondeSegundoResponde) {
    ServidorSntpTeste bom;
    bom.responder(TipoResposta::Boa, k2030);
    // The same port on another loopback address, never answering.
    ServidorSntpTeste mudo("127.0.0.2", bom.porta());
    mudo.responder(TipoResposta::Silencio, k2030);
    RelogioFalso relogio;
    Ntp ntp(std::make_unique<ClienteSntpUdp>(), relogio, opcoesPara(bom.porta()));
    ntp.setServidores({"127.0.0.2", "127.0.0.1"});
    ntp.setLocalizacoes({"Mudo", "Bom"});
    EXPECT_EQ(ntp.sincronizar(), NtpSincronizado);
    EXPECT_EQ(ntp.getServidorAtual(), "127.0.0.1");
    EXPECT_EQ(ntp.getLocalizacaoAtual(), "Bom");
    EXPECT_EQ(mudo.pedidos(), 1);
    EXPECT_EQ(relogio.ajustes.size(), 1u);
}

// The inner scope closes the socket, leaving a port with nothing bound to it. The test expects
// both that port and an unresolvable name to end in NtpErroSocket. The current server still names
// the last host tried, even on failure.
TEST(Ntp, PortaFechadaEErroDeSocket) {
    std::uint16_t fechada;
    {
        ServidorSntpTeste temporario;  // a port that was free a moment ago and is closed now
        fechada = temporario.porta();
    }
    RelogioFalso relogio;
    Ntp ntp(std::make_unique<ClienteSntpUdp>(), relogio, opcoesPara(fechada));
    ntp.setServidores({"127.0.0.1"});
    EXPECT_EQ(ntp.sincronizar(), NtpErroSocket);
    ntp.setServidores({"nome-que-nao-existe.invalid"});
    EXPECT_EQ(ntp.sincronizar(), NtpErroSocket);
    EXPECT_EQ(ntp.getServidorAtual(), "nome-que-nao-existe.invalid");
}

// Each host is tried in turn, and a failed run reports the failure of the last host tried.
// Swapping the two hosts therefore swaps NtpSemHoraValida and NtpErroSocket.
TEST(Ntp, OResultadoEODaUltimaFalha) {
    ServidorSntpTeste servidor;
    servidor.responder(TipoResposta::EstratoZero, k2030);
    RelogioFalso relogio;
    Ntp ntp(std::make_unique<ClienteSntpUdp>(), relogio, opcoesPara(servidor.porta()));
    ntp.setServidores({"nome-que-nao-existe.invalid", "127.0.0.1"});
    EXPECT_EQ(ntp.sincronizar(), NtpSemHoraValida);
    ntp.setServidores({"127.0.0.1", "nome-que-nao-existe.invalid"});
    EXPECT_EQ(ntp.sincronizar(), NtpErroSocket);
}

// A good reply with a clock that refuses gives NtpFalhaAjuste, after exactly one attempt to set
// it.
TEST(Ntp, RelogioQueRecusaDaTresNuncaSucesso) {
    ServidorSntpTeste servidor;
    servidor.responder(TipoResposta::Boa, k2030);
    RelogioFalso semPermissao(false);
    Ntp ntp(std::make_unique<ClienteSntpUdp>(), semPermissao, opcoesPara(servidor.porta()));
    ntp.setServidores({"127.0.0.1"});
    EXPECT_EQ(ntp.sincronizar(), NtpFalhaAjuste);
    EXPECT_EQ(semPermissao.ajustes.size(), 1u);
}

// Of the codes from -1 to 6, only 1 counts as a synchronised clock.
TEST(Ntp, SoOResultadoUmDizQueORelogioFoiSincronizado) {
    for (int r = -1; r <= 6; ++r) EXPECT_EQ(relogioFoiSincronizado(r), r == 1) << r;
}

// The timestamp round trip must hold to within 1 µs on both sides of the era boundary. The top 32
// bits are the seconds, printed when a case fails.
TEST(CarimboNtp, EraIdaEVolta) {
    for (auto t : {k2030, k2040, system_clock::time_point(seconds(2085978495)), system_clock::time_point(seconds(2085978496))}) {
        const CarimboNtp c = carimboDe(t);
        EXPECT_LT(abs(duration_cast<microseconds>(instanteDe(c) - t).count()), 1) << (c >> 32);
    }
    // 2036-02-07 06:28:16 UTC is second 0 of era 1 on the wire.
    EXPECT_EQ(carimboDe(system_clock::time_point(seconds(2085978496))) >> 32, 0u);
}

}  // namespace
}  // namespace orv::desktop
