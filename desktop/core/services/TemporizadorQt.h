#pragma once
// Temporizador over a QTimer that the owner window keeps (not owned here).

#include <QTimer>

#include "desktop/core/services/Temporizador.h"

namespace orv::desktop {

class TemporizadorQt final : public Temporizador {
public:
    explicit TemporizadorQt(QTimer& timer) : timer_(timer) {}
    void setIntervalo(int milissegundos) override { timer_.setInterval(milissegundos); }
    int intervalo() const override { return timer_.interval(); }
    // Turning on a timer that runs restarts its interval, as enabling a form
    // timer again does.
    void setAtivo(bool ativo) override {
        if (ativo) timer_.start();
        else timer_.stop();
    }
    bool isAtivo() const override { return timer_.isActive(); }

private:
    QTimer& timer_;
};

}  // namespace orv::desktop
