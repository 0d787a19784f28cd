// The unit of long work: the work runs off the screen thread, progress and
// the one `finished` come back on it, cancel stops a work that looks at it,
// and a task destroyed while it runs leaves nothing behind.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "platform/ui/Tarefa.h"

namespace orv::ui {
namespace {

using namespace std::chrono_literals;

// Counts its steps until cancelled (or until 10000 steps).
struct Contador {
    // The work adds one here on each step from the worker thread while the test thread reads it,
    // hence atomic.
    std::atomic<int> passos{0};
    // Set by the work to whether it ran on a thread other than the application's main thread.
    std::atomic<bool> thread_propria{false};
    TrabalhoTarefa trabalho() {
        // Each step checks cancelado() first, so after a cancel the work returns within about one
        // 1 ms step. It returns Falha on cancel, which lets the test check that Tarefa reports
        // Cancelado rather than the work's own outcome.
        return [this](ControleTarefa& c) {
            thread_propria = QThread::currentThread() != QCoreApplication::instance()->thread();
            for (int i = 0; i < 10000; ++i) {
                if (c.cancelado()) return ResultadoTarefa{DesfechoTarefa::Falha, -1, {}};
                ++passos;
                // Progress is steps done out of 10000, so the values run 1, 2, 3 and so on;
                // Observador checks that they arrive strictly increasing.
                c.progresso(i + 1, 10000);
                std::this_thread::sleep_for(1ms);
            }
            return ResultadoTarefa{DesfechoTarefa::Sucesso, 1, {}};
        };
    }
};

// Records what reaches the owner through Tarefa's two signals: the number of finished signals and
// the last result, the number of progress signals and the last value, whether every signal came on
// the main thread, and whether progress only rose.
struct Observador {
    int vezes = 0;
    bool naTelaPrincipal = true;
    ResultadoTarefa ultimo;
    int progressos = 0;
    int ultimoFeito = 0;
    bool emOrdem = true;
    void ligar(Tarefa& t) {
        QObject::connect(&t, &Tarefa::finished, [this](const ResultadoTarefa& r) {
            ++vezes;
            // A running AND: one emission off the main thread turns it false for good.
            naTelaPrincipal = naTelaPrincipal && QThread::currentThread() == QCoreApplication::instance()->thread();
            ultimo = r;
        });
        QObject::connect(&t, &Tarefa::progress, [this](int feito, int) {
            naTelaPrincipal = naTelaPrincipal && QThread::currentThread() == QCoreApplication::instance()->thread();
            // Strictly greater, so a repeated or backward progress value clears emOrdem.
            emOrdem = emOrdem && feito > ultimoFeito;
            ultimoFeito = feito;
            ++progressos;
        });
    }
};

TEST(Tarefa, CancelStopsTheWorkAndFinishedArrivesOnceOnTheScreenThread) {
    Contador contador;
    Tarefa tarefa(contador.trabalho());
    Observador obs;
    obs.ligar(tarefa);
    tarefa.start();
    // Wait until the work has really taken a few steps, so that the cancel hits a running work and
    // not one that has not begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return contador.passos.load() >= 5; }, 5000));
    tarefa.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return obs.vezes > 0; }, 5000));
    // Take the step count when finished arrives. The 50 ms wait that follows gives a still-running
    // work time to add steps, which the equality check below would catch, and time for a second
    // finished to show up.
    const int parou = contador.passos.load();
    QTest::qWait(50);
    EXPECT_EQ(obs.vezes, 1);
    EXPECT_TRUE(obs.naTelaPrincipal);
    EXPECT_TRUE(contador.thread_propria.load());
    EXPECT_EQ(obs.ultimo.desfecho, DesfechoTarefa::Cancelado) << "a cancelled work is not a failure";
    EXPECT_LT(parou, 10000);
    EXPECT_EQ(contador.passos.load(), parou) << "the work stopped";
    EXPECT_TRUE(obs.emOrdem);
    EXPECT_FALSE(tarefa.emAndamento());
}

TEST(Tarefa, ProgressThenOneFinishedWithTheWorksResult) {
    Tarefa tarefa([](ControleTarefa& c) {
        // Three progress calls, with 1, 2 and 3 of 3, all made before the return, so all three
        // must be delivered before finished.
        for (int i = 1; i <= 3; ++i) c.progresso(i, 3);
        return ResultadoTarefa{DesfechoTarefa::Falha, -1207, QStringLiteral("sem rede")};
    });
    Observador obs;
    obs.ligar(tarefa);
    QSignalSpy fim(&tarefa, &Tarefa::finished);
    tarefa.start();
    // obs.vezes staying at 1 after the extra wait shows that the repeated start launched no second
    // run.
    tarefa.start();  // once only
    ASSERT_TRUE(fim.wait(5000));
    // A short extra wait, so that a late second finished or a straggling progress would be counted
    // before the checks.
    QTest::qWait(20);
    EXPECT_EQ(obs.vezes, 1);
    EXPECT_EQ(obs.progressos, 3) << "every progress came before finished";
    EXPECT_EQ(obs.ultimoFeito, 3);
    EXPECT_EQ(obs.ultimo.desfecho, DesfechoTarefa::Falha);
    EXPECT_EQ(obs.ultimo.codigo, -1207);
    EXPECT_EQ(obs.ultimo.detalhe, QStringLiteral("sem rede"));
}

