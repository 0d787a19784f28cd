/*
 * Wraps a synchroniser query in a Tarefa. The work function runs consultar with the task's cancel
 * and progress hooks, and reports success only for result 1, carrying the result code and the host
 * last tried. The finished slot, connected with the task itself as context, passes each result
 * that was not cancelled back to concluir.
 */
#include "desktop/core/services/TarefaSincronizacao.h"

#include <QString>

#include "desktop/core/services/Sincronizador.h"

namespace orv::desktop {

std::unique_ptr<orv::ui::Tarefa> criarTarefaSincronizacao(Sincronizador& sincronizador, QObject* parent) {
    auto tarefa = std::make_unique<orv::ui::Tarefa>(
        [&sincronizador](orv::ui::ControleTarefa& controle) {
            const TResultadoNtp r = sincronizador.consultar([&controle] { return controle.cancelado(); },
                                                            [&controle](int feito, int total) {
                                                                controle.progresso(feito, total);
                                                            });
            return orv::ui::ResultadoTarefa{
                relogioFoiSincronizado(r) ? orv::ui::DesfechoTarefa::Sucesso : orv::ui::DesfechoTarefa::Falha, r,
                QString::fromStdString(sincronizador.getServidorAtual())};
        },
        parent);
    QObject::connect(tarefa.get(), &orv::ui::Tarefa::finished, tarefa.get(),
                     [&sincronizador](const orv::ui::ResultadoTarefa& r) {
                         // A cancelled run is skipped, so the timers and the last result stay as
                         // they were.
                         if (r.desfecho != orv::ui::DesfechoTarefa::Cancelado)
                             sincronizador.concluir(static_cast<TResultadoNtp>(r.codigo));
                     });
    return tarefa;
}

}  // namespace orv::desktop
