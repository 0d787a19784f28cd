#include "platform/net/HttpRequest.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <mutex>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "platform/net/Cancellation.h"
#include "platform/net/ErrorTable.h"
#include "platform/net/detail/ConnectTo.h"
#include "platform/os/LastError.h"

namespace orv::net {

namespace {

using Clock = std::chrono::steady_clock;

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// RFC 9110 token characters (method and header names).
bool isTokenChar(unsigned char c) {
    if (std::isalnum(c)) return true;
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

bool isToken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return isTokenChar(c); });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Replaces a held password with `incoming`: the old text is wiped first (the
// assignment may reuse or free its buffer), and so is the caller's copy
// handed over by value.
void replaceSecret(std::string& held, std::string& incoming) {
    wipeSecret(held);
    held = incoming;
    wipeSecret(incoming);
}

struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

void slistAppend(Slist& list, const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (next) {
        list.release();
        list.reset(next);
    }
}

// Index under which each SSL_CTX made for our transfers points back at the
// request, so the TLS message callback can record what the server did.
int sslCtxIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

}  // namespace

struct HttpRequest::Private {
    HttpSession session;
    HttpConnection connection;

    bool open = false;
    std::string method;
    std::string objectName;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // name, value
    std::string user, password;
    std::string proxyUser, proxyPassword;
    ClientCredential credential;
    bool followRedirects = true;

    // The response.
    bool haveResponse = false;
    bool headersComplete = false;
    int status = 0;
    std::vector<std::pair<std::string, std::string>> responseHeaders;
    std::string responseBody;
    std::size_t readPos = 0;
    NetError bodyError = 0;
    bool complete = false;
    std::string failure;

    // Transfer state.
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    std::string sendBody;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Clock::time_point lastActivity;
    curl_off_t lastUploaded = 0;
    std::uint64_t bytesMoved = 0;  // header, body and upload bytes of this transfer
    bool sizeExceeded = false;
    bool callbackFailed = false;
    bool certificateRequested = false;
    bool cancelled = false;  // the thread's cancellation scope said stop

    // The passwords held here (the connection's, the request's own copies)
    // are wiped when replaced and when the request is destroyed; the
    // session wipes its proxy password itself.
    Private(HttpSession s, HttpConnection c) : session(std::move(s)), connection(std::move(c)) {
        wipeSecret(c.password);
        resetCredentials();
    }

    ~Private() {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        wipeSecret(password);
        wipeSecret(proxyPassword);
        wipeSecret(connection.password);
    }

    // The credentials of the connection and of the session's proxy.
    void resetCredentials() {
        user = connection.user;
        wipeSecret(password);
        password = connection.password;
        proxyUser = session.proxy().user;
        wipeSecret(proxyPassword);
        proxyPassword = session.proxy().password;
    }

    NetError fail(NetError e) {
        orv::os::setLastError(e);
        return e;
    }
    NetError fail(Condition c) { return fail(mapCondition(c)); }

    NetError startTransfer(std::string_view body);
    NetError transferError(CURLcode result, bool receiveTimedOut, bool& redirectRefused);

    std::optional<std::string> findHeader(std::string_view name) const {
        for (auto it = responseHeaders.rbegin(); it != responseHeaders.rend(); ++it)
            if (equalsNoCase(it->first, name)) return it->second;
        return std::nullopt;
    }

    void clearResponse() {
        haveResponse = false;
        headersComplete = false;
        status = 0;
        responseHeaders.clear();
        responseBody.clear();
        readPos = 0;
        bodyError = 0;
        complete = false;
        failure.clear();
    }

    // --- libcurl callbacks -------------------------------------------------

