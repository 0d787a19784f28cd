#pragma once
// A thread-local last-error value, as the Windows API keeps one per thread.

#include <cstdint>

namespace orv::os {

std::uint32_t lastError();
void setLastError(std::uint32_t code);

}  // namespace orv::os
