/*
 * Walks the server list in order, asking each through the SNTP client until one gives a time. It
 * then pauses, checks for cancellation once more, and moves the clock by the measured offset
 * through the clock setter. The per-run state (the synchronised flag, the location, the last host
 * tried) is reset at the start of each run and filled as the servers answer.
 */
#include "desktop/core/services/Ntp.h"

#include <thread>
#include <utility>

namespace orv::desktop {

// Only 1 counts: 3, where a time came but the clock was not set, gives false.
bool relogioFoiSincronizado(int resultado) { return resultado == NtpSincronizado; }

Ntp::Ntp(std::unique_ptr<ClienteSntp> cliente, AjustadorRelogio& relogio, OpcoesNtp opcoes)
    : cliente_(std::move(cliente)), relogio_(relogio), opcoes_(opcoes), ultimaHora_(std::chrono::system_clock::now()) {}

void Ntp::setServidores(std::vector<std::string> servidores) { servidores_ = std::move(servidores); }
void Ntp::setLocalizacoes(std::vector<std::string> localizacoes) { localizacoes_ = std::move(localizacoes); }

TResultadoNtp Ntp::sincronizar(const std::function<bool()>& cancelado,
                               const std::function<void(int, int)>& progresso) {
    // Cleared first, so that a run that reaches no server never reports the previous run's success
    // or location.
    sincronizado_ = false;
    localizacao_.clear();
    if (servidores_.empty()) return NtpSemServidores;
    const auto parar = [&cancelado] { return cancelado && cancelado(); };
    const int total = static_cast<int>(servidores_.size());
    TResultadoNtp resultado = NtpNenhumaResposta;
    std::chrono::nanoseconds deslocamento{0};
    // The loop ends as soon as a server gives a time. For servers A, B and C where A fails with a
    // socket error and B answers, the result is 1, C is never asked, and progresso hears (0,3),
    // (1,3) and then (3,3).
    for (std::size_t i = 0; !sincronizado_ && i < servidores_.size(); ++i) {
        // A cancel here returns what the servers so far gave (2 if the last one failed on its
        // socket), and progresso's closing call is skipped.
        if (parar()) return resultado;
        if (progresso) progresso(static_cast<int>(i), total);
        servidorAtual_ = servidores_[i];
        RespostaHora r;
        try {
            r = cliente_->consultar(servidores_[i], opcoes_.porta, opcoes_.tempoLimite);
        } catch (...) {
            continue;  // any other error leaves the result as it was
        }
        switch (r.tipo) {
            case RespostaHora::Tipo::Hora:
                ultimaHora_ = r.hora;
                deslocamento = r.deslocamento;
                sincronizado_ = true;
                // A location list shorter than the server list gives an empty location instead of
                // reading past its end.
                localizacao_ = i < localizacoes_.size() ? localizacoes_[i] : std::string();
                resultado = NtpSincronizado;
                break;
            case RespostaHora::Tipo::SemHora: resultado = NtpSemHoraValida; break;
            case RespostaHora::Tipo::ErroSocket: resultado = NtpErroSocket; break;
        }
    }
    if (progresso) progresso(total, total);
    if (sincronizado_) {
        if (opcoes_.esperaAntesDeAjustar.count() > 0) std::this_thread::sleep_for(opcoes_.esperaAntesDeAjustar);
        // A run the user gave up on never moves the clock.
        if (parar()) {
            sincronizado_ = false;
            return NtpNenhumaResposta;
        }
        bool ajustado = false;
        try {
            // The offset is converted to the system clock's own duration and added to the time
            // read after the pause; an exception from the setter counts as a failed setting.
            ajustado = relogio_.ajustar(std::chrono::system_clock::now() +
                                        std::chrono::duration_cast<std::chrono::system_clock::duration>(deslocamento));
        } catch (...) {
            ajustado = false;
        }
        // Setting the clock needs a privilege most users lack: that is a
        // failure of its own, never reported as success.
        if (!ajustado) resultado = NtpFalhaAjuste;
    }
    return resultado;
}

}  // namespace orv::desktop
