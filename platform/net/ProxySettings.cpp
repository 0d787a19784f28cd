/*
 * Turns proxy settings into one transfer's proxy URL and bypass list, and wipes strings that held
 * passwords. Direct mode yields empty strings. Environment mode rereads the variables on every
 * call. Manual mode copies the server text, adds a port when none is named, and takes the
 * configured bypass list.
 */
#include "platform/net/ProxySettings.h"

#include <cstdlib>

#include <openssl/crypto.h>

namespace orv::net {

namespace {
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
std::string firstOf(const char* a, const char* b) {
    std::string v = env(a);
    // The second name is read only when the first is unset or empty.
    return v.empty() && b ? env(b) : v;
}
}  // namespace

ResolvedProxy resolveProxy(const ProxySettings& s, bool secureScheme) {
    ResolvedProxy r;
    switch (s.mode) {
    case ProxySettings::Mode::Direct:
        break;
    case ProxySettings::Mode::Environment:
        r.url = secureScheme ? firstOf("https_proxy", "HTTPS_PROXY") : env("http_proxy");
        r.noProxy = firstOf("no_proxy", "NO_PROXY");
        break;
    case ProxySettings::Mode::Manual: {
        if (s.server.empty()) break;
        r.url = s.server;
        // Add the port when the text names none (a colon after the host part).
        std::string hostPart = r.url;
        if (auto p = hostPart.find("://"); p != std::string::npos) hostPart = hostPart.substr(p + 3);
        if (auto slash = hostPart.find('/'); slash != std::string::npos) hostPart.resize(slash);
        // A trailing ']' marks a bare IPv6 literal whose colons are not a port: "[::1]" gets a
        // port added, while "[::1]:3128" keeps its own.
        bool hasPort = hostPart.rfind(':') != std::string::npos && hostPart.back() != ']';
        if (!hasPort) {
            if (!r.url.empty() && r.url.back() == '/') r.url.pop_back();
            r.url += ':' + std::to_string(s.port ? s.port : 8080);
        }
        r.noProxy = s.bypass;
        break;
    }
    }
    return r;
}

void wipeSecret(std::string& text) noexcept {
    // Growing to the capacity never reallocates, so the bytes cleansed are
    // the buffer's own.
    text.resize(text.capacity());
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

}  // namespace orv::net