TEST(Tarefa, AWorkThatThrowsIsAFailureNotACrash) {
    // The thrown exception's what() text is expected back as the result's detalhe.
    Tarefa tarefa([](ControleTarefa&) -> ResultadoTarefa { throw std::runtime_error("quebrou"); });
    QSignalSpy fim(&tarefa, &Tarefa::finished);
    tarefa.start();
    ASSERT_TRUE(fim.wait(5000));
    // QSignalSpy keeps each emission as a list of QVariant arguments; the first argument of the
    // first emission is converted back to the ResultadoTarefa.
    const auto r = fim.first().first().value<ResultadoTarefa>();
    EXPECT_EQ(r.desfecho, DesfechoTarefa::Falha);
    EXPECT_EQ(r.detalhe, QStringLiteral("quebrou"));
}

TEST(Tarefa, ASuccessThatCameDespiteTheCancelIsKept) {
    // The promise keeps the work blocked until the test has called cancel, so the cancel surely
    // comes before the work returns.
    std::promise<void> liberar;
    auto liberado = liberar.get_future().share();
    Tarefa tarefa([liberado](ControleTarefa&) {
        liberado.wait();  // a call that cannot be interrupted
        return ResultadoTarefa{DesfechoTarefa::Sucesso, 1, {}};
    });
    QSignalSpy fim(&tarefa, &Tarefa::finished);
    tarefa.start();
    // The cancel lands while the work is blocked in wait(), and the work never checks cancelado().
    // Its Sucesso must therefore be reported as it is, not replaced by Cancelado.
    tarefa.cancel();
    liberar.set_value();
    ASSERT_TRUE(fim.wait(5000));
    EXPECT_EQ(fim.first().first().value<ResultadoTarefa>().desfecho, DesfechoTarefa::Sucesso);
}

// A step the work runs under the cancel's lock is either whole before the
// cancel returns or never begun after it (a CRL written into a store).
TEST(Tarefa, ACancelWaitsForAStepUnderItsLockAndNoStepBeginsAfterIt) {
    std::atomic<bool> noPasso{false};
    std::atomic<bool> passoFeito{false};
    std::atomic<bool> cancelFeito{false};
    std::atomic<bool> passoDepois{false};
    Tarefa tarefa([&](ControleTarefa& c) {
        {
            // First step, under the cancel lock and only if not yet cancelled. The 100 ms sleep
            // holds the lock long enough for the test's cancel to arrive in the middle of the
            // step.
            std::lock_guard<std::mutex> g(c.travaCancelamento());
            if (!c.cancelado()) {
                noPasso = true;
                std::this_thread::sleep_for(100ms);
                passoFeito = true;
            }
        }
        while (!cancelFeito) std::this_thread::sleep_for(1ms);
        // Second step, under the same lock and after the cancel: cancelado() must already read
        // true, so passoDepois stays false.
        std::lock_guard<std::mutex> g(c.travaCancelamento());
        if (!c.cancelado()) passoDepois = true;
        return ResultadoTarefa{DesfechoTarefa::Sucesso, 1, {}};
    });
    QSignalSpy fim(&tarefa, &Tarefa::finished);
    tarefa.start();
    // Once noPasso is true the work holds the lock, so cancel() has to block until the 100 ms step
    // ends. passoFeito reading true right after cancel returns shows that it waited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return noPasso.load(); }, 5000));
    tarefa.cancel();
    EXPECT_TRUE(passoFeito) << "the cancel returned while the step was under way";
    cancelFeito = true;
    ASSERT_TRUE(fim.wait(5000));
    EXPECT_FALSE(passoDepois) << "a step began after the cancel";
}

TEST(Tarefa, DestroyedWhileRunningNeverReachesItsOwner) {
    std::promise<void> liberar;
    auto liberado = liberar.get_future().share();
    std::atomic<bool> viuCancelamento{false};
    int vezes = 0;
    {
        // The work stays blocked until after the Tarefa is destroyed, then reads the cancel flag
        // and reports progress through a control that outlives its task.
        Tarefa tarefa([liberado, &viuCancelamento](ControleTarefa& c) {
            liberado.wait();
            viuCancelamento = c.cancelado();
            c.progresso(1, 1);
            return ResultadoTarefa{DesfechoTarefa::Sucesso, 1, {}};
        });
        QObject::connect(&tarefa, &Tarefa::finished, [&vezes] { ++vezes; });
        tarefa.start();
    }
    liberar.set_value();
    // The work is released only after the destruction; the test then waits with
    // aguardarTarefasPendentes and qWait, so that a late finished would have been counted.
    aguardarTarefasPendentes();
    QTest::qWait(20);
    EXPECT_TRUE(viuCancelamento.load());
    EXPECT_EQ(vezes, 0);
}

}  // namespace
}  // namespace orv::ui
