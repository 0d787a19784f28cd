#include "platform/os/LastError.h"

namespace orv::os {

namespace {
// One value per thread, as GetLastError/SetLastError keep it.
thread_local std::uint32_t tlsLastError = 0;
}  // namespace

std::uint32_t lastError() { return tlsLastError; }
void setLastError(std::uint32_t code) { tlsLastError = code; }

}  // namespace orv::os
