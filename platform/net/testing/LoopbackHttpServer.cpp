/*
 * Serves test HTTP answers from a loopback listener, in plain text or over TLS, each described by
 * a Response value. Each accepted connection runs serveConnection on its own thread. That call
 * does the optional TLS handshake, parses the request head, records the request, picks a handler
 * by path, then calls respond to write the answer in the chosen framing. Routes and recorded
 * requests share one mutex, and the `recorded` condition variable wakes waitForRequests. Impl owns
 * both the listener and the TLS context.
 */
#include "platform/net/testing/LoopbackHttpServer.h"

#include <atomic>
#include <condition_variable>
#include <stdexcept>
#include <thread>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/net/testing/LoopbackStream.h"

namespace orv::net::testing {

using detail::Stream;

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    return detail::findHeader(headers, name);
}

Response Response::ok(std::string body, std::string contentType) {
    Response r;
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", std::move(contentType));
    return r;
}

Response Response::withStatus(int code, std::string body) {
    Response r;
    r.status = code;
    r.body = std::move(body);
    return r;
}

Response Response::redirect(std::string location, int code) {
    Response r;
    r.status = code;
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

namespace {
// A 200 answer with `body` sent in the given framing.
Response framed(std::string body, Response::Framing framing) {
    Response r;
    r.body = std::move(body);
    r.framing = framing;
    return r;
}
}  // namespace

Response Response::chunked(std::string body, std::size_t chunkSize) {
    Response r = framed(std::move(body), Framing::Chunked);
    r.chunkSize = chunkSize;
    return r;
}

// Content-Length announces `declaredLength` but only `body` is sent before the connection closes;
// with declaredLength 100 and a 10-byte body, the client sees the body end 90 bytes early.
Response Response::truncated(std::string body, std::uint64_t declaredLength) {
    Response r = framed(std::move(body), Framing::DeclaredLength);
    r.declaredLength = declaredLength;
    return r;
}

Response Response::drip(std::uint64_t declaredLength, std::chrono::milliseconds interval) {
    Response r;
    r.framing = Framing::Drip;
    r.declaredLength = declaredLength;
    r.dripInterval = interval;
    r.body = '0';
    return r;
}

Response Response::steady(std::string body, std::size_t step, std::chrono::milliseconds interval) {
    Response r = ok(std::move(body));
    r.framing = Framing::Steady;
    // A step of 0 becomes 1, because respond advances its offset by chunkSize and a zero step
    // would never reach the end of the body.
    r.chunkSize = step ? step : 1;
    r.dripInterval = interval;
    return r;
}

Response Response::silent() {
    Response r;
    r.framing = Framing::Silent;
    return r;
}

Response Response::raw(std::string bytes) {
    Response r;
    r.body = std::move(bytes);
    r.framing = Framing::Raw;
    return r;
}

std::string basicAuthorization(const std::string& user, const std::string& password) {
    return "Basic " + detail::base64(user + ":" + password);
}

namespace {

const char* reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Lowercase hexadecimal for chunk-size lines; the do-while emits "0" for zero, and 26 gives "1a"
// (26 % 16 = 10 gives 'a', then 26 / 16 = 1).
std::string hex(std::size_t v) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    do {
        s.insert(s.begin(), digits[v % 16]);
        v /= 16;
    } while (v);
    return s;
}

}  // namespace

// State shared by the server object and its connection threads; `mutex` guards `routes` and
// `requests`, and `handshakeFailures` is atomic so it can be read without the lock.
struct LoopbackHttpServer::Impl {
    std::optional<TlsOptions> tlsOptions;
    SSL_CTX* ctx = nullptr;
    mutable std::mutex mutex;
    mutable std::condition_variable recorded;
    std::map<std::string, Handler> routes;
    std::vector<RecordedRequest> requests;
    std::atomic<int> handshakeFailures{0};
    std::unique_ptr<LoopbackListener> listener;

    ~Impl() {
        // Resetting the listener first joins every connection thread, since those threads create
        // SSL objects from `ctx`, before the context is freed.
        listener.reset();
        if (ctx) SSL_CTX_free(ctx);
    }

