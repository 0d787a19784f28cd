#pragma once
// SincronizacaoJanela: the clock synchroniser a window keeps (the main window
// and the comment dialog each have one). It owns the window's two timers,
// `timerTentativa` and `timerPeriodo` (children of the window under those
// names), the synchroniser made over them by the program's creator, and the
// query of the run under way.
//
// The time servers are never asked on the screen thread: a timer that fires,
// a run the settings ask for at once (mode 2, at creation and after a reload)
// and an explicit sincronizar() each start one run as a task
// (criarTarefaSincronizacao: own thread, cancel, one `finished` queued back).
// While a run is under way a timer that fires starts no second one: the run
// applies its result (timers, last result) when it ends, and the window keeps
// painting meanwhile.

#include <QObject>

#include <functional>
#include <memory>

#include "desktop/core/services/Sincronizador.h"
#include "platform/ui/Tarefa.h"

class QTimer;

namespace orv::desktop::ui {

// Makes a window's synchroniser over its two timers; `pedirRodada` is where
// the synchroniser sends a run its mode asks for at once (see Sincronizador).
using CriadorSincronizador = std::function<std::unique_ptr<Sincronizador>(
    Temporizador& tentativa, Temporizador& periodo, PedidoRodada pedirRodada)>;

class SincronizacaoJanela final : public QObject {
    Q_OBJECT
public:
    // The timers become children of `janela`. `criar` may be empty (no
    // synchronisation); a creator that raises (a settings file that cannot
    // be read) leaves the window without a synchroniser: the configuration
    // window shows what is wrong with the file.
    SincronizacaoJanela(const CriadorSincronizador& criar, QObject& janela);
    // Cancels the run under way and waits for its thread (bounded by one
    // server's time-out), since it uses the synchroniser.
    ~SincronizacaoJanela() override;
    SincronizacaoJanela(const SincronizacaoJanela&) = delete;
    SincronizacaoJanela& operator=(const SincronizacaoJanela&) = delete;

    Sincronizador* sincronizador() const { return sincronizador_.get(); }
    // The run under way, or the last one until the next starts; null before any.
    orv::ui::Tarefa* tarefa() const { return tarefa_.get(); }
    bool sincronizando() const { return tarefa_ && tarefa_->emAndamento(); }

    // Starts one run unless one is under way. False without a synchroniser.
    bool sincronizar();
    // Asks the run under way to stop; its `finished` still comes, cancelled.
    void cancelar();
    // Cancels the run under way and waits for its thread; nothing of it is
    // delivered afterwards.
    void parar();
    // The settings again (after the configuration window saved them); a run
    // under way is given up first, since it holds the server lists.
    void recarregarConfiguracao();
    // Both timers off and the run under way given up (the window closes).
    void encerrar();

Q_SIGNALS:
    // Once per run, on the screen thread, after the synchroniser has applied
    // the result (a cancelled run applies nothing).
    void sincronizado(const orv::ui::ResultadoTarefa& resultado);

private:
    QTimer* timerTentativa_ = nullptr;
    QTimer* timerPeriodo_ = nullptr;
    std::unique_ptr<Temporizador> temporizadorTentativa_;
    std::unique_ptr<Temporizador> temporizadorPeriodo_;
    std::unique_ptr<Sincronizador> sincronizador_;
    // Declared after the synchroniser its work uses: destroyed (and waited
    // for) first.
    std::unique_ptr<orv::ui::Tarefa> tarefa_;
};

}  // namespace orv::desktop::ui
