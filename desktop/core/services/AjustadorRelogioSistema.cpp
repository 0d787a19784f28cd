/*
 * Converts the requested instant to a timespec and passes it to clock_settime on the real-time
 * clock, answering whether that call succeeded.
 */
#include "desktop/core/services/AjustadorRelogioSistema.h"

#include <ctime>

namespace orv::desktop {

bool AjustadorRelogioSistema::ajustar(std::chrono::system_clock::time_point agora) {
    using namespace std::chrono;
    const auto ns = duration_cast<nanoseconds>(agora.time_since_epoch()).count();
    // Instants at or before 1970 give false without touching the clock.
    if (ns <= 0) return false;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return ::clock_settime(CLOCK_REALTIME, &ts) == 0;
}

}  // namespace orv::desktop
