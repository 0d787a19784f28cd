#pragma once
// The real clock setter: clock_settime(CLOCK_REALTIME). Needs CAP_SYS_TIME;
// without it the call fails with EPERM and ajustar answers false.
//
// Only the program links orv_desktop_clock_setter. Test code is compiled with
// ORV_TEST_BUILD and cannot include this header.

#ifdef ORV_TEST_BUILD
#error "tests must never set the machine's clock: use a fake AjustadorRelogio"
#endif

#include "desktop/core/services/AjustadorRelogio.h"

namespace orv::desktop {

class AjustadorRelogioSistema final : public AjustadorRelogio {
public:
    bool ajustar(std::chrono::system_clock::time_point agora) override;
};

}  // namespace orv::desktop
