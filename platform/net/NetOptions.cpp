#include "platform/net/NetOptions.h"

#include <algorithm>

#include "process/ProcessSettings.h"

// The values live in the process library (process/ProcessSettings.h), so
// that a time-out the host sets holds in every in-process server too.

namespace orv::net {

namespace {
long long clampMs(std::chrono::milliseconds t) { return std::max<long long>(1, t.count()); }
}  // namespace

void NetOptions::setConnectTimeout(std::chrono::milliseconds t) { process::setConnectTimeoutMs(clampMs(t)); }
std::chrono::milliseconds NetOptions::connectTimeout() { return std::chrono::milliseconds(process::connectTimeoutMs()); }
void NetOptions::setReceiveTimeout(std::chrono::milliseconds t) { process::setReceiveTimeoutMs(clampMs(t)); }
std::chrono::milliseconds NetOptions::receiveTimeout() { return std::chrono::milliseconds(process::receiveTimeoutMs()); }

}  // namespace orv::net
