#include "platform/ui/EncerramentoPorSinal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "platform/ui/ExecutorModal.h"

namespace orv::ui {

namespace {

constexpr int kSinais[] = {SIGTERM, SIGHUP, SIGINT};
// The pipe's ends; -1 while no object exists. Read by the handler only.
volatile sig_atomic_t escrita = -1;
int leitura = -1;
struct sigaction anteriores[3];
// The process's object, for encerramentoPendente(); main thread only.
EncerramentoPorSinal* instancia = nullptr;

extern "C" void aoSinal(int sinal) {
    const int erroSalvo = errno;
    const unsigned char byte = static_cast<unsigned char>(sinal);
    if (escrita >= 0) {
        // Non-blocking: a full pipe already holds a signal to act on.
        [[maybe_unused]] const ssize_t n = ::write(escrita, &byte, 1);
    }
    errno = erroSalvo;
}

}  // namespace

EncerramentoPorSinal::EncerramentoPorSinal(QObject* pai) : QObject(pai) {
    if (leitura >= 0) throw std::logic_error("one EncerramentoPorSinal per process");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make the signal pipe");
    leitura = fds[0];
    escrita = fds[1];
    notificador_ = new QSocketNotifier(leitura, QSocketNotifier::Read, this);
    connect(notificador_, &QSocketNotifier::activated, this, &EncerramentoPorSinal::ler);
    struct sigaction acao {};
    acao.sa_handler = aoSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < 3; ++i) {
        ::sigaction(kSinais[i], nullptr, &anteriores[i]);
        // A signal the program was started to ignore (nohup) stays ignored.
        if (anteriores[i].sa_handler != SIG_IGN) ::sigaction(kSinais[i], &acao, nullptr);
    }
    instancia = this;
}

EncerramentoPorSinal::~EncerramentoPorSinal() {
    instancia = nullptr;
    for (int i = 0; i < 3; ++i) ::sigaction(kSinais[i], &anteriores[i], nullptr);
    delete notificador_;
    const int e = escrita;
    escrita = -1;
    ::close(e);
    ::close(leitura);
    leitura = -1;
}

int EncerramentoPorSinal::verificar() {
    if (sinal_ == 0) ler();
    return status(0);
}

bool encerramentoPendente() {
    if (instancia != nullptr) instancia->verificar();
    return isEncerramentoPedido();
}

void EncerramentoPorSinal::ler() {
    unsigned char byte = 0;
    const bool antes = sinal_ != 0;
    while (::read(leitura, &byte, 1) == 1) {
        if (sinal_ == 0) sinal_ = byte;
    }
    if (sinal_ == 0 || antes) return;
    // No dialog is shown from now on: a question asked while the program
    // unwinds would hold its end up.
    pedirEncerramento();
    emit encerrando(sinal_);
    // The dialogs open now (a start-up question, a chooser, a message box)
    // close as rejected, the innermost first: the code that runs them sees a
    // cancel and carries on to its end.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QList<QPointer<QDialog>> abertos;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) abertos.prepend(d);
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* d = qobject_cast<QDialog*>(modal)) abertos.prepend(d);
        for (const QPointer<QDialog>& d : abertos)
            if (d && d->isVisible()) d->done(QDialog::Rejected);
    }
    // Every loop running now ends, and loops started later (the dialogs of
    // a run still unwinding) end at once.
    const int status = 128 + sinal_;
    QCoreApplication::exit(status);
    // The main loop may not have started yet (the signal came during the
    // start): it ends as soon as it does.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [status] { QCoreApplication::exit(status); },
                              Qt::QueuedConnection);
}

}  // namespace orv::ui
