#pragma once
// Plain types of the file-manager contract: message parameters and results,
// and the show state a started program is given.

#include <cstdint>

#include "platform/com/ComTypes.h"

namespace orv::shell {

using orv::com::DWORD;
using orv::com::INT;
using orv::com::LONG;
using orv::com::UINT;
using orv::com::WORD;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// How a started program's window first appears: normal (the only one the
// file-manager menu uses).
inline constexpr INT SW_SHOWNORMAL = 1;

}  // namespace orv::shell
