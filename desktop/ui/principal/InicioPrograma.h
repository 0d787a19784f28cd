#pragma once
// The start of OrvSigner, step by step and always in this order: the
// single-instance test (a later start with a file to show, or with no
// argument, hands its arguments to the running window and ends; a command
// for the windowless run never takes part in it), the skins, the settings folder and the settings, the
// installation check (with the repair dialog), the splash, and then either
// the windowless run of a command given on the command line or the main
// window and its message loop.
//
// The steps come in PassosInicio so that the order is tested with fakes; the
// program's real steps are in ProgramaOrvSigner.cpp.

#include <QString>
#include <QStringList>

#include <functional>
#include <iosfwd>

namespace orv::desktop::ui {

struct PassosInicio {
    // False: another instance runs and took the arguments (or came to the
    // front); this process ends at once with status 0. Raises when another
    // instance runs but gave no answer (the reason goes to the error stream).
    // Not run for a command of the windowless run.
    std::function<bool(const QStringList& argumentos)> primeiraInstancia;
    std::function<void()> criarSkins;
    // 0, or a failure status with the reason written to the stream.
    std::function<int(std::ostream& erro)> prepararConfiguracao;
    // The check, and the repair dialog when it found problems. The start
    // goes on whatever the dialog achieved.
    std::function<void()> verificarInstalacao;
    std::function<void()> mostrarSplash;
    std::function<void()> fecharSplash;
    // The command-line run (argument 1 the file, argument 2 the command); its
    // exit status. Empty: this build has no command-line run.
    std::function<int(const QStringList& argumentos)> executarSemJanela;
    std::function<void(const QStringList& argumentos)> criarJanelaPrincipal;
    // The message loop until the main window closes; its status.
    std::function<int()> laco;
    std::function<void()> liberarJanelaPrincipal;
    // 0 while the program may go on; once a signal asked it to end, the
    // status to end with (128 + the signal). Asked after every step: a step
    // that a signal cut short (a start-up dialog closed by it, the wait of a
    // later start) is followed by no other, only by the clean-up of what was
    // made (the splash, the main window), and the start ends with that status.
    std::function<int()> encerramento;
};

// Argument 2 present and not the text "0": a command for the windowless run.
bool isExecucaoSemJanela(const QStringList& argumentos);

// Runs the start. A step that raises, or a settings step that fails, ends the
// start with a status other than 0 and the reason on `erro`, so that a script
// or the desktop's launcher can tell a failed start from a finished run.
int executarInicio(const QStringList& argumentos, const PassosInicio& passos, std::ostream& erro);

// Empty when the private temporary folder can be made under TMPDIR (or
// /tmp); otherwise the message, in the language in force, naming the folder
// and what it keeps from working.
QString problemaPastaTemporaria();

// The status of a start that failed before any window existed, and of a
// command the build cannot run.
inline constexpr int kStatusFalhaInicio = 1;
inline constexpr int kStatusSemExecucaoLinhaComando = 2;

}  // namespace orv::desktop::ui
