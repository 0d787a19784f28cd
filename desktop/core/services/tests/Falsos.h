/*
 * Test doubles that replace the clock setter, the SNTP client, the timers and the settings source,
 * so Ntp and Sincronizador run with no network, clock or file access. Each double only records or
 * replays: the clock setter keeps every time it was asked to set, and the scripted client consumes
 * one reply per request. The timers never fire, so each test calls sincronizar itself. The client
 * and the settings source hold raw pointers to data the test owns, which must outlive them.
 */
#pragma once
// Test doubles: a clock setter that records instead of setting, a scripted
// SNTP client, a plain timer and an in-memory settings source.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/core/services/AjustadorRelogio.h"
#include "desktop/core/services/ClienteSntp.h"
#include "desktop/core/services/ParametrosSincronismo.h"
#include "desktop/core/services/Temporizador.h"

namespace orv::desktop::testing {

// Every call is kept in ajustes, whether accepted or not; constructing with false makes each
// adjustment report failure.
class RelogioFalso final : public AjustadorRelogio {
public:
    explicit RelogioFalso(bool aceita = true) : aceita_(aceita) {}
    bool ajustar(std::chrono::system_clock::time_point agora) override {
        ajustes.push_back(agora);
        return aceita_;
    }
    std::vector<std::chrono::system_clock::time_point> ajustes;

private:
    bool aceita_;
};

// Answers from a script, one entry per request; an empty script gives no time.
class ClienteSntpRoteirizado final : public ClienteSntp {
public:
    explicit ClienteSntpRoteirizado(std::deque<RespostaHora::Tipo>* roteiro, std::vector<std::string>* pedidos)
        : roteiro_(roteiro), pedidos_(pedidos) {}
    // The host is recorded before the script is consumed, so failed replies are counted as
    // requests too.
    RespostaHora consultar(const std::string& host, std::uint16_t, std::chrono::milliseconds) override {
        pedidos_->push_back(host);
        RespostaHora r;
        r.tipo = RespostaHora::Tipo::SemHora;
        if (!roteiro_->empty()) {
            r.tipo = roteiro_->front();
            roteiro_->pop_front();
        }
        // Only a Hora entry carries a time, and it is the current system time.
        if (r.tipo == RespostaHora::Tipo::Hora) r.hora = std::chrono::system_clock::now();
        return r;
    }

private:
    std::deque<RespostaHora::Tipo>* roteiro_;
    std::vector<std::string>* pedidos_;
};

// Stores only the interval and the on/off state; nothing ever fires. It starts at 1000 ms,
// switched off.
class TemporizadorFalso final : public Temporizador {
public:
    void setIntervalo(int ms) override { intervalo_ = ms; }
    int intervalo() const override { return intervalo_; }
    void setAtivo(bool ativo) override { ativo_ = ativo; }
    bool isAtivo() const override { return ativo_; }

private:
    int intervalo_ = 1000;
    bool ativo_ = false;
};

class FonteFalsa final : public FonteParametrosSincronismo {
public:
    explicit FonteFalsa(ParametrosSincronismo* p) : p_(p) {}
    // Returns a fresh copy of the pointed-to parameters on every call, so changes the test makes
    // before a reload are seen.
    ParametrosSincronismo ler() override { return *p_; }

private:
    ParametrosSincronismo* p_;
};

}  // namespace orv::desktop::testing
