#pragma once
// A Qt program ended by SIGTERM, SIGHUP or SIGINT (a log-out, kill, Ctrl+C)
// closes as from its own menu: the handler only writes the signal's number
// to a pipe (async-signal-safe); the event loop reads it and asks every
// running loop to end (QCoreApplication::exit with 128 + the signal), so
// the program's windows are freed and its clean-up runs as on a normal close.
// Every dialog open at that moment is rejected (done(Rejected), whatever
// loop runs it), and later ones are never shown (pedirEncerramento,
// ExecutorModal.h): the program's code that waited on them carries on to its
// end, which asks sinal()/status() (or verificar()) and stops with
// 128 + the signal after its clean-up.
//
// Where no event loop runs (a blocking wait, the steps of the start between
// two dialogs), verificar() reads the pipe at once.
//
// The handler is installed for one signal at a time (SA_RESETHAND): a second
// signal, while the program cannot reach its loop, ends it the default way.
// One object per process, made after the QCoreApplication; its destructor
// gives the signals their previous handling back.

#include <QObject>

class QSocketNotifier;

namespace orv::ui {

class EncerramentoPorSinal final : public QObject {
    Q_OBJECT
public:
    explicit EncerramentoPorSinal(QObject* pai = nullptr);
    ~EncerramentoPorSinal() override;
    EncerramentoPorSinal(const EncerramentoPorSinal&) = delete;
    EncerramentoPorSinal& operator=(const EncerramentoPorSinal&) = delete;

    // The signal that ended the program, 0 while none came.
    int sinal() const { return sinal_; }
    // 128 + the signal once one came, else `status`.
    int status(int status) const { return sinal_ ? 128 + sinal_ : status; }
    // Reads a signal that came and was not yet acted on (as the event loop
    // would) and acts on it; 128 + the signal once one came, else 0. Main
    // thread only.
    int verificar();

signals:
    void encerrando(int sinal);

private:
    void ler();

    QSocketNotifier* notificador_ = nullptr;
    int sinal_ = 0;
};

// Whether the program is ending: a signal that came and that no loop has
// read yet is read now and acted on (as verificar() does), then the answer
// is whether a signal ever came. Main thread only. Work that writes the
// person's files asks it before each file and before each write, since a
// signal may come while no event loop runs. False without an object.
bool encerramentoPendente();

}  // namespace orv::ui
