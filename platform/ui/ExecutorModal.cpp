/*
 * Holds the process's installed runner and the ending flag as file-level state; executorModal
 * falls back to the built-in Qt runner whenever no replacement is set.
 */
#include "platform/ui/ExecutorModal.h"

#include <QDialog>

#include "platform/ui/CaixaMensagem.h"

namespace orv::ui {

namespace {
ExecutorModalQt executorQt;
ExecutorModal* atual = nullptr;
bool encerrando = false;
}  // namespace

int respostaModal(int resultado) {
    if (encerrando || resultado == QDialog::Rejected) return mrCancel;
    return resultado;
}

int ExecutorModalQt::executar(QDialog& dialogo) {
    // Checked before exec, so once the program is ending the dialog is never shown at all.
    if (encerrando) return mrCancel;
    return respostaModal(dialogo.exec());
}

void pedirEncerramento() { encerrando = true; }

bool isEncerramentoPedido() { return encerrando; }

ExecutorModal& executorModal() { return atual ? *atual : executorQt; }

void definirExecutorModal(ExecutorModal* executor) { atual = executor; }

}  // namespace orv::ui
