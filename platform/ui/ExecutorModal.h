#pragma once
// The one place where a modal dialog runs its own event loop. Windows and
// commands never call exec(): they hand the dialog to an ExecutorModal and
// get the modal result back (1 OK, 2 Cancel, 6 Yes, 7 No, ...). The program
// uses the Qt runner; a test either scripts the answer without showing
// anything, or keeps the Qt runner and drives the real dialog with
// testing/ConduzirModal.h.

#include <functional>

class QDialog;

namespace orv::ui {

class ExecutorModal {
public:
    virtual ~ExecutorModal() = default;
    // Shows `dialogo` modally and returns its result code (respostaModal).
    virtual int executar(QDialog& dialogo) = 0;
};

// Runs QDialog::exec().
class ExecutorModalQt final : public ExecutorModal {
public:
    int executar(QDialog& dialogo) override;
};

// What a dialog's result means to the code that asked: a dialog that ended
// without an answer of its own (its close button, the window manager's
// close, Escape, a signal: QDialog::Rejected) answers Cancel (2), as a
// window the person closes does; so does every dialog once the program is
// ending, whatever was clicked at that moment. Every other result passes as
// it is. Both runners of the program give their results through it.
int respostaModal(int resultado);

// The process's runner: the Qt one unless replaced (tests). Main thread only.
ExecutorModal& executorModal();
// Replaces it; null restores the Qt runner. The caller keeps ownership.
void definirExecutorModal(ExecutorModal* executor);

// The program is ending (a signal came, EncerramentoPorSinal): from then on
// every runner answers Cancel (2) at once without showing the dialog, so
// that no question holds up the end and none counts as consent. There is no
// way back.
void pedirEncerramento();
bool isEncerramentoPedido();

}  // namespace orv::ui
