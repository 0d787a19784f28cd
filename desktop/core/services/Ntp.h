#pragma once
// Ntp: asks the configured time servers in order over SNTP and sets the local
// clock from the first one that answers with a valid time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/services/AjustadorRelogio.h"
#include "desktop/core/services/ClienteSntp.h"

namespace orv::desktop {

// The result of one run.
enum TResultadoNtp : int {
    NtpNenhumaResposta = 0,   // every attempt failed with another error
    NtpSincronizado = 1,      // a server answered and the clock was set
    NtpErroSocket = 2,        // the last failing attempt failed with a socket error
    NtpFalhaAjuste = 3,       // a time came but the clock could not be set
    NtpSemHoraValida = 4,     // the last server tried gave no valid time
    NtpSemServidores = 5,     // the host list is empty
};

// Whether the comment dialog may say that the clock was synchronised: only
// when a server really answered and the clock was set (result 1).
bool relogioFoiSincronizado(int resultado);

struct OpcoesNtp {
    std::uint16_t porta = 123;
    std::chrono::milliseconds tempoLimite{500};
    // A short pause between the answer and setting the clock. The clock is set
    // from the measured offset, so the pause does not make it less exact.
    std::chrono::milliseconds esperaAntesDeAjustar{100};
};

class Ntp {
public:
    // Neither the client nor the clock setter is optional: there is no
    // default that could reach the real clock.
    Ntp(std::unique_ptr<ClienteSntp> cliente, AjustadorRelogio& relogio, OpcoesNtp opcoes = {});

    void setServidores(std::vector<std::string> servidores);
    void setLocalizacoes(std::vector<std::string> localizacoes);
    const std::vector<std::string>& getServidores() const { return servidores_; }

    // One run over the list; see TResultadoNtp. `cancelado`, when given, is
    // asked before each server and before the clock is set: once it answers
    // true nothing more is asked or set (the result is then what the servers
    // asked so far gave, never 1). `progresso` hears (servers asked, servers).
    TResultadoNtp sincronizar(const std::function<bool()>& cancelado = {},
                              const std::function<void(int, int)>& progresso = {});

    std::string getServidorAtual() const { return servidorAtual_; }
    // The location of the server that answered (empty when none did).
    std::string getLocalizacaoAtual() const { return localizacao_; }
    bool isSincronizado() const { return sincronizado_; }
    std::chrono::system_clock::time_point getUltimaHora() const { return ultimaHora_; }

private:
    std::unique_ptr<ClienteSntp> cliente_;
    AjustadorRelogio& relogio_;
    OpcoesNtp opcoes_;
    std::chrono::system_clock::time_point ultimaHora_;
    std::vector<std::string> servidores_;
    std::vector<std::string> localizacoes_;
    bool sincronizado_ = false;
    std::string localizacao_;
    std::string servidorAtual_;
};

}  // namespace orv::desktop
