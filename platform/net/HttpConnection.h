#pragma once
// What WinInet keeps on a connection handle: the server, its port, whether
// the channel is TLS, and the user name and password for the server.

#include <cstdint>
#include <string>

#include "platform/net/Url.h"

namespace orv::net {

struct HttpConnection {
    std::string host;
    std::uint16_t port = 0;  // 0: 443 with TLS, else 80
    bool secure = false;
    // Sent to the server only when it asks (basic or digest), and only to
    // this host: a redirect elsewhere does not carry them.
    std::string user;
    std::string password;

    std::uint16_t effectivePort() const { return port ? port : (secure ? 443 : 80); }

    // The connection a URL names: its host, its own port (an explicit port is
    // honoured), TLS for https, and the URL's user and password if any.
    static HttpConnection fromUrl(const UrlParts& url) {
        HttpConnection c;
        c.host = url.host;
        c.secure = url.secure();
        c.port = url.port;
        c.user = url.user;
        c.password = url.password;
        return c;
    }
};

}  // namespace orv::net
