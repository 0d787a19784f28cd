/*
 * Runs each task's work on a std::thread of its own and carries progress and the result back to
 * the task's thread through queued calls. The task and its thread share one Estado through a
 * shared_ptr, so the state outlives whichever of the two ends first. A task destroyed while its
 * work runs hands that state to a process-wide list, whose threads are joined by
 * aguardarTarefasPendentes or at program exit. Calls go in order: start, any number of progress
 * reports, then one entregar, which queues concluir, which emits finished once.
 */
#include "platform/ui/Tarefa.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace orv::ui {

// Shared by the task and its thread. `dono` is cleared (under `trava`) when
// the task is destroyed, so the thread posts to a live task or to nobody:
// Qt drops calls still queued for a task destroyed afterwards.
struct Tarefa::Estado final : ControleTarefa {
    // Guards `dono`: a queued call is posted only while the task lives, and the destructor takes
    // it to clear `dono`.
    std::mutex trava;
    Tarefa* dono = nullptr;
    std::atomic<bool> cancelamento{false};
    // Held by cancelar and, through travaCancelamento, by the work, so a step taken under it never
    // overlaps a cancel.
    std::mutex travaDoCancelamento;
    std::atomic<bool> terminou{false};
    std::thread linha;

    bool cancelado() const override { return cancelamento.load(); }
    std::mutex& travaCancelamento() override { return travaDoCancelamento; }
    void cancelar() {
        std::lock_guard<std::mutex> g(travaDoCancelamento);
        cancelamento = true;
    }
    void progresso(int feito, int total) override {
        std::lock_guard<std::mutex> g(trava);
        if (!dono) return;
        Tarefa* d = dono;
        QMetaObject::invokeMethod(d, [d, feito, total] { Q_EMIT d->progress(feito, total); }, Qt::QueuedConnection);
    }
    void entregar(ResultadoTarefa r) {
        std::lock_guard<std::mutex> g(trava);
        // Set before the owner check, so a destructor running afterwards sees the work as done and
        // joins instead of setting the thread aside.
        terminou = true;
        if (!dono) return;
        Tarefa* d = dono;
        QMetaObject::invokeMethod(d, [d, r = std::move(r)] { d->concluir(r); }, Qt::QueuedConnection);
    }
};

namespace {

// The state of the task whose work runs on this thread, while it runs.
thread_local const Tarefa::Estado* estadoDaThread = nullptr;

// How many waits of the application's thread are in aguardarTarefasPendentes.
std::atomic<int> esperasDaThreadPrincipal{0};

// Threads of tasks destroyed while they ran.
struct Pendentes {
    std::mutex trava;
    std::vector<std::shared_ptr<Tarefa::Estado>> lista;
    // Function-local static: at program exit its destructor joins every thread still set aside.
    ~Pendentes() { esperarTodas(); }
    void guardar(std::shared_ptr<Tarefa::Estado> e) {
        std::lock_guard<std::mutex> g(trava);
        // Reap the threads that ended meanwhile, so the list does not grow.
        for (auto it = lista.begin(); it != lista.end();) {
            if ((*it)->terminou.load()) {
                if ((*it)->linha.joinable()) (*it)->linha.join();
                it = lista.erase(it);
            } else {
                ++it;
            }
        }
        lista.push_back(std::move(e));
    }
    void esperarTodas() {
        std::vector<std::shared_ptr<Tarefa::Estado>> copia;
        {
            std::lock_guard<std::mutex> g(trava);
            // Swapped out under the lock and joined outside it, so guardar from another thread is
            // not held up by a long join.
            copia.swap(lista);
        }
        for (auto& e : copia)
            if (e->linha.joinable()) e->linha.join();
    }
};

Pendentes& pendentes() {
    static Pendentes p;
    return p;
}

}  // namespace

Tarefa::Tarefa(TrabalhoTarefa trabalho, QObject* parent)
    : QObject(parent), trabalho_(std::move(trabalho)), estado_(std::make_shared<Estado>()) {
    // Registered so a ResultadoTarefa can travel through queued connections to `finished`.
    qRegisterMetaType<orv::ui::ResultadoTarefa>();
    estado_->dono = this;
}

Tarefa::~Tarefa() {
    {
        std::lock_guard<std::mutex> g(estado_->trava);
        estado_->dono = nullptr;
    }
    estado_->cancelar();
    if (estado_->linha.joinable()) {
        // Finished work needs only the join; running work is kept alive in Pendentes, since
        // destroying a joinable std::thread ends the program.
        if (estado_->terminou.load()) estado_->linha.join();
        else pendentes().guardar(estado_);
    }
}

void Tarefa::start() {
    if (iniciada_) return;
    iniciada_ = true;
    // With no work, finished is emitted at once, synchronously, with a default result (Falha, code
    // 0).
    if (!trabalho_) {
        concluida_ = true;
        Q_EMIT finished(ResultadoTarefa{});
        return;
    }
    estado_->linha = std::thread([estado = estado_, trabalho = std::move(trabalho_)] {
        ResultadoTarefa r;
        // Lets trabalhoDesistido, called from this thread, see this task's cancellation while the
        // work runs.
        estadoDaThread = estado.get();
        try {
            r = trabalho(*estado);
        } catch (const std::exception& e) {
            // An exception becomes a failure with code -1 and its message as the detail, so
            // finished still comes.
            r = ResultadoTarefa{DesfechoTarefa::Falha, -1, QString::fromUtf8(e.what())};
        } catch (...) {
            r = ResultadoTarefa{DesfechoTarefa::Falha, -1, {}};
        }
        estadoDaThread = nullptr;
        estado->entregar(std::move(r));
    });
}

void Tarefa::cancel() { estado_->cancelar(); }

bool Tarefa::canceladaPedida() const { return estado_->cancelamento.load(); }

void Tarefa::aguardar() {
    if (estado_->linha.joinable()) estado_->linha.join();
}

void Tarefa::concluir(ResultadoTarefa resultado) {
    if (concluida_) return;
    concluida_ = true;
    if (estado_->linha.joinable()) estado_->linha.join();  // it has returned: only its end is left
    // Example: cancel(), then the work returns Falha with code 5: finished carries Cancelado with
    // code 5; a Sucesso is kept as it is.
    if (estado_->cancelamento.load() && resultado.desfecho != DesfechoTarefa::Sucesso)
        resultado.desfecho = DesfechoTarefa::Cancelado;
    Q_EMIT finished(resultado);
}

void aguardarTarefasPendentes() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Only waits made on the application's thread are counted; the count drops again when the
    // function leaves, even by an exception.
    const bool daThreadPrincipal = app != nullptr && QThread::currentThread() == app->thread();
    struct Espera {
        bool conta;
        explicit Espera(bool c) : conta(c) {
            if (conta) ++esperasDaThreadPrincipal;
        }
        ~Espera() {
            if (conta) --esperasDaThreadPrincipal;
        }
    } espera(daThreadPrincipal);
    pendentes().esperarTodas();
}

bool trabalhoDesistido() { return estadoDaThread != nullptr && estadoDaThread->cancelado(); }

bool aguardandoTarefasPendentes() { return esperasDaThreadPrincipal.load() > 0; }

}  // namespace orv::ui
