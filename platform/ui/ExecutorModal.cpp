#include "platform/ui/ExecutorModal.h"

#include <QDialog>

namespace orv::ui {

namespace {
ExecutorModalQt executorQt;
ExecutorModal* atual = nullptr;
bool encerrando = false;
}  // namespace

int ExecutorModalQt::executar(QDialog& dialogo) {
    if (encerrando) return QDialog::Rejected;
    return dialogo.exec();
}

void pedirEncerramento() { encerrando = true; }

bool isEncerramentoPedido() { return encerrando; }

ExecutorModal& executorModal() { return atual ? *atual : executorQt; }

void definirExecutorModal(ExecutorModal* executor) { atual = executor; }

}  // namespace orv::ui
