#pragma once
// Tarefa: one piece of long work (a download, a pass over a store, a clock
// query) run on a thread of its own, so that the window that started it
// keeps painting. The work gets a ControleTarefa to read cancellation and to
// report progress; the task delivers `progress` and then exactly one
// `finished` on the thread the task lives in (the screen thread), through
// queued calls. A work that reaches the COM servers creates its own objects
// on its thread (CoInitialize there): nothing of the caller crosses.
//
// Outcomes stay apart: succeeded, failed, cancelled. A work that ends after
// cancel() without succeeding is reported as cancelled, whatever status it
// gave; one that succeeded anyway (the download was already done) says so.
//
// Destroying a task that still runs cancels it and never waits: its thread is
// kept aside (aguardarTarefasPendentes) and nothing it returns reaches the
// destroyed task or its window.

#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace orv::ui {

enum class DesfechoTarefa { Sucesso, Falha, Cancelado };

struct ResultadoTarefa {
    DesfechoTarefa desfecho = DesfechoTarefa::Falha;
    int codigo = 0;     // the status the work ended with (the server's, the run's)
    QString detalhe;    // what the caller shows besides the code (a server's name, ...)
};

// What the work sees, on its own thread.
class ControleTarefa {
public:
    virtual ~ControleTarefa() = default;
    virtual bool cancelado() const = 0;
    // The lock the task's cancel is made under: a step the work runs while
    // holding it and seeing no cancel ends before cancel() returns (a cancel
    // made meanwhile waits for it); after cancel() no such step begins.
    virtual std::mutex& travaCancelamento() = 0;
    // `feito` of `total` steps; delivered to the task's thread in order.
    virtual void progresso(int feito, int total) = 0;
};

using TrabalhoTarefa = std::function<ResultadoTarefa(ControleTarefa&)>;

class Tarefa final : public QObject {
    Q_OBJECT
public:
    explicit Tarefa(TrabalhoTarefa trabalho, QObject* parent = nullptr);
    ~Tarefa() override;
    Tarefa(const Tarefa&) = delete;
    Tarefa& operator=(const Tarefa&) = delete;

    // Starts the work once; later calls do nothing.
    void start();
    // Asks the work to stop; `finished` still arrives, once, when it returns.
    void cancel();
    // Started and `finished` not delivered yet.
    bool emAndamento() const { return iniciada_ && !concluida_; }
    bool concluida() const { return concluida_; }
    bool canceladaPedida() const;
    // Blocks until the work has returned (a program's end, with the task
    // cancelled first). `finished` still comes through the event loop.
    void aguardar();

    // The state shared with the work's thread (the implementation's).
    struct Estado;

Q_SIGNALS:
    void progress(int feito, int total);
    void finished(const orv::ui::ResultadoTarefa& resultado);

private:
    void concluir(ResultadoTarefa resultado);

    TrabalhoTarefa trabalho_;
    std::shared_ptr<Estado> estado_;
    bool iniciada_ = false;
    bool concluida_ = false;
};

// Waits for the threads of every task destroyed while it ran (the program's
// end, the tests).
void aguardarTarefasPendentes();

// True on the thread of a task's work once the task was cancelled (its wait
// given up, or the task destroyed while it ran): nobody waits for what the
// work would ask any more. False on every other thread.
bool trabalhoDesistido();

// True while the application's thread waits in aguardarTarefasPendentes: it
// runs no events until that work has returned, so a question put to it
// meanwhile can only be answered as cancelled.
bool aguardandoTarefasPendentes();

}  // namespace orv::ui

Q_DECLARE_METATYPE(orv::ui::ResultadoTarefa)
