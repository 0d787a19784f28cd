#pragma once
// Test support: a small HTTP/1.1 server, plain or TLS, on 127.0.0.1 with an
// ephemeral port, answering from a thread per connection. Routes (matched on
// the path without the query) answer with canned responses or a handler;
// every parsed request is recorded for assertions. Each response closes its
// connection. Unknown paths answer 404.
//
//   LoopbackHttpServer server;                       // plain HTTP
//   server.serve("/crl", Response::ok(crlBytes));
//   server.serve("/slow", Response::silent());       // never answers
//   ... request "http://127.0.0.1:" + port + "/crl" ...
//   EXPECT_EQ(server.requests().at(0).method, "GET");
//
// For TLS give TlsOptions: the server's certificate chain and key (PEM
// files), and optionally a CA file whose certificates may sign client
// certificates, required or merely asked for.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/testing/LoopbackListener.h"

namespace orv::net::testing {

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent: origin form, absolute form or host:port
    std::string path;    // target without the query
    std::string query;   // without the "?"
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool tls = false;
    std::string clientCertificateSubject;  // one-line subject, empty without one

    // The last header of that name (case-insensitive).
    std::optional<std::string> header(const std::string& name) const;
};

struct Response {
    enum class Framing {
        ContentLength,   // Content-Length = body size
        Chunked,         // Transfer-Encoding: chunked, chunks of chunkSize bytes
        DeclaredLength,  // Content-Length = declaredLength, send the body, close
        CloseDelimited,  // no length: the body ends when the connection closes
        Silent,          // read the request and never answer (until the server stops)
        SilentBody,      // send the headers (with Content-Length), then nothing
        Close,           // close without answering
        Raw,             // send `body` as it is (status line and headers included), then close
        Drip,            // headers with Content-Length = declaredLength, then one byte of `body`
                         // (repeated) every dripInterval, until the length is reached or the server stops
        Steady,          // Content-Length = body size, then chunkSize bytes of `body` every dripInterval
    };

    int status = 200;
    std::string reason;  // empty: the usual phrase
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    Framing framing = Framing::ContentLength;
    std::size_t chunkSize = 0;      // 0: the whole body in one chunk
    std::uint64_t declaredLength = 0;
    std::chrono::milliseconds delay{0};  // wait before answering
    std::chrono::milliseconds dripInterval{0};  // Framing::Drip

    static Response ok(std::string body, std::string contentType = "application/octet-stream");
    static Response withStatus(int code, std::string body = {});
    static Response redirect(std::string location, int code = 302);
    static Response chunked(std::string body, std::size_t chunkSize);
    static Response truncated(std::string body, std::uint64_t declaredLength);
    static Response silent();
    // A body that never ends in time: `declaredLength` announced, one byte every `interval`.
    static Response drip(std::uint64_t declaredLength, std::chrono::milliseconds interval);
    // A body sent at a steady pace: `step` bytes every `interval`.
    static Response steady(std::string body, std::size_t step, std::chrono::milliseconds interval);
    // Bytes sent as they are, for heads cut short or otherwise broken.
    static Response raw(std::string bytes);
    Response& header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

struct TlsOptions {
    std::filesystem::path certificateChain;  // PEM: the server certificate, then intermediates
    std::filesystem::path privateKey;        // PEM
    std::filesystem::path clientCa;          // PEM; empty: no client certificate asked
    bool requireClientCertificate = false;   // refuse the handshake without one
    int maxVersion = 0;                      // e.g. TLS1_2_VERSION; 0: the library's highest
};

class LoopbackHttpServer {
public:
    using Handler = std::function<Response(const RecordedRequest&)>;

    explicit LoopbackHttpServer(std::optional<TlsOptions> tls = std::nullopt);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t port() const;
    bool tls() const;
    // "http://127.0.0.1:PORT/path" (https with TLS); `host` replaces the
    // address, for tests that redirect a name to this server.
    std::string url(const std::string& path = "/", const std::string& host = "127.0.0.1") const;

    void route(const std::string& path, Handler handler);
    void serve(const std::string& path, Response response);
    // Answers `ok` to requests carrying basic credentials user:password,
    // 401 with a basic challenge to any other.
    void serveWithBasicAuth(const std::string& path, const std::string& user, const std::string& password,
                            Response ok);

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // Waits until at least `n` requests were recorded.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // TLS connections whose handshake failed.
    int handshakeFailures() const;

    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "Basic " + base64(user ":" password), as a client sends it.
std::string basicAuthorization(const std::string& user, const std::string& password);

}  // namespace orv::net::testing