    // Every callback is noexcept with a catch-all: an exception must never
    // unwind through libcurl's C frames. Returning a count other than the
    // one given (or non-zero from the progress callback) aborts the
    // transfer, which then fails as a write error.
    static size_t onHeader(char* data, size_t size, size_t count, void* user) noexcept {
        try {
            return onHeaderUnsafe(data, size, count, user);
        } catch (...) {
            static_cast<Private*>(user)->callbackFailed = true;
            return 0;
        }
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user) noexcept {
        try {
            return onBodyUnsafe(data, size, count, user);
        } catch (...) {
            static_cast<Private*>(user)->callbackFailed = true;
            return 0;
        }
    }

    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) noexcept {
        auto* d = static_cast<Private*>(user);
        // The caller no longer wants the answer: libcurl ends the transfer
        // with CURLE_ABORTED_BY_CALLBACK wherever it stands.
        if (CancelScope::cancelRequested()) {
            d->cancelled = true;
            return 1;
        }
        if (uploaded != d->lastUploaded) {
            if (uploaded > d->lastUploaded) d->bytesMoved += static_cast<std::uint64_t>(uploaded - d->lastUploaded);
            d->lastUploaded = uploaded;
            d->lastActivity = Clock::now();
        }
        return 0;
    }

    static size_t onHeaderUnsafe(char* data, size_t size, size_t count, void* user) {
        auto* d = static_cast<Private*>(user);
        std::string_view line(data, size * count);
        d->lastActivity = Clock::now();
        d->bytesMoved += line.size();
        if (line.substr(0, 5) == "HTTP/") {
            // A new response (after 100 Continue, an authentication round or
            // a redirect, or a proxy's tunnel answer): only the last counts.
            d->haveResponse = true;
            d->headersComplete = false;
            d->responseHeaders.clear();
            d->responseBody.clear();
            d->status = 0;
            auto sp = line.find(' ');
            if (sp != std::string_view::npos) {
                auto code = line.substr(sp + 1, 3);
                int v = 0;
                std::from_chars(code.data(), code.data() + code.size(), v);
                d->status = v;
            }
        } else if (trim(line).empty()) {
            d->headersComplete = true;
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            d->responseHeaders.emplace_back(std::string(trim(line.substr(0, colon))),
                                            std::string(trim(line.substr(colon + 1))));
        }
        return size * count;
    }

    static size_t onBodyUnsafe(char* data, size_t size, size_t count, void* user) {
        auto* d = static_cast<Private*>(user);
        size_t n = size * count;
        d->lastActivity = Clock::now();
        d->bytesMoved += n;
        if (d->responseBody.size() + n > d->session.maxResponseBytes()) {
            d->sizeExceeded = true;
            return 0;  // libcurl ends the transfer with a write error
        }
        d->responseBody.append(data, n);
        return n;
    }

