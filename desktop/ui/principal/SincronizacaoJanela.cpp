#include "desktop/ui/principal/SincronizacaoJanela.h"

#include <exception>

namespace orv::desktop::ui {

void ligarSincronizador(QObject& janela, QTimer& timerTentativa, QTimer& timerPeriodo, Temporizador& tentativa,
                        Temporizador& periodo, const CriadorSincronizador& criar,
                        std::unique_ptr<Sincronizador>& sincronizador) {
    if (criar) {
        try {
            sincronizador = criar(tentativa, periodo);
        } catch (const std::exception&) {
            // A settings file that cannot be read leaves the clock alone; the
            // configuration window shows what is wrong with it.
            sincronizador.reset();
        }
    }
    auto sincronizar = [&sincronizador] {
        if (sincronizador) sincronizador->sincronizar();
    };
    QObject::connect(&timerPeriodo, &QTimer::timeout, &janela, sincronizar);
    QObject::connect(&timerTentativa, &QTimer::timeout, &janela, sincronizar);
}

}  // namespace orv::desktop::ui
