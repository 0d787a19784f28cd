#pragma once
// Test support, internal to the loopback servers: a blocking byte stream over
// a socket, plain or TLS, with the HTTP message reading they share.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <openssl/ssl.h>

namespace orv::net::testing::detail {

class Stream {
public:
    explicit Stream(int fd, SSL* ssl = nullptr) : fd_(fd), ssl_(ssl) {}
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Some bytes; 0 at the end of the stream or on error.
    std::size_t readSome(char* buffer, std::size_t size);
    bool writeAll(std::string_view data);
    int fd() const { return fd_; }
    SSL* ssl() const { return ssl_; }

    // Reads up to the blank line after the headers (at most 64 KiB); what
    // was read past it stays buffered for readBody.
    std::optional<std::string> readHead();
    // The body framed by Content-Length or chunked transfer coding.
    std::optional<std::string> readBody(const std::vector<std::pair<std::string, std::string>>& headers);
    // Everything until the peer closes.
    std::string readToEnd();

private:
    std::optional<std::string> readLine();
    bool fill();

    int fd_;
    SSL* ssl_;
    std::string buffered_;
};

struct ParsedHead {
    std::string method, target, version;
    std::vector<std::pair<std::string, std::string>> headers;
};
std::optional<ParsedHead> parseRequestHead(const std::string& head);
std::optional<std::string> findHeader(const std::vector<std::pair<std::string, std::string>>& headers,
                                      std::string_view name);
std::string base64(std::string_view data);

}  // namespace orv::net::testing::detail
