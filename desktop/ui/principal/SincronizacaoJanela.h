#pragma once
// The clock synchroniser a window keeps (the main window and the comment
// dialog each have one): made by the program's creator on the window's two
// timers, the retry and the period, whose timeouts run it.

#include <QTimer>

#include <functional>
#include <memory>

#include "desktop/core/services/Sincronizador.h"

namespace orv::desktop::ui {

using CriadorSincronizador =
    std::function<std::unique_ptr<Sincronizador>(Temporizador& tentativa, Temporizador& periodo)>;

// Fills `sincronizador` from `criar` (left empty without a creator or when it
// fails) and wires both timers to whatever `sincronizador` holds when they
// fire; `sincronizador` must live as long as `janela`.
void ligarSincronizador(QObject& janela, QTimer& timerTentativa, QTimer& timerPeriodo, Temporizador& tentativa,
                        Temporizador& periodo, const CriadorSincronizador& criar,
                        std::unique_ptr<Sincronizador>& sincronizador);

}  // namespace orv::desktop::ui
