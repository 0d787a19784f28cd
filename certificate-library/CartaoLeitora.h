#pragma once
// The smart-card presence test, over PC/SC (pcsc-lite).

#include <chrono>

namespace orv::certlib {

// 1 when a smart card answers in some reader (an exclusive connection with
// protocol T=0 or T=1 succeeds), else 0: no PC/SC service, no reader, no
// card, a card held by another program, or no answer within the time-out.
// The PC/SC calls run on a worker thread; when they do not finish within
// the time-out the answer is 0 and the worker is left to end on its own.
int existeCartaoLeitora();
int existeCartaoLeitora(std::chrono::milliseconds tempoLimite);

}  // namespace orv::certlib