    // Watches the handshake: a CertificateRequest from the server tells a
    // missing or refused client certificate apart from other TLS failures.
    static void onTlsMessage(int writeP, int, int contentType, const void* buf, size_t len, SSL* ssl, void*) noexcept {
        if (writeP || contentType != SSL3_RT_HANDSHAKE || len < 1) return;
        if (static_cast<const unsigned char*>(buf)[0] != SSL3_MT_CERTIFICATE_REQUEST) return;
        auto* d = static_cast<Private*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), sslCtxIndex()));
        if (d) d->certificateRequested = true;
    }

    static CURLcode onSslContext(CURL* curl, void* sslCtx, void* user) noexcept {
        try {
            return onSslContextUnsafe(curl, sslCtx, user);
        } catch (...) {
            return CURLE_SSL_CERTPROBLEM;
        }
    }

    static CURLcode onSslContextUnsafe(CURL*, void* sslCtx, void* user) {
        auto* d = static_cast<Private*>(user);
        auto* ctx = static_cast<SSL_CTX*>(sslCtx);
        SSL_CTX_set_ex_data(ctx, sslCtxIndex(), d);
        SSL_CTX_set_msg_callback(ctx, &Private::onTlsMessage);
        // The system bundle is already in the store; add our ROOT stores.
        if (const auto& trust = d->session.trustSource()) {
            std::vector<X509Ptr> extra;
            try {
                extra = trust->authorities();
            } catch (...) {
                extra.clear();
            }
            X509_STORE* store = SSL_CTX_get_cert_store(ctx);
            for (const auto& cert : extra)
                if (cert) X509_STORE_add_cert(store, cert.get());  // a duplicate is refused harmlessly
            ERR_clear_error();
        }
        if (!d->credential.empty()) {
            if (SSL_CTX_use_certificate(ctx, d->credential.certificate()) != 1 ||
                SSL_CTX_use_PrivateKey(ctx, d->credential.key()) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
                ERR_clear_error();
                return CURLE_SSL_CERTPROBLEM;
            }
            for (const auto& c : d->credential.chain()) SSL_CTX_add1_chain_cert(ctx, c.get());
        }
        return CURLE_OK;
    }

    // --- configuration -------------------------------------------------------

    void configure(Slist& headerList, Slist& connectTo) {
        CURL* h = easy;
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        // WinInet follows no redirect from https to http without asking.
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, connection.secure ? "https" : "http,https");
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        if (!session.agent().empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, session.agent().c_str());
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(NetOptions::connectTimeout().count()));
        // A transfer that crawls ends: below the floor for a whole receive
        // time-out (libcurl counts whole seconds), with the time-out error.
        const long slowSeconds = static_cast<long>(
            std::max<std::chrono::milliseconds::rep>(1, (session.receiveTimeout().count() + 999) / 1000));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(NetOptions::kMinimumTransferRate));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, slowSeconds);

        // TLS: chain and host name always checked. The CA store is made
        // afresh for each connection so that our additions never leak into a
        // cached store shared with other transfers.
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &Private::onSslContext);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, this);

        // Server credentials: answered to a basic or digest challenge, never
        // carried to another host on a redirect (libcurl's default).
        curl_easy_setopt(h, CURLOPT_UNRESTRICTED_AUTH, 0L);
        if (!user.empty()) {
            curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
            curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
            curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
        }

        // Proxy: explicit (an empty string keeps libcurl from reading the
        // environment on its own); its credentials go to the proxy only.
        ResolvedProxy proxy = resolveProxy(session.proxy(), connection.secure);
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.url.c_str());
        curl_easy_setopt(h, CURLOPT_NOPROXY, proxy.noProxy.c_str());
        if (!proxy.url.empty() && !proxyUser.empty()) {
            curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
        }

        for (const auto& e : detail::connectToEntries())
            slistAppend(connectTo, e.host + ":" + std::to_string(e.port) + ":" + e.target + ":" +
                                       std::to_string(e.targetPort));
        if (connectTo) curl_easy_setopt(h, CURLOPT_CONNECT_TO, connectTo.get());

        // Method and body.
        bool hasContentType = false;
        for (const auto& [name, value] : headers) {
            if (equalsNoCase(name, "Content-Type")) hasContentType = true;
            // "Name;" is libcurl's spelling of a header with an empty value.
            slistAppend(headerList, value.empty() ? name + ";" : name + ": " + value);
        }
        // WinInet sends no Expect and no default content type.
        slistAppend(headerList, "Expect:");
        if (!hasContentType) slistAppend(headerList, "Content-Type:");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());

        if (method == "HEAD") {
            curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        } else if (method == "GET" && sendBody.empty()) {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        } else if (method == "POST" || !sendBody.empty() || method == "PUT") {
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, sendBody.data());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sendBody.size()));
            if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
        } else {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Private::onHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Private::onBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Private::onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    }

    // Runs the transfer with our own loop so that the receive time-out counts
    // the silence since the last byte, to the millisecond.
    CURLcode run(bool* receiveTimedOut) {
        *receiveTimedOut = false;
        curl_multi_add_handle(multi, easy);
        const auto limit = session.receiveTimeout();
        std::optional<Clock::time_point> connectedAt;
        CURLcode result = CURLE_OK;
        for (;;) {
            // Asked at every turn as well, which comes at least every 100 ms
            // (the longest poll below), also while connecting or resolving.
            if (CancelScope::cancelRequested()) {
                cancelled = true;
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_UNRECOVERABLE_POLL;
                break;
            }
            if (!running) {
                int left = 0;
                result = CURLE_GOT_NOTHING;
                while (CURLMsg* m = curl_multi_info_read(multi, &left))
                    if (m->msg == CURLMSG_DONE && m->easy_handle == easy) result = m->data.result;
                break;
            }
            auto now = Clock::now();
            if (!connectedAt) {
                curl_off_t t = 0;
                curl_easy_getinfo(easy, connection.secure ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T,
                                  &t);
                if (t > 0) connectedAt = now;
            }
            long waitMs = 100;
            if (connectedAt) {
                auto since = std::max(*connectedAt, lastActivity);
                auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - since);
                auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *connectedAt);
                // Silence since the last byte, and the whole transfer, whose
                // deadline grows with the bytes it moved (a steady line is
                // not cut off; a crawling one is ended by the low-speed limit
                // first).
                const auto deadline = session.transferDeadline(bytesMoved);
                if (idle >= limit || elapsed >= deadline) {
                    *receiveTimedOut = true;
                    break;
                }
                waitMs = std::min<long>(waitMs, static_cast<long>((limit - idle).count()));
                waitMs = std::min<long>(waitMs, static_cast<long>((deadline - elapsed).count()));
            }
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max<long>(waitMs, 1)), nullptr);
        }
        curl_multi_remove_handle(multi, easy);
        return result;
    }
};

