#pragma once
// The clock query as a task: the time servers are asked, and the clock set,
// on the task's own thread; `finished` comes back once on the owner's thread
// with the run's TResultadoNtp as its code and the host last tried as its
// detail. A run that ends (not cancelled) has its result applied to the
// synchroniser (Sincronizador::concluir: timers, last result) before any
// other slot of `finished` runs. Cancelling stops before the next server and
// never sets the clock; a cancelled run leaves the synchroniser as it was.
//
// The work uses `sincronizador` on its thread: its owner cancels the task and
// waits for it (Tarefa::aguardar, bounded by one server's time-out) before
// destroying the synchroniser.

#include <memory>

#include "platform/ui/Tarefa.h"

class QObject;

namespace orv::desktop {

class Sincronizador;

std::unique_ptr<orv::ui::Tarefa> criarTarefaSincronizacao(Sincronizador& sincronizador, QObject* parent = nullptr);

}  // namespace orv::desktop