    void makeContext() {
        const TlsOptions& o = *tlsOptions;
        // Runs once, from the constructor and before the listener exists; any failure throws out
        // of the constructor, so no server starts with TLS half configured.
        ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx) throw std::runtime_error("SSL_CTX_new failed");
        if (SSL_CTX_use_certificate_chain_file(ctx, o.certificateChain.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, o.privateKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(ctx) != 1)
            throw std::runtime_error("test server: certificate or key unusable: " + o.certificateChain.string());
        if (o.maxVersion) SSL_CTX_set_max_proto_version(ctx, o.maxVersion);
        if (!o.clientCa.empty()) {
            if (SSL_CTX_load_verify_locations(ctx, o.clientCa.c_str(), nullptr) != 1)
                throw std::runtime_error("test server: client CA unusable");
            SSL_CTX_set_client_CA_list(ctx, SSL_load_client_CA_file(o.clientCa.c_str()));
            // With no verify callback, a presented certificate that does not chain to clientCa
            // fails the handshake; without FAIL_IF_NO_PEER_CERT, a client that sends none still
            // gets through.
            SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | (o.requireClientCertificate ? SSL_VERIFY_FAIL_IF_NO_PEER_CERT : 0),
                               nullptr);
        }
        ERR_clear_error();
    }

    // Returns a copy of the handler so it runs after the lock is released; a route replaced
    // meanwhile does not affect a request already dispatched.
    Handler find(const std::string& path) {
        std::lock_guard lock(mutex);
        auto it = routes.find(path);
        if (it != routes.end()) return it->second;
        return [](const RecordedRequest&) { return Response::withStatus(404, "not found"); };
    }

    void serveConnection(int fd) {
        SSL* ssl = nullptr;
        if (ctx) {
            ssl = SSL_new(ctx);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) != 1) {
                ++handshakeFailures;
                ERR_clear_error();
                SSL_free(ssl);
                return;
            }
        }
        Stream stream(fd, ssl);
        auto head = stream.readHead();
        if (!head) return;
        auto parsed = detail::parseRequestHead(*head);
        if (!parsed) {
            stream.writeAll("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        RecordedRequest req;
        req.method = parsed->method;
        req.target = parsed->target;
        req.version = parsed->version;
        req.headers = parsed->headers;
        req.tls = ssl != nullptr;
        // Splits at the first '?': "/crl?x=1" gives path "/crl" and query "x=1"; without a '?',
        // substr(0, npos) keeps the whole target as the path.
        auto q = req.target.find('?');
        req.path = req.target.substr(0, q);
        if (q != std::string::npos) req.query = req.target.substr(q + 1);
        if (ssl) {
            // The get1 call returns an owned reference, released by X509_free below; the subject
            // stays empty when the client sent no certificate.
            if (X509* peer = SSL_get1_peer_certificate(ssl)) {
                char* line = X509_NAME_oneline(X509_get_subject_name(peer), nullptr, 0);
                if (line) req.clientCertificateSubject = line;
                OPENSSL_free(line);
                X509_free(peer);
            }
        }
        // Answered before the body is read, since a client waiting for 100 Continue may hold the
        // body back.
        if (auto expect = req.header("Expect"); expect && *expect == "100-continue")
            stream.writeAll("HTTP/1.1 100 Continue\r\n\r\n");
        auto body = stream.readBody(req.headers);
        if (!body) return;
        req.body = std::move(*body);
        {
            std::lock_guard lock(mutex);
            // Recorded before the handler runs, so waitForRequests also sees requests whose answer
            // is delayed or never sent.
            requests.push_back(req);
        }
        recorded.notify_all();

        Response r = find(req.path)(req);
        // waitForStop returns true only when the server is stopping, and then the answer is
        // abandoned; otherwise the full delay passes first.
        if (r.delay.count() > 0 && listener->waitForStop(r.delay)) return;
        respond(stream, r);
    }

    void respond(Stream& stream, const Response& r) {
        using F = Response::Framing;
        if (r.framing == F::Close) return;
        if (r.framing == F::Raw) {
            stream.writeAll(r.body);
            return;
        }
        if (r.framing == F::Silent) {
            // Holds the connection open without answering until stop() wakes this wait, or the
            // default limit of waitForStop passes.
            listener->waitForStop();
            return;
        }
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " +
                           (r.reason.empty() ? std::string(reasonPhrase(r.status)) : r.reason) + "\r\n";
        for (const auto& [name, value] : r.headers) head += name + ": " + value + "\r\n";
        // CloseDelimited and Raw take the default branch, so CloseDelimited sends no length and
        // its body ends when the connection closes.
        switch (r.framing) {
        case F::ContentLength:
        case F::Steady:
        case F::SilentBody: head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n"; break;
        case F::Drip:
        case F::DeclaredLength: head += "Content-Length: " + std::to_string(r.declaredLength) + "\r\n"; break;
        case F::Chunked: head += "Transfer-Encoding: chunked\r\n"; break;
        default: break;
        }
        head += "Connection: close\r\n\r\n";
        if (!stream.writeAll(head)) return;
        if (r.framing == F::SilentBody) {
            listener->waitForStop();
            return;
        }
        if (r.framing == F::Drip) {
            // Only the first body byte is repeated; an empty body falls back to '0'.
            const std::string byte = r.body.empty() ? std::string(1, '0') : r.body.substr(0, 1);
            // Each byte waits dripInterval first: declaredLength 3 at 100 ms takes about 300 ms,
            // and stop() ends it between bytes.
            for (std::uint64_t sent = 0; sent < r.declaredLength; ++sent) {
                if (listener->waitForStop(r.dripInterval) || !stream.writeAll(byte)) return;
            }
            return;
        }
        if (r.framing == F::Steady) {
            // For a 10-byte body with chunkSize 4, the pieces are 4, 4 and 2 bytes, with a wait
            // before the second and third only.
            for (std::size_t at = 0; at < r.body.size(); at += r.chunkSize) {
                if (at > 0 && listener->waitForStop(r.dripInterval)) return;
                if (!stream.writeAll(std::string_view(r.body).substr(at, r.chunkSize))) return;
            }
            return;
        }
        if (r.framing == F::Chunked) {
            // A chunkSize of 0 sends the body as one chunk; taking the max with 1 keeps the step
            // non-zero, and an empty body skips the loop and sends only the last chunk.
            std::size_t step = r.chunkSize ? r.chunkSize : std::max<std::size_t>(r.body.size(), 1);
            for (std::size_t at = 0; at < r.body.size(); at += step) {
                std::string_view piece = std::string_view(r.body).substr(at, step);
                if (!stream.writeAll(hex(piece.size()) + "\r\n") || !stream.writeAll(piece) ||
                    !stream.writeAll("\r\n"))
                    return;
            }
            stream.writeAll("0\r\n\r\n");
            return;
        }
        // ContentLength, DeclaredLength and CloseDelimited send the body as it is; the connection
        // closes afterward, which is what ends a close-delimited body.
        stream.writeAll(r.body);
    }
};

