#include "platform/net/Connectivity.h"

#include <cstdlib>
#include <cstring>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "process/ProcessSettings.h"

// The override lives in the process library (process/ProcessSettings.h), so
// that the host's answer holds in every in-process server too.

namespace orv::net {

void Connectivity::setOverride(std::optional<bool> connected) {
    process::setConnectivityOverride(connected ? (*connected ? 1 : 0) : -1);
}

bool Connectivity::isConnected() {
    const int o = process::connectivityOverride();
    if (o >= 0) return o == 1;
    if (const char* env = std::getenv("ORVSIGNER_NET_CONNECTED")) {
        if (std::strcmp(env, "0") == 0) return false;
        if (std::strcmp(env, "1") == 0) return true;
    }
    return interfacesConnected();
}

bool Connectivity::interfacesConnected() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (ifaddrs* i = list; i && !connected; i = i->ifa_next) {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        if (i->ifa_addr->sa_family == AF_INET) {
            connected = true;
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            // Link-local addresses exist on every interface that is up.
            connected = !IN6_IS_ADDR_LINKLOCAL(&a->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&a->sin6_addr);
        }
    }
    freeifaddrs(list);
    return connected;
}

}  // namespace orv::net
