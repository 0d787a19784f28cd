#pragma once
// A timer that belongs to the window owning a Sincronizador (its
// `timerPeriodo` and `timerTentativa`). The owner connects the timer's firing
// to Sincronizador::sincronizar; the synchroniser only turns it on and off and
// sets its interval. TemporizadorQt wraps a QTimer; tests use a plain fake.

namespace orv::desktop {

class Temporizador {
public:
    virtual ~Temporizador() = default;
    virtual void setIntervalo(int milissegundos) = 0;
    virtual int intervalo() const = 0;
    virtual void setAtivo(bool ativo) = 0;
    virtual bool isAtivo() const = 0;
};

}  // namespace orv::desktop