// makeContext runs before the listener starts accepting; the lambda's raw Impl pointer stays valid
// because Impl owns the listener and tears it down first.
LoopbackHttpServer::LoopbackHttpServer(std::optional<TlsOptions> tls) : impl_(std::make_unique<Impl>()) {
    impl_->tlsOptions = std::move(tls);
    if (impl_->tlsOptions) impl_->makeContext();
    Impl* impl = impl_.get();
    impl_->listener = std::make_unique<LoopbackListener>([impl](int fd) { impl->serveConnection(fd); });
}

LoopbackHttpServer::~LoopbackHttpServer() { stop(); }

std::uint16_t LoopbackHttpServer::port() const { return impl_->listener->port(); }
bool LoopbackHttpServer::tls() const { return impl_->ctx != nullptr; }

std::string LoopbackHttpServer::url(const std::string& path, const std::string& host) const {
    return std::string(tls() ? "https" : "http") + "://" + host + ":" + std::to_string(port()) + path;
}

void LoopbackHttpServer::route(const std::string& path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[path] = std::move(handler);
}

void LoopbackHttpServer::serve(const std::string& path, Response response) {
    route(path, [response](const RecordedRequest&) { return response; });
}

void LoopbackHttpServer::serveWithBasicAuth(const std::string& path, const std::string& user,
                                            const std::string& password, Response ok) {
    std::string expected = basicAuthorization(user, password);
    route(path, [ok, expected](const RecordedRequest& req) {
        // A missing header gives nullopt, which never equals `expected`, so the request gets the
        // 401.
        if (req.header("Authorization") == expected) return ok;
        return Response::withStatus(401, "authentication required")
            .header("WWW-Authenticate", "Basic realm=\"orv-test\"");
    });
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::size_t LoopbackHttpServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

bool LoopbackHttpServer::waitForRequests(std::size_t n, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    // The predicate is checked before waiting, so requests already recorded return true at once;
    // false means the limit passed with fewer than n recorded.
    return impl_->recorded.wait_for(lock, limit, [&] { return impl_->requests.size() >= n; });
}

int LoopbackHttpServer::handshakeFailures() const { return impl_->handshakeFailures; }

void LoopbackHttpServer::stop() {
    if (impl_->listener) impl_->listener->stop();
}

}  // namespace orv::net::testing
