#pragma once
// The stand-in for WinInet's InternetGetConnectedState: whether the machine
// has a network connection, judged from its interfaces (getifaddrs): true
// when an interface other than loopback is up and holds an IPv4 address or an
// IPv6 address other than a link-local one. It says nothing about whether a
// given server can be reached.
//
// Tests override the answer with setOverride, or with the environment
// variable ORVSIGNER_NET_CONNECTED=0 or 1 (the setter wins). The override is
// kept once per process (liborvnetprocess.so), in-process servers included.

#include <optional>

namespace orv::net {

class Connectivity {
public:
    static bool isConnected();
    static void setOverride(std::optional<bool> connected);
    // The interfaces' answer, without overrides.
    static bool interfacesConnected();
};

}  // namespace orv::net
