#include "platform/ui/ExecutorModal.h"

#include <QDialog>

namespace orv::ui {

namespace {
ExecutorModalQt executorQt;
ExecutorModal* atual = nullptr;
}  // namespace

int ExecutorModalQt::executar(QDialog& dialogo) { return dialogo.exec(); }

ExecutorModal& executorModal() { return atual ? *atual : executorQt; }

void definirExecutorModal(ExecutorModal* executor) { atual = executor; }

}  // namespace orv::ui
