/*
 * Implements the blocking Stream and the HTTP head and body parsing the loopback servers share.
 * Each read is served from buffered_ first, then from SSL_read when an SSL handle is attached,
 * else from recv. readHead, readLine and readBody top up buffered_ with fill() and consume from
 * its front, so bytes read past one message stay for the next call or for readSome.
 * parseRequestHead splits a head returned by readHead into request line and headers, which
 * findHeader then searches by name.
 */
#include "platform/net/testing/LoopbackStream.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>

#include <openssl/evp.h>
#include <sys/socket.h>

namespace orv::net::testing::detail {

namespace {
// Checked only after a search for the terminator fails, so buffered_ may exceed 64 KiB by at most
// one fill (16 KiB) before readHead or readLine gives up.
constexpr std::size_t kMaxHead = 64 * 1024;
// Bounds the bodies readBody returns; readToEnd stops filling once buffered_ reaches it, though
// the last fill may overshoot it.
constexpr std::size_t kMaxBody = 16 * 1024 * 1024;

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Also strips a trailing CR, so a header value taken from a line ending in CR keeps no stray CR.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
}  // namespace

// Only the SSL object is shut down and freed here; the socket descriptor fd_ is not closed.
Stream::~Stream() {
    if (ssl_) {
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
    }
}

// Buffered bytes come first, so data that readHead or readBody pulled in past a message reaches
// the caller before any new socket read. SSL reads are capped at 1 MiB because SSL_read takes an
// int; EINTR is retried only on plain sockets.
std::size_t Stream::readSome(char* buffer, std::size_t size) {
    if (!buffered_.empty()) {
        std::size_t n = std::min(size, buffered_.size());
        std::copy_n(buffered_.data(), n, buffer);
        buffered_.erase(0, n);
        return n;
    }
    for (;;) {
        if (ssl_) {
            int n = SSL_read(ssl_, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

bool Stream::writeAll(std::string_view data) {
    while (!data.empty()) {
        if (ssl_) {
            int n = SSL_write(ssl_, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        } else {
            // MSG_NOSIGNAL turns a write to a closed peer into a failed send instead of SIGPIPE.
            ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    return true;
}

// One read of up to 16 KiB appended to buffered_; false on end of stream or error, which every
// caller treats as a failed message.
bool Stream::fill() {
    char buf[16384];
    std::size_t n = 0;
    if (ssl_) {
        int r = SSL_read(ssl_, buf, sizeof buf);
        n = r > 0 ? static_cast<std::size_t>(r) : 0;
    } else {
        ssize_t r;
        do r = ::recv(fd_, buf, sizeof buf, 0);
        while (r < 0 && errno == EINTR);
        n = r > 0 ? static_cast<std::size_t>(r) : 0;
    }
    if (n == 0) return false;
    buffered_.append(buf, n);
    return true;
}

// The head keeps its closing CRLFCRLF: with "GET / HTTP/1.1\r\n\r\nabc" buffered, it returns 18
// bytes and leaves "abc" buffered.
std::optional<std::string> Stream::readHead() {
    for (;;) {
        auto end = buffered_.find("\r\n\r\n");
        if (end != std::string::npos) {
            std::string head = buffered_.substr(0, end + 4);
            buffered_.erase(0, end + 4);
            return head;
        }
        if (buffered_.size() > kMaxHead || !fill()) return std::nullopt;
    }
}

std::optional<std::string> Stream::readLine() {
    for (;;) {
        auto end = buffered_.find("\r\n");
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 2);
            return line;
        }
        if (buffered_.size() > kMaxHead || !fill()) return std::nullopt;
    }
}

std::optional<std::string> Stream::readBody(const std::vector<std::pair<std::string, std::string>>& headers) {
    auto te = findHeader(headers, "Transfer-Encoding");
    if (te && equalsNoCase(trim(*te), "chunked")) {
        std::string body;
        for (;;) {
            auto line = readLine();
            if (!line) return std::nullopt;
            std::size_t size = 0;
            // Parsed as hex from the line start; from_chars stops at the first non-hex character,
            // so "1a;ext" yields 26 and chunk extensions are ignored.
            auto [p, ec] = std::from_chars(line->data(), line->data() + line->size(), size, 16);
            // Checks the running total, so many small chunks cannot exceed kMaxBody either.
            if (ec != std::errc() || body.size() + size > kMaxBody) return std::nullopt;
            if (size == 0) {
                // Trailers up to the blank line.
                for (;;) {
                    auto t = readLine();
                    if (!t) return std::nullopt;
                    if (t->empty()) return body;
                }
            }
            // Waits for the chunk data plus its CRLF; those two bytes are dropped without being
            // checked.
            while (buffered_.size() < size + 2)
                if (!fill()) return std::nullopt;
            body.append(buffered_, 0, size);
            buffered_.erase(0, size + 2);
        }
    }
    // With no chunked coding and no Content-Length, length stays 0 and the body is empty.
    std::size_t length = 0;
    if (auto cl = findHeader(headers, "Content-Length")) {
        auto v = trim(*cl);
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), length);
        if (ec != std::errc() || length > kMaxBody) return std::nullopt;
    }
    while (buffered_.size() < length)
        if (!fill()) return std::nullopt;
    std::string body = buffered_.substr(0, length);
    buffered_.erase(0, length);
    return body;
}

std::string Stream::readToEnd() {
    while (buffered_.size() < kMaxBody && fill()) {
    }
    std::string all;
    all.swap(buffered_);
    return all;
}

std::optional<ParsedHead> parseRequestHead(const std::string& head) {
    ParsedHead out;
    std::string_view rest(head);
    auto lineEnd = rest.find("\r\n");
    std::string_view requestLine = rest.substr(0, lineEnd);
    rest.remove_prefix(lineEnd + 2);
    // The request line is split at its first and last space; a single space (sp2 == sp1) fails the
    // parse.
    auto sp1 = requestLine.find(' ');
    auto sp2 = requestLine.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1) return std::nullopt;
    out.method = std::string(requestLine.substr(0, sp1));
    out.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
    out.version = std::string(requestLine.substr(sp2 + 1));
    while (!rest.empty()) {
        lineEnd = rest.find("\r\n");
        std::string_view line = rest.substr(0, lineEnd);
        rest.remove_prefix(lineEnd == std::string_view::npos ? rest.size() : lineEnd + 2);
        if (line.empty()) break;
        auto colon = line.find(':');
        // A header line without a colon rejects the whole head.
        if (colon == std::string_view::npos) return std::nullopt;
        out.headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    }
    return out;
}

std::optional<std::string> findHeader(const std::vector<std::pair<std::string, std::string>>& headers,
                                      std::string_view name) {
    // Searching from the back makes the last of several same-named headers win.
    for (auto it = headers.rbegin(); it != headers.rend(); ++it)
        if (equalsNoCase(it->first, name)) return it->second;
    return std::nullopt;
}

std::string base64(std::string_view data) {
    // Four output characters per three input bytes, rounded up, plus one byte for the NUL that
    // EVP_EncodeBlock writes; the resize then drops it.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace orv::net::testing::detail
