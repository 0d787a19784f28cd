#pragma once
// Setting the machine's clock, behind an interface. The real setter
// (AjustadorRelogioSistema) lives in its own library, orv_desktop_clock_setter,
// which only the program links: test executables cannot reach it, so no test
// can ever move the clock of the machine it runs on (CI runs as root).

#include <chrono>

namespace orv::desktop {

class AjustadorRelogio {
public:
    virtual ~AjustadorRelogio() = default;
    // Sets the clock so that it now reads `agora`. False when the clock could
    // not be set (typically: the user lacks the right to change the time).
    virtual bool ajustar(std::chrono::system_clock::time_point agora) = 0;
};

}  // namespace orv::desktop