HttpRequest::HttpRequest(HttpSession session, HttpConnection connection)
    : d(std::make_unique<Private>(std::move(session), std::move(connection))) {
    wipeSecret(connection.password);
    globalInit();
}

HttpRequest::~HttpRequest() = default;

NetError HttpRequest::open(std::string_view method, std::string_view objectName) {
    close();
    if (!isToken(method)) return d->fail(Condition::InvalidVerb);
    std::string object;
    for (unsigned char c : objectName) {
        if (c < 0x20 || c == 0x7f) return d->fail(Condition::InvalidObjectName);
        if (c == ' ')
            object += "%20";
        else
            object += static_cast<char>(c);
    }
    if (object.empty() || object.front() != '/') object.insert(object.begin(), '/');

    // The host must come back unchanged from a URL parse: anything that
    // would add a user, a path or a port is refused.
    std::string host = d->connection.host;
    if (host.empty()) return d->fail(Condition::InvalidHost);
    for (unsigned char c : host)
        if (c <= 0x20 || c == 0x7f || std::strchr("/?#@\\", c)) return d->fail(Condition::InvalidHost);
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    std::string url = std::string(d->connection.secure ? "https" : "http") + "://" + host + ":" +
                      std::to_string(d->connection.effectivePort()) + object;
    auto parts = crackUrl(url);
    if (!parts || parts->port != d->connection.effectivePort() || !parts->user.empty())
        return d->fail(Condition::InvalidHost);

    d->method = std::string(method);
    d->objectName = std::move(object);
    d->url = std::move(url);
    d->open = true;
    return error::kSuccess;
}

bool HttpRequest::isOpen() const { return d->open; }

NetError HttpRequest::addHeader(std::string_view line) {
    if (!d->open) return d->fail(Condition::NoOpenRequest);
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") line.remove_suffix(2);
    for (unsigned char c : line)
        if ((c < 0x20 && c != '\t') || c == 0x7f) return d->fail(Condition::HeaderRejected);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return d->fail(Condition::HeaderRejected);
    std::string_view name = line.substr(0, colon);
    if (!isToken(name)) return d->fail(Condition::HeaderRejected);
    std::string_view value = trim(line.substr(colon + 1));
    // The body decides its own length; a caller's number could disagree.
    if (equalsNoCase(name, "Content-Length")) return error::kSuccess;
    auto& hs = d->headers;
    hs.erase(std::remove_if(hs.begin(), hs.end(), [&](const auto& h) { return equalsNoCase(h.first, name); }),
             hs.end());
    hs.emplace_back(std::string(name), std::string(value));
    return error::kSuccess;
}

