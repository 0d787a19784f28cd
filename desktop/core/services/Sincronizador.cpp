/*
 * Applies the configured mode by reading the settings from the source, passing the server lists to
 * the Ntp under the lock, and switching the two timers. A run is consultar, which holds the lock
 * for the whole Ntp query, followed by concluir, which records the result and moves control
 * between the period timer and the retry timer through emNovaTentativa_. Construction loads the
 * settings and applies the mode once; recarregarConfiguracao does the same again, stopping the
 * timers first for modes 1 to 3.
 */
#include "desktop/core/services/Sincronizador.h"

#include <climits>
#include <stdexcept>
#include <utility>

namespace orv::desktop {

int Sincronizador::intervaloDeMinutos(int minutos) {
    constexpr int kMinutoMs = 60000;
    // Zero or negative minutes give 0, an interval that iniciarPeriodico and concluir never start.
    if (minutos <= 0) return 0;
    // INT_MAX / 60000 is 35791 minutes, so 40000 minutes gives 35791 × 60000 = 2147460000 ms
    // instead of overflowing.
    if (minutos > INT_MAX / kMinutoMs) return (INT_MAX / kMinutoMs) * kMinutoMs;
    return minutos * kMinutoMs;
}

Sincronizador::Sincronizador(std::unique_ptr<FonteParametrosSincronismo> fonte, std::unique_ptr<Ntp> ntp,
                             Temporizador& timerTentativa, Temporizador& timerPeriodo, PedidoRodada pedirRodada)
    : ntp_(std::move(ntp)),
      fonte_(std::move(fonte)),
      timerTentativa_(timerTentativa),
      timerPeriodo_(timerPeriodo),
      pedirRodada_(std::move(pedirRodada)) {
    // Checked before carregar, which uses both objects.
    if (!ntp_ || !fonte_) throw std::invalid_argument("Sincronizador needs its Ntp and its settings");
    carregar();
    aplicarModoInicial();
}

void Sincronizador::carregar() {
    // Read outside the lock: if the source raises, the Ntp lists and the previous parameters stay
    // as they were.
    parametros_ = fonte_->ler();
    // Locked so that a query running on another thread never sees the lists while they are being
    // replaced.
    const std::lock_guard<std::mutex> g(trava_);
    ntp_->setServidores(parametros_.servidores);
    ntp_->setLocalizacoes(parametros_.localizacoes);
}

void Sincronizador::aplicarModoInicial() {
    switch (parametros_.tipo) {
        case SincronismoAoIniciar:
            rodarAgora();
            antesDeAssinar_ = false;
            break;
        case SincronismoAntesDeAssinar: antesDeAssinar_ = true; break;
        case SincronismoPeriodico:
            iniciarPeriodico();
            antesDeAssinar_ = false;
            break;
        // Mode 0, mode 1 and unknown values leave the flag and the timers untouched.
        default: break;
    }
}

void Sincronizador::rodarAgora() {
    if (pedirRodada_) pedirRodada_();
    else sincronizar();
}

TResultadoNtp Sincronizador::sincronizar() {
    const TResultadoNtp r = consultar();
    concluir(r);
    return r;
}

TResultadoNtp Sincronizador::consultar(const std::function<bool()>& cancelado,
                                       const std::function<void(int, int)>& progresso) {
    const std::lock_guard<std::mutex> g(trava_);
    return ntp_->sincronizar(cancelado, progresso);
}

std::string Sincronizador::getServidorAtual() const {
    const std::lock_guard<std::mutex> g(trava_);
    return ntp_->getServidorAtual();
}

void Sincronizador::concluir(TResultadoNtp r) {
    ultimoResultado_ = r;
    if (r == NtpSincronizado) {
        // The retry timer stops after any success, whatever the mode.
        timerTentativa_.setAtivo(false);
        // The retry that succeeded hands back to the period timer; without
        // this the periodic mode would stop after its first failure.
        if (emNovaTentativa_) {
            emNovaTentativa_ = false;
            if (timerPeriodo_.intervalo() > 0) timerPeriodo_.setAtivo(true);
        }
    } else if (timerPeriodo_.isAtivo() && timerTentativa_.intervalo() > 0) {
        timerPeriodo_.setAtivo(false);
        timerTentativa_.setAtivo(true);
        emNovaTentativa_ = true;
    }
}

void Sincronizador::iniciarPeriodico() {
    timerTentativa_.setIntervalo(intervaloDeMinutos(parametros_.tentativaMinutos));
    timerPeriodo_.setIntervalo(intervaloDeMinutos(parametros_.periodoMinutos));
    // Periodic mode always starts on the period timer, with no retry pending.
    timerTentativa_.setAtivo(false);
    emNovaTentativa_ = false;
    // A timer of interval 0 fires at every turn of the event loop: never start one.
    timerPeriodo_.setAtivo(timerPeriodo_.intervalo() > 0);
}

void Sincronizador::pararTimers() {
    timerTentativa_.setAtivo(false);
    timerPeriodo_.setAtivo(false);
    emNovaTentativa_ = false;
}

void Sincronizador::recarregarConfiguracao() {
    carregar();
    switch (parametros_.tipo) {
        case SincronismoNunca:
            pararTimers();
            antesDeAssinar_ = false;
            break;
        case SincronismoAoIniciar:
            pararTimers();
            antesDeAssinar_ = false;
            rodarAgora();
            break;
        case SincronismoAntesDeAssinar:
            pararTimers();
            antesDeAssinar_ = true;
            break;
        case SincronismoPeriodico:
            iniciarPeriodico();
            antesDeAssinar_ = false;
            break;
        default: break;
    }
}

}  // namespace orv::desktop
