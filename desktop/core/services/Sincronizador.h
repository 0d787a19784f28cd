#pragma once
// Sincronizador: applies the synchronisation mode of the settings with two
// timers of the window that owns it (a retry timer and a period timer, whose
// firing the owner connects to sincronizar).
//
// Mode 4 (periodic): the period timer runs; a failed run switches to the retry
// timer until a run succeeds, and then the period timer runs again. An
// interval of 0 minutes turns that timer off rather than letting it fire
// without pause; with a retry interval of 0 a failed periodic run simply waits
// for the next period.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "desktop/core/services/Ntp.h"
#include "desktop/core/services/ParametrosSincronismo.h"
#include "desktop/core/services/Temporizador.h"

namespace orv::desktop {

// Where a run that the mode asks for at once goes (mode 2, at creation and
// on reload). Empty: the run happens on the spot (sincronizar). A window
// hands its query task here instead, so that its thread never waits for a
// server; the call may come from inside the constructor, so it should only
// schedule the run.
using PedidoRodada = std::function<void()>;

class Sincronizador {
public:
    // Reads the settings, hands the server lists to `ntp` and applies the
    // mode: 2 runs at once (or asks `pedirRodada` for the run), 3 sets the
    // before-signing flag, 4 starts the periodic timer; other values change
    // nothing. Raises what the settings source raises.
    Sincronizador(std::unique_ptr<FonteParametrosSincronismo> fonte, std::unique_ptr<Ntp> ntp,
                  Temporizador& timerTentativa, Temporizador& timerPeriodo, PedidoRodada pedirRodada = {});
    Sincronizador(const Sincronizador&) = delete;
    Sincronizador& operator=(const Sincronizador&) = delete;

    // One run, with the timer handling above. Gives the run's result.
    TResultadoNtp sincronizar();

    // One run split in two, so that the servers are asked off the owner's
    // thread (TarefaSincronizacao): `consultar` asks the servers and sets the
    // clock, on any thread, one run at a time (see Ntp::sincronizar for the
    // two callbacks); `concluir` applies a run's result (the timers, the last
    // result) on the owner's thread. sincronizar() is the two in a row.
    TResultadoNtp consultar(const std::function<bool()>& cancelado = {},
                            const std::function<void(int, int)>& progresso = {});
    void concluir(TResultadoNtp resultado);

    bool isSincronizarAntesAssinar() const { return antesDeAssinar_; }
    void setSincronizarAntesAssinar(bool valor) { antesDeAssinar_ = valor; }

    void iniciarPeriodico();
    void pararTimers();
    // Reads the settings again (after the configuration window saved them):
    // 1 timers off, flag cleared; 2 the same, then a run (as at creation); 3 timers off, flag
    // set; 4 periodic, flag cleared; other values change nothing.
    void recarregarConfiguracao();

    // The last run's result, 0 before any run.
    int getUltimoResultado() const { return ultimoResultado_; }
    std::string getServidorAtual() const;
    // What the comment dialog needs: true only when the last run really set
    // the clock from a server.
    bool isRelogioSincronizado() const { return relogioFoiSincronizado(ultimoResultado_); }

    // Minutes to a timer interval in milliseconds: 0 for 0 or less (never),
    // capped at what a timer can hold.
    static int intervaloDeMinutos(int minutos);

private:
    void carregar();
    void aplicarModoInicial();
    void rodarAgora();

    // The lists and the last host tried are read and written by a query that
    // runs on another thread: every use of the Ntp holds this lock.
    mutable std::mutex trava_;
    std::unique_ptr<Ntp> ntp_;
    std::unique_ptr<FonteParametrosSincronismo> fonte_;
    bool antesDeAssinar_ = false;
    Temporizador& timerTentativa_;
    Temporizador& timerPeriodo_;
    PedidoRodada pedirRodada_;
    int ultimoResultado_ = 0;
    ParametrosSincronismo parametros_;
    // A periodic run failed and the retry timer stands in for the period timer.
    bool emNovaTentativa_ = false;
};

}  // namespace orv::desktop