NetError HttpRequest::setCredentials(std::string user, std::string password) {
    if (!d->open) {
        wipeSecret(password);
        return d->fail(Condition::NoOpenRequest);
    }
    d->user = std::move(user);
    replaceSecret(d->password, password);
    return error::kSuccess;
}

NetError HttpRequest::setProxyCredentials(std::string user, std::string password) {
    if (!d->open) {
        wipeSecret(password);
        return d->fail(Condition::NoOpenRequest);
    }
    d->proxyUser = std::move(user);
    replaceSecret(d->proxyPassword, password);
    return error::kSuccess;
}

NetError HttpRequest::setClientCredential(const ClientCredential& credential) {
    if (!d->open) return d->fail(Condition::NoOpenRequest);
    if (!credential.empty() && !credential.keyMatches()) return d->fail(Condition::ClientCredentialMismatch);
    d->credential = credential;
    return error::kSuccess;
}

void HttpRequest::setFollowRedirects(bool follow) { d->followRedirects = follow; }

// The handles made (once) and reset, and the state of one transfer cleared:
// kSuccess, or the failure the send returns.
NetError HttpRequest::Private::startTransfer(std::string_view body) {
    if (!open) return fail(Condition::NoOpenRequest);
    clearResponse();
    if (!easy) easy = curl_easy_init();
    if (!multi) multi = curl_multi_init();
    if (!easy || !multi) return fail(error::kInternalError);
    curl_easy_reset(easy);
    sendBody.assign(body.data(), body.size());
    errorBuffer[0] = 0;
    sizeExceeded = false;
    callbackFailed = false;
    certificateRequested = false;
    cancelled = false;
    lastUploaded = 0;
    bytesMoved = 0;
    lastActivity = Clock::now();
    return error::kSuccess;
}

// The error of a transfer that failed; `redirectRefused` tells whether it
// was a redirect the request would not follow.
NetError HttpRequest::Private::transferError(CURLcode result, bool receiveTimedOut, bool& redirectRefused) {
    long verifyResult = X509_V_OK;
    curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    long osErrno = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
    redirectRefused = result == CURLE_UNSUPPORTED_PROTOCOL && followRedirects && haveResponse &&
                      status >= 300 && status < 400;
    if (cancelled) return mapCondition(Condition::Cancelled);
    if (receiveTimedOut) return mapCondition(Condition::ReceiveTimedOut);
    if (sizeExceeded) return mapCondition(Condition::ResponseTooLarge);
    if (callbackFailed) return error::kInternalError;
    if (redirectRefused) {
        auto location = crackUrl(findHeader("Location").value_or(""));
        return mapCondition(connection.secure && location && location->scheme == "http"
                                ? Condition::HttpsToHttpRedirect
                                : Condition::RedirectRefused);
    }
    if (certificateRequested && !headersComplete &&
        (result == CURLE_SSL_CONNECT_ERROR || result == CURLE_RECV_ERROR || result == CURLE_SEND_ERROR ||
         result == CURLE_SSL_CLIENTCERT))
        return mapCondition(credential.empty() ? Condition::ClientCertificateRequested
                                                 : Condition::ClientCertificateRefused);
    return mapCurlResult(result, verifyResult, osErrno);
}

