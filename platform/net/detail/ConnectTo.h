#pragma once
// TEST-ONLY redirection of connections, read from the environment variable
// ORVSIGNER_NET_CONNECT_TO: comma-separated entries "host:port:target:port".
// A connection to host:port is then made to target:port instead, while the
// request still names the original host (Host header, TLS server name and
// certificate check). This lets tests point URLs with fixed ports 80 and 443,
// and names such as lcr.teste.orv.example, at a loopback test server.
//
// Only loopback targets (127.0.0.1, localhost, ::1) are accepted; other
// entries and malformed ones are ignored. Nothing in the product sets the
// variable.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::net::detail {

inline constexpr const char* kConnectToVariable = "ORVSIGNER_NET_CONNECT_TO";

struct ConnectToEntry {
    std::string host;
    std::uint16_t port = 0;
    std::string target;
    std::uint16_t targetPort = 0;
};

// The valid entries of the variable (read on every call).
std::vector<ConnectToEntry> connectToEntries();

// Where a connection to host:port goes, when an entry redirects it.
std::optional<ConnectToEntry> connectToFor(std::string_view host, std::uint16_t port);

}  // namespace orv::net::detail
