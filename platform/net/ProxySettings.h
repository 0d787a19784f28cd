#pragma once
// Which proxy HTTP requests go through, and the credentials for that proxy.
//
// Environment mode stands in for WinInet's "pre-configured" access type: the
// proxy comes from the conventional variables, read at each transfer:
// https_proxy (or HTTPS_PROXY) for https URLs, http_proxy for http URLs (only
// the lower-case name, as libcurl does, since HTTP_PROXY can be set by a CGI
// request header), and no_proxy (or NO_PROXY) for hosts reached directly.
// Manual mode is the proxy of the program's settings.
//
// Proxy credentials are given to the proxy only (Proxy-Authorization), never
// to the origin server, in either mode.

#include <cstdint>
#include <string>

namespace orv::net {

struct ProxySettings {
    enum class Mode { Environment, Direct, Manual };

    Mode mode = Mode::Environment;
    // Manual: "host", "host:port" or "http://host:port". The port, when the
    // server text names none, is `port`, else 8080.
    std::string server;
    std::uint16_t port = 0;
    // Manual: hosts reached without the proxy, comma-separated, as no_proxy.
    std::string bypass;
    // Credentials for the proxy, in either mode. Empty user: none are sent
    // (credentials inside an environment proxy URL still apply).
    std::string user;
    std::string password;

    static ProxySettings fromEnvironment() { return {}; }
    static ProxySettings direct() {
        ProxySettings p;
        p.mode = Mode::Direct;
        return p;
    }
    static ProxySettings manual(std::string server, std::uint16_t port, std::string user = {},
                                std::string password = {}) {
        ProxySettings p;
        p.mode = Mode::Manual;
        p.server = std::move(server);
        p.port = port;
        p.user = std::move(user);
        p.password = std::move(password);
        return p;
    }
};

// The proxy a transfer to a URL of `scheme` uses: `url` empty means direct,
// `noProxy` is the bypass list to apply. Reads the environment in
// Environment mode.
struct ResolvedProxy {
    std::string url;
    std::string noProxy;
};
ResolvedProxy resolveProxy(const ProxySettings& settings, bool secureScheme);

// Overwrites the whole buffer of a text that held a password (OPENSSL_cleanse,
// past the current length too: a shorter text assigned earlier leaves the
// longer one's tail behind), then empties it. The sessions and requests of
// this layer call it on their copies when a password is replaced and when
// they are destroyed.
void wipeSecret(std::string& text) noexcept;

}  // namespace orv::net
