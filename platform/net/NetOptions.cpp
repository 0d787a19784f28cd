#include "platform/net/NetOptions.h"

#include <algorithm>
#include <atomic>

namespace orv::net {

namespace {
std::atomic<long long> gConnectMs{60000};
std::atomic<long long> gReceiveMs{60000};

long long clampMs(std::chrono::milliseconds t) { return std::max<long long>(1, t.count()); }
}  // namespace

void NetOptions::setConnectTimeout(std::chrono::milliseconds t) { gConnectMs = clampMs(t); }
std::chrono::milliseconds NetOptions::connectTimeout() { return std::chrono::milliseconds(gConnectMs.load()); }
void NetOptions::setReceiveTimeout(std::chrono::milliseconds t) { gReceiveMs = clampMs(t); }
std::chrono::milliseconds NetOptions::receiveTimeout() { return std::chrono::milliseconds(gReceiveMs.load()); }

}  // namespace orv::net