NetError HttpRequest::send(std::string_view body) {
    if (NetError e = d->startTransfer(body); e != error::kSuccess) return e;

    Slist headerList, connectTo;
    d->configure(headerList, connectTo);
    bool receiveTimedOut = false;
    CURLcode result = d->run(&receiveTimedOut);
    curl_easy_setopt(d->easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(d->easy, CURLOPT_CONNECT_TO, nullptr);

    d->failure = d->errorBuffer;
    if (!receiveTimedOut && !d->cancelled && result == CURLE_OK) {
        if (d->haveResponse && d->headersComplete) {
            d->complete = true;
            return error::kSuccess;
        }
        // libcurl ends the transfer without an error when the peer closes
        // after the status line or inside the headers. Without the blank line
        // the head may lack any header (a Content-Length, a Location), so it
        // is no answer: the receive broke off.
        d->clearResponse();
        d->failure = "the connection closed inside the response head";
        return d->fail(Condition::HeadCutShort);
    }

    long connectCode = 0;
    curl_easy_getinfo(d->easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);

    // A proxy that refuses the tunnel: its answer stands as the response,
    // as WinInet reports a 407 of the proxy through the status code.
    if (!receiveTimedOut && !d->cancelled && connectCode >= 300 && d->haveResponse && d->status == connectCode) {
        d->complete = true;
        return error::kSuccess;
    }

    bool redirectRefused = false;
    const NetError e = d->transferError(result, receiveTimedOut, redirectRefused);

    // Headers arrived and the body broke off: the send succeeded; reads
    // report the break once the bytes that did arrive are consumed. Other
    // failures after a complete head (a redirect loop, a retry for
    // authentication that cannot connect) fail the send, and so does a
    // cancelled transfer: the caller wants no part of its answer.
    bool bodyBroke = receiveTimedOut || d->sizeExceeded || d->callbackFailed || result == CURLE_PARTIAL_FILE ||
                     result == CURLE_RECV_ERROR || result == CURLE_OPERATION_TIMEDOUT ||
                     result == CURLE_BAD_CONTENT_ENCODING;
    if (d->haveResponse && d->headersComplete && bodyBroke && !redirectRefused && !d->cancelled) {
        d->bodyError = e;
        return error::kSuccess;
    }
    d->clearResponse();
    d->failure = d->errorBuffer;
    if (receiveTimedOut) d->failure = "no data within the receive time-out, or the transfer outlasted its deadline";
    if (d->cancelled) d->failure = "the transfer was cancelled";
    return d->fail(e);
}

int HttpRequest::statusCode() const { return d->haveResponse ? d->status : 0; }

std::optional<std::string> HttpRequest::responseHeader(std::string_view name) const {
    if (!d->haveResponse) return std::nullopt;
    return d->findHeader(name);
}

std::optional<std::uint64_t> HttpRequest::contentLength() const {
    auto text = responseHeader("Content-Length");
    if (!text) return std::nullopt;
    std::uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    if (ec != std::errc() || ptr != text->data() + text->size()) return std::nullopt;
    return std::min<std::uint64_t>(v, d->responseBody.size());
}

NetError HttpRequest::read(void* buffer, std::size_t size, std::size_t* read) {
    if (read) *read = 0;
    if (!d->haveResponse) return d->fail(Condition::NoResponse);
    std::size_t left = d->responseBody.size() - d->readPos;
    if (left == 0 && d->bodyError) return d->fail(d->bodyError);
    std::size_t n = std::min(left, size);
    if (n) std::memcpy(buffer, d->responseBody.data() + d->readPos, n);
    d->readPos += n;
    if (read) *read = n;
    return error::kSuccess;
}

std::string_view HttpRequest::body() const { return d->responseBody; }
bool HttpRequest::bodyComplete() const { return d->haveResponse && d->complete; }
const std::string& HttpRequest::failureText() const { return d->failure; }

void HttpRequest::close() {
    d->open = false;
    d->headers.clear();
    d->credential = ClientCredential();
    d->resetCredentials();
    d->clearResponse();
    d->sendBody.clear();
}

}  // namespace orv::net
