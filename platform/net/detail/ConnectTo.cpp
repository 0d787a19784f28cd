/*
 * Parses the test connect-to variable into redirection entries and finds the entry for a host and
 * port. Each call rereads the environment, splits it at commas and then at colons, and keeps only
 * entries with four fields, valid ports and a loopback target.
 */
#include "platform/net/detail/ConnectTo.h"

#include <charconv>
#include <cstdlib>
#include <strings.h>

namespace orv::net::detail {

namespace {
// Always yields at least one piece: "a,,b" gives "a", "", "b", and a trailing separator gives a
// final empty piece.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    for (;;) {
        auto p = s.find(sep);
        out.push_back(s.substr(0, p));
        if (p == std::string_view::npos) break;
        s.remove_prefix(p + 1);
    }
    return out;
}

// The whole text must be digits giving 1 to 65535: "080" gives 80, while "8x" or "0" gives
// nothing.
std::optional<std::uint16_t> parsePort(std::string_view s) {
    unsigned v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size() || v == 0 || v > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(v);
}

bool isLoopback(std::string_view host) {
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

bool sameHost(std::string_view a, std::string_view b) {
    // Compares without regard to case; checking the sizes first keeps strncasecmp from reading
    // past either view.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

std::vector<ConnectToEntry> connectToEntries() {
    std::vector<ConnectToEntry> out;
    const char* value = std::getenv(kConnectToVariable);
    if (!value || !*value) return out;
    for (std::string_view entry : split(value, ',')) {
        auto fields = split(entry, ':');
        if (fields.size() != 4 || fields[0].empty() || fields[2].empty()) continue;
        auto port = parsePort(fields[1]);
        auto targetPort = parsePort(fields[3]);
        if (!port || !targetPort || !isLoopback(fields[2])) continue;
        out.push_back({std::string(fields[0]), *port, std::string(fields[2]), *targetPort});
    }
    return out;
}

std::optional<ConnectToEntry> connectToFor(std::string_view host, std::uint16_t port) {
    // When several entries name the same host and port, the first one wins.
    for (auto& e : connectToEntries())
        if (e.port == port && sameHost(e.host, host)) return e;
    return std::nullopt;
}

}  // namespace orv::net::detail
