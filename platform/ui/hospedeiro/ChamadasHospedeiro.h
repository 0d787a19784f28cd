#pragma once
// The host callbacks of a program with windows: the confirmation of a "ROOT"
// add (platform/crypt TrustGate) and the PIN and passphrase prompt
// (KeyProvider::setPassphrasePrompt), answered with the dialogs of
// DialogosHospedeiro.h through the modal runner (ExecutorModal.h), over the
// active window. Both are process-wide: the in-process servers' own copies of
// the platform ask the same ones.
//
// A program installs them at its start and keeps the ChamadasHospedeiro
// object until its windows are gone; the texts are asked each time a dialog
// opens, so they follow the language in force. Asked from another thread (a
// server object working off the window's thread), the dialog still opens on
// the program's main thread, which the caller waits for.
//
// Nobody is asked for work nobody waits for, and nothing waits for a main
// thread that no longer answers: the question of a task's work given up
// (Tarefa.h: its wait ended with "Cancelar", or the task was destroyed), a
// question once the application's loop has ended or this object is gone,
// and one put while the main thread waits for given-up work at the
// program's end are all answered as cancelled, at once and without a
// window. A cancelled PIN prompt is a cancellation, never an empty PIN.
//
// Nothing typed into the PIN dialog is logged or kept: it goes into the
// platform's Secret, and the window's copy is overwritten.

#include <functional>
#include <memory>

#include "platform/ui/DialogosHospedeiro.h"

namespace orv::ui {

struct TextosHospedeiro {
    std::function<TextosConfirmacaoRaiz()> confirmacaoRaiz;
    std::function<TextosPIN()> pin;
};

class ChamadasHospedeiro {
public:
    // Installs both callbacks (a missing text function gives the Portuguese
    // defaults); both are removed again when this object goes.
    explicit ChamadasHospedeiro(TextosHospedeiro textos);
    ~ChamadasHospedeiro();
    ChamadasHospedeiro(const ChamadasHospedeiro&) = delete;
    ChamadasHospedeiro& operator=(const ChamadasHospedeiro&) = delete;

    // Shared with the installed callbacks (the implementation's).
    struct Estado;

private:
    std::shared_ptr<Estado> estado_;
};

}  // namespace orv::ui
