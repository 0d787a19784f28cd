#pragma once
// One HTTP request over libcurl with WinInet's shape: open (verb and object
// name), add headers, set credentials or a client certificate, send (again
// if wanted), then query the status and headers and read the body.
//
// Every failing call returns a WinInet-style number (NetError.h) and also
// leaves it as the thread's last error (platform/os LastError.h).
//
// TLS always checks the server's chain (system bundle plus the session's
// TrustSource) and its host name; nothing here turns that off.
//
// Not thread-safe: one request belongs to one thread at a time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/ClientCredential.h"
#include "platform/net/HttpConnection.h"
#include "platform/net/HttpSession.h"
#include "platform/net/NetError.h"

namespace orv::net {

class HttpRequest {
public:
    HttpRequest(HttpSession session, HttpConnection connection);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // HttpOpenRequest. `method` must be an HTTP token (kInvalidParameter);
    // `objectName` is the path and query ("/" when empty); control
    // characters give kInvalidUrl and a space is sent as %20. An invalid host
    // of the connection gives kInvalidUrl. Opening again starts afresh.
    NetError open(std::string_view method, std::string_view objectName);
    bool isOpen() const;

    // HttpAddRequestHeaders, one line "Name: value". One trailing CR LF is
    // accepted and dropped; any other CR or LF, another control character
    // or a missing name gives kInvalidHeader and adds nothing, so no caller
    // text can split the request. A header of the same name is replaced.
    // Content-Length is not taken from callers: it is always the length of
    // the body actually sent.
    NetError addHeader(std::string_view line);

    // Credentials for the server (basic or digest when it asks). Replace
    // those of the connection. The request's password copies are wiped when
    // replaced (here, by close()) and when the request is destroyed.
    NetError setCredentials(std::string user, std::string password);
    // Credentials for the proxy only; replace those of the session's proxy
    // settings.
    NetError setProxyCredentials(std::string user, std::string password);
    // A client certificate for TLS. kClientAuthNotSetUp when the key does not
    // belong to the certificate (nothing is stored then); an empty credential
    // removes the stored one.
    NetError setClientCredential(const ClientCredential& credential);
    // Follow 3xx responses (default on, as WinInet). Redirects go to http or
    // https only; from https never to plain http (kHttpsToHttpOnRedirect);
    // credentials are not carried to another host.
    void setFollowRedirects(bool follow);

    // HttpSendRequest: sends the body (none for an empty body, except that a
    // POST always carries Content-Length). Returns 0 once a response's status
    // and headers have arrived, whatever the status; a transfer that breaks
    // while the body arrives still returns 0, and read() reports the break.
    // A head cut short (the connection closes after the status line or inside
    // the headers, before the blank line) fails with kConnectionAborted, as a
    // broken receive; no status is kept then. A server that closes before a
    // whole status line gives kInvalidServerResponse.
    // A proxy that refuses a tunnel answers with its own status (407).
    // May be called again; each send replaces the previous response.
    // While it waits it asks the thread's cancellation scope (Cancellation.h)
    // and ends with kOperationCancelled soon after it says stop, whatever
    // has arrived by then.
    NetError send(std::string_view body = {});

    // The status code of the response (0 when none).
    int statusCode() const;
    // A response header's value (the last one of that name), nullopt when
    // absent or when no response arrived.
    std::optional<std::string> responseHeader(std::string_view name) const;
    // Content-Length of the response, clamped to the bytes that actually
    // arrived; nullopt without the header (a chunked body has none).
    std::optional<std::uint64_t> contentLength() const;

    // InternetReadFile: copies up to `size` further body bytes into `buffer`
    // and sets `*read`. At the end of the body: 0 with *read 0, or the error
    // that cut the body short (kConnectionAborted, kTimeout ...).
    // kIncorrectHandleState before a response.
    NetError read(void* buffer, std::size_t size, std::size_t* read);
    // The whole body received so far, whatever has been read.
    std::string_view body() const;
    // True when the body arrived whole.
    bool bodyComplete() const;
    // libcurl's description of the last failure, for logs (never holds
    // credentials).
    const std::string& failureText() const;

    // InternetCloseHandle: drops the response, headers and certificate; the
    // object can be opened again.
    void close();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace orv::net
