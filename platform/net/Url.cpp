/*
 * Splits an absolute URL into UrlParts with libcurl's URL parser. The text is checked for control
 * characters and handed to a CURLU handle. Each part is then read back, with the port, user,
 * password, path and query normalized as UrlParts expects.
 */
#include "platform/net/Url.h"

#include <charconv>
#include <memory>

#include <curl/curl.h>

namespace orv::net {

namespace {
struct UrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Copies one part out of the handle and frees libcurl's buffer; a part that is missing or fails to
// read gives nullopt.
std::optional<std::string> part(CURLU* u, CURLUPart what, unsigned flags) {
    char* out = nullptr;
    if (curl_url_get(u, what, &out, flags) != CURLUE_OK || !out) return std::nullopt;
    std::string s(out);
    curl_free(out);
    return s;
}
}  // namespace

std::optional<UrlParts> crackUrl(std::string_view url) {
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return std::nullopt;
    std::unique_ptr<CURLU, UrlFree> u(curl_url());
    if (!u) return std::nullopt;
    std::string text(url);
    // CURLU_NON_SUPPORT_SCHEME lets schemes that libcurl was not built for still parse.
    if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    UrlParts p;
    auto scheme = part(u.get(), CURLUPART_SCHEME, 0);
    auto host = part(u.get(), CURLUPART_HOST, 0);
    if (!scheme || !host || host->empty()) return std::nullopt;
    p.scheme = *scheme;
    p.host = *host;
    if (auto port = part(u.get(), CURLUPART_PORT, 0)) {
        unsigned v = 0;
        auto [ptr, ec] = std::from_chars(port->data(), port->data() + port->size(), v);
        if (ec != std::errc() || ptr != port->data() + port->size() || v == 0 || v > 65535) return std::nullopt;
        p.port = static_cast<std::uint16_t>(v);
        p.explicitPort = true;
    } else if (auto def = part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)) {
        p.port = static_cast<std::uint16_t>(std::stoi(*def));
    }
    if (auto user = part(u.get(), CURLUPART_USER, CURLU_URLDECODE)) p.user = *user;
    if (auto pass = part(u.get(), CURLUPART_PASSWORD, CURLU_URLDECODE)) p.password = *pass;
    auto path = part(u.get(), CURLUPART_PATH, 0);
    p.path = (path && !path->empty()) ? std::move(*path) : std::string(1, '/');
    if (auto query = part(u.get(), CURLUPART_QUERY, 0)) p.extra = "?" + *query;
    return p;
}

}  // namespace orv::net
