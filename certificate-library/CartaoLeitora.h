#pragma once
// The smart-card presence test, over PC/SC (pcsc-lite).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace orv::certlib {

// 1 when a smart card answers in some reader (an exclusive connection with
// protocol T=0 or T=1 succeeds), else 0: no PC/SC service, no reader, no
// card, a card held by another program, or no answer within the time-out.
// The PC/SC calls run on the process's probe worker (SondaLeitoras); when
// they do not finish within the time-out the answer is 0, and the next call
// waits for that same probe rather than starting another.
int existeCartaoLeitora();
int existeCartaoLeitora(std::chrono::milliseconds tempoLimite);

// The owner of the probe worker: at most one thread, started by the first
// call that finds none under way and joined by the next one or by the
// destructor (which cancels a worker still blocked in `consulta`, so that a
// PC/SC service that never answers cannot hold the process at exit).
// `consulta` must answer 0 or 1 and may block; an exception counts as 0.
class SondaLeitoras {
public:
    explicit SondaLeitoras(std::function<int()> consulta);
    ~SondaLeitoras();
    SondaLeitoras(const SondaLeitoras&) = delete;
    SondaLeitoras& operator=(const SondaLeitoras&) = delete;

    // The answer of the probe under way (or of a new one) when it comes within
    // `tempoLimite`, else 0.
    int consultar(std::chrono::milliseconds tempoLimite);

private:
    std::function<int()> consulta_;
    std::mutex mutex_;
    std::condition_variable pronta_;
    std::thread trabalhador_;
    bool emCurso_ = false;
    // Set by the owner before it cancels a stuck worker, so the worker's
    // catch-all lets the cancellation's unwinding go on.
    std::atomic<bool> cancelado_{false};
    std::uint64_t rodadas_ = 0;  // probes finished
    int resultado_ = 0;          // answer of the last one
};

}  // namespace orv::certlib
