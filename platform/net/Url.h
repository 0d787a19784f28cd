#pragma once
// Splitting a URL into the parts WinInet's InternetCrackUrl gives: scheme,
// host, port, user, password, path and the extra information (query).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::net {

struct UrlParts {
    std::string scheme;         // lower case: "http", "https", ...
    std::string host;           // an IPv6 literal keeps its brackets
    std::uint16_t port = 0;     // the URL's port, else the scheme's default (0 when it has none)
    bool explicitPort = false;  // the URL named the port
    std::string user;           // decoded user and password of the URL, if any
    std::string password;
    std::string path;           // "/" when the URL has none
    std::string extra;          // "?query" or empty

    bool secure() const { return scheme == "https"; }
    // What a request names: the path followed by the query.
    std::string objectName() const { return path + extra; }
};

// nullopt when the text is not an absolute URL with a scheme and a host, or
// holds control characters.
std::optional<UrlParts> crackUrl(std::string_view url);

}  // namespace orv::net
