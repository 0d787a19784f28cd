#pragma once
// The one table that turns transport failures into the WinInet-style numbers
// of NetError.h. Four kinds of failure meet here:
//   - a libcurl result code of an HTTP transfer,
//   - OpenSSL's verdict on the server's certificate (X509_V_ERR_*), consulted
//     when libcurl reports that the peer failed verification,
//   - an errno value of a raw TCP socket call (and of a failed HTTP send or
//     receive, so that a reset is told apart from other aborts),
//   - conditions this layer detects itself (a receive time-out, a header that
//     would split the request, a server asking for a client certificate ...).
// Each row says why the number fits. The code reads only this table; the
// table test walks every row.
//
// Included by the implementation and by tests; callers need only NetError.h.

#include <array>
#include <cerrno>
#include <optional>
#include <string_view>

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include "platform/net/NetError.h"

namespace orv::net {

enum class ErrorSource : unsigned char { Curl, TlsVerify, Errno, Condition };

// Failures detected by this layer rather than reported by a library.
enum class Condition : long {
    ReceiveTimedOut = 1,         // no byte arrived for the receive time-out
    ConnectTimedOut,             // raw TCP: the connect time-out passed
    NameNotResolved,             // raw TCP: getaddrinfo found no address
    PeerClosed,                  // raw TCP: the peer closed before the count arrived
    ClientCertificateRequested,  // the server asked for a client certificate, none was given, the handshake failed
    ClientCertificateRefused,    // a client certificate was sent and the server ended the handshake
    ClientCredentialMismatch,    // the key given does not belong to the certificate
    HeaderRejected,              // a header line with CR, LF or another control character, or no name
    InvalidObjectName,           // a request path with control characters
    InvalidHost,                 // a host name that cannot be placed in a URL
    InvalidVerb,                 // a method that is not an HTTP token
    HttpsToHttpRedirect,         // an https request redirected to plain http
    RedirectRefused,             // a redirect to a scheme other than http and https
    ResponseTooLarge,            // the body passed the session's size limit
    NoOpenRequest,               // send or read before open, or after close
    NoResponse,                  // status or header queried before a response
    HeaderMissing,               // the queried response header is absent
    HeadCutShort,                // the connection closed inside the response head (before its blank line)
    Cancelled,                   // the caller's cancellation check said stop while the transfer waited
};

struct ErrorMapping {
    ErrorSource source;
    long code;
    NetError error;
    std::string_view why;
};

inline constexpr std::array kErrorTable = {
    // --- libcurl results -------------------------------------------------
    ErrorMapping{ErrorSource::Curl, CURLE_OK, error::kSuccess, "transfer completed"},
    ErrorMapping{ErrorSource::Curl, CURLE_UNSUPPORTED_PROTOCOL, error::kUnrecognizedScheme,
                 "only http and https are enabled"},
    ErrorMapping{ErrorSource::Curl, CURLE_FAILED_INIT, error::kInternalError, "libcurl could not start"},
    ErrorMapping{ErrorSource::Curl, CURLE_URL_MALFORMAT, error::kInvalidUrl, "the URL cannot be parsed"},
    ErrorMapping{ErrorSource::Curl, CURLE_NOT_BUILT_IN, error::kInternalError, "feature missing from libcurl"},
    ErrorMapping{ErrorSource::Curl, CURLE_COULDNT_RESOLVE_PROXY, error::kNameNotResolved,
                 "WinInet reports an unresolvable proxy as a name not resolved"},
    ErrorMapping{ErrorSource::Curl, CURLE_COULDNT_RESOLVE_HOST, error::kNameNotResolved, "DNS gave no address"},
    ErrorMapping{ErrorSource::Curl, CURLE_COULDNT_CONNECT, error::kCannotConnect, "refused or unreachable"},
    ErrorMapping{ErrorSource::Curl, CURLE_WEIRD_SERVER_REPLY, error::kInvalidServerResponse,
                 "the status line or headers are not HTTP"},
    ErrorMapping{ErrorSource::Curl, CURLE_HTTP2, error::kInvalidServerResponse, "framing error"},
    ErrorMapping{ErrorSource::Curl, CURLE_PARTIAL_FILE, error::kConnectionAborted,
                 "the connection closed before the announced body length arrived"},
    ErrorMapping{ErrorSource::Curl, CURLE_WRITE_ERROR, error::kInternalError,
                 "the body could not be stored (the size limit reports its own condition)"},
    ErrorMapping{ErrorSource::Curl, CURLE_READ_ERROR, error::kInternalError, "the request body could not be read"},
    ErrorMapping{ErrorSource::Curl, CURLE_OUT_OF_MEMORY, error::kInternalError, "allocation failed"},
    ErrorMapping{ErrorSource::Curl, CURLE_OPERATION_TIMEDOUT, error::kTimeout,
                 "the connect time-out passed (the receive time-out is a condition of ours)"},
    ErrorMapping{ErrorSource::Curl, CURLE_SSL_CONNECT_ERROR, error::kSecurityChannelError,
                 "the TLS handshake failed for a reason other than the certificate checks"},
    ErrorMapping{ErrorSource::Curl, CURLE_ABORTED_BY_CALLBACK, error::kOperationCancelled,
                 "a callback of ours stopped the transfer"},
    ErrorMapping{ErrorSource::Curl, CURLE_BAD_FUNCTION_ARGUMENT, error::kInternalError, "a setting was refused"},
    ErrorMapping{ErrorSource::Curl, CURLE_INTERFACE_FAILED, error::kCannotConnect, "no local interface to bind"},
    ErrorMapping{ErrorSource::Curl, CURLE_TOO_MANY_REDIRECTS, error::kRedirectFailed,
                 "WinInet's redirect failure: too many redirects"},
    ErrorMapping{ErrorSource::Curl, CURLE_UNKNOWN_OPTION, error::kInternalError, "libcurl too old for a setting"},
    ErrorMapping{ErrorSource::Curl, CURLE_SETOPT_OPTION_SYNTAX, error::kInternalError, "a setting was malformed"},
    ErrorMapping{ErrorSource::Curl, CURLE_GOT_NOTHING, error::kInvalidServerResponse,
                 "the server closed without sending a status line"},
    ErrorMapping{ErrorSource::Curl, CURLE_SSL_ENGINE_NOTFOUND, error::kInternalError, "crypto engine missing"},
    ErrorMapping{ErrorSource::Curl, CURLE_SSL_ENGINE_SETFAILED, error::kInternalError, "crypto engine refused"},
    ErrorMapping{ErrorSource::Curl, CURLE_SEND_ERROR, error::kConnectionAborted,
                 "sending failed; a reset is told apart through errno"},
    ErrorMapping{ErrorSource::Curl, CURLE_RECV_ERROR, error::kConnectionAborted,
                 "receiving failed; a reset is told apart through errno"},
    ErrorMapping{ErrorSource::Curl, CURLE_SSL_CERTPROBLEM, error::kClientAuthNotSetUp,
                 "our client certificate or key could not be used"},
    ErrorMapping{ErrorSource::Curl, CURLE_SSL_CIPHER, error::kSecurityChannelError, "no common cipher"},
    ErrorMapping{ErrorSource::Curl, CURLE_PEER_FAILED_VERIFICATION, error::kCertCommonNameInvalid,
                 "OpenSSL accepted the chain (else its verdict decides) and libcurl's own host "
                 "name check refused the certificate"},
    ErrorMapping{ErrorSource::Curl, CURLE_BAD_CONTENT_ENCODING, error::kDecodingFailed, "content decoding failed"},
    ErrorMapping{ErrorSource::Curl, CURLE_FILESIZE_EXCEEDED, error::kInternalError, "size limit of libcurl"},
    ErrorMapping{ErrorSource::Curl, CURLE_USE_SSL_FAILED, error::kSecurityChannelError, "TLS could not be started"},
    ErrorMapping{ErrorSource::Curl, CURLE_SEND_FAIL_REWIND, error::kInternalError,
                 "the body could not be sent again for authentication"},
    ErrorMapping{ErrorSource::Curl, CURLE_SSL_ENGINE_INITFAILED, error::kInternalError, "crypto engine failed"},
    ErrorMapping{ErrorSource::Curl, CURLE_LOGIN_DENIED, error::kLoginFailure, "the server refused the login"},
    ErrorMapping{ErrorSource::Curl, CURLE_SSL_CACERT_BADFILE, error::kSecurityChannelError,
                 "the system CA bundle cannot be read, so no secure channel can be checked"},
    ErrorMapping{ErrorSource::Curl, CURLE_SSL_SHUTDOWN_FAILED, error::kSecurityChannelError, "TLS close failed"},
    ErrorMapping{ErrorSource::Curl, CURLE_AGAIN, error::kInternalError, "not used with blocking transfers"},
    ErrorMapping{ErrorSource::Curl, CURLE_SSL_CRL_BADFILE, error::kSecurityChannelError, "CRL file unreadable"},
    ErrorMapping{ErrorSource::Curl, CURLE_SSL_ISSUER_ERROR, error::kInvalidCa, "issuer check failed"},
    ErrorMapping{ErrorSource::Curl, CURLE_SSL_PINNEDPUBKEYNOTMATCH, error::kInvalidCertificate,
                 "pinned key differs (pinning is not used)"},
    ErrorMapping{ErrorSource::Curl, CURLE_SSL_INVALIDCERTSTATUS, error::kCertRevocationFailed,
                 "the stapled status could not be checked"},
    ErrorMapping{ErrorSource::Curl, CURLE_HTTP2_STREAM, error::kInvalidServerResponse, "framing error"},
    ErrorMapping{ErrorSource::Curl, CURLE_RECURSIVE_API_CALL, error::kInternalError, "misuse inside a callback"},
    ErrorMapping{ErrorSource::Curl, CURLE_AUTH_ERROR, error::kLoginFailure, "the authentication step failed"},
    ErrorMapping{ErrorSource::Curl, CURLE_PROXY, error::kCannotConnect, "the proxy handshake failed"},
    ErrorMapping{ErrorSource::Curl, CURLE_SSL_CLIENTCERT, error::kClientAuthCertNeeded,
                 "the server's TLS 1.3 alert: a client certificate is required"},
    ErrorMapping{ErrorSource::Curl, CURLE_UNRECOVERABLE_POLL, error::kInternalError, "poll failed"},

    // --- OpenSSL's verdict on the server certificate ----------------------
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, error::kInvalidCa,
                 "the issuer is in no trusted bundle"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, error::kInvalidCa,
                 "the issuer is in no trusted bundle"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE, error::kInvalidCa,
                 "a lone certificate whose issuer is unknown"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, error::kInvalidCa,
                 "a self-signed server certificate that is not trusted"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, error::kInvalidCa,
                 "the chain ends in a root that is not trusted"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_CERT_UNTRUSTED, error::kInvalidCa, "the root is not trusted"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_CERT_REJECTED, error::kInvalidCa, "the root is rejected"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_INVALID_CA, error::kInvalidCa,
                 "an issuer that is not a CA"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_CERT_NOT_YET_VALID, error::kCertDateInvalid,
                 "a certificate of the chain is not valid yet"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_CERT_HAS_EXPIRED, error::kCertDateInvalid,
                 "a certificate of the chain has expired"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD, error::kCertDateInvalid,
                 "unreadable validity date"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD, error::kCertDateInvalid,
                 "unreadable validity date"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_UNSPECIFIED, error::kCertCommonNameInvalid,
                 "libcurl's own host name check, run after OpenSSL accepted the chain, records a failure "
                 "as the value 1 (\"not OK\") rather than an OpenSSL reason"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_HOSTNAME_MISMATCH, error::kCertCommonNameInvalid,
                 "the certificate does not name the host"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_IP_ADDRESS_MISMATCH, error::kCertCommonNameInvalid,
                 "the certificate does not name the address"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_CERT_REVOKED, error::kCertRevoked, "the certificate is revoked"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_CERT_SIGNATURE_FAILURE, error::kInvalidCertificate,
                 "a signature of the chain does not verify"},
    ErrorMapping{ErrorSource::TlsVerify, X509_V_ERR_INVALID_PURPOSE, error::kInvalidCertificate,
                 "the certificate is not for TLS servers"},

    // --- errno of socket calls -------------------------------------------
    ErrorMapping{ErrorSource::Errno, ECONNREFUSED, error::kCannotConnect, "nothing listens on the port"},
    ErrorMapping{ErrorSource::Errno, ENETUNREACH, error::kCannotConnect, "no route to the network"},
    ErrorMapping{ErrorSource::Errno, EHOSTUNREACH, error::kCannotConnect, "no route to the host"},
    ErrorMapping{ErrorSource::Errno, EADDRNOTAVAIL, error::kCannotConnect, "no local address for the peer"},
    ErrorMapping{ErrorSource::Errno, ETIMEDOUT, error::kTimeout, "the kernel gave up waiting"},
    ErrorMapping{ErrorSource::Errno, ECONNRESET, error::kConnectionReset, "the peer reset the connection"},
    ErrorMapping{ErrorSource::Errno, EPIPE, error::kConnectionAborted, "the peer closed its side"},
    ErrorMapping{ErrorSource::Errno, ECONNABORTED, error::kConnectionAborted, "the connection was aborted"},

    // --- conditions of this layer ----------------------------------------
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::ReceiveTimedOut), error::kTimeout,
                 "WinInet's receive time-out"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::ConnectTimedOut), error::kTimeout,
                 "WinInet's connect time-out"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::NameNotResolved), error::kNameNotResolved,
                 "getaddrinfo gave no address"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::PeerClosed), error::kConnectionAborted,
                 "the peer closed before the expected bytes"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::ClientCertificateRequested),
                 error::kClientAuthCertNeeded, "WinInet's answer when the server asks for a certificate we lack"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::ClientCertificateRefused),
                 error::kSecurityChannelError, "the server refused the certificate we sent"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::ClientCredentialMismatch),
                 error::kClientAuthNotSetUp, "the key does not belong to the certificate"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::HeaderRejected), error::kInvalidHeader,
                 "a header line that could split the request"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::InvalidObjectName), error::kInvalidUrl,
                 "a path that could split the request"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::InvalidHost), error::kInvalidUrl,
                 "a host name that does not fit a URL"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::InvalidVerb), error::kInvalidParameter,
                 "HttpOpenRequest refuses a bad verb as an invalid parameter"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::HttpsToHttpRedirect),
                 error::kHttpsToHttpOnRedirect, "WinInet does not follow a redirect from https to http"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::RedirectRefused), error::kRedirectFailed,
                 "WinInet's redirect failure: the scheme changed to one it does not follow"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::ResponseTooLarge), error::kInternalError,
                 "the body would not fit the session's limit"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::NoOpenRequest), error::kIncorrectHandleState,
                 "the request is not open"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::NoResponse), error::kIncorrectHandleState,
                 "nothing was received yet"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::HeaderMissing), error::kHeaderNotFound,
                 "HttpQueryInfo's answer for an absent header"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::HeadCutShort), error::kConnectionAborted,
                 "a receive that broke off: libcurl takes a close inside the head for the end of the "
                 "response, but a head without its blank line is no answer"},
    ErrorMapping{ErrorSource::Condition, static_cast<long>(Condition::Cancelled), error::kOperationCancelled,
                 "WinInet's answer for a request whose handle was closed by another thread while it waited"},
};

// The row for (source, code), if any.
constexpr const ErrorMapping* findErrorMapping(ErrorSource source, long code) {
    for (const auto& row : kErrorTable)
        if (row.source == source && row.code == code) return &row;
    return nullptr;
}

// Number for a source and code; `fallback` when the table has no row.
constexpr NetError mapError(ErrorSource source, long code, NetError fallback) {
    const ErrorMapping* row = findErrorMapping(source, code);
    return row ? row->error : fallback;
}

constexpr NetError mapCondition(Condition c) {
    return mapError(ErrorSource::Condition, static_cast<long>(c), error::kInternalError);
}

// An HTTP transfer's outcome. `verifyResult` is CURLINFO_SSL_VERIFYRESULT and
// decides when libcurl says the peer failed verification and OpenSSL did not
// accept the chain (an unknown verdict gives kInvalidCertificate).
// `osErrno` is CURLINFO_OS_ERRNO and refines a failed send or receive (a
// reset gives kConnectionReset). An unknown libcurl code gives kInternalError.
constexpr NetError mapCurlResult(long curlCode, long verifyResult, long osErrno) {
    if (curlCode == CURLE_PEER_FAILED_VERIFICATION && verifyResult != X509_V_OK)
        return mapError(ErrorSource::TlsVerify, verifyResult, error::kInvalidCertificate);
    if ((curlCode == CURLE_SEND_ERROR || curlCode == CURLE_RECV_ERROR) && osErrno != 0) {
        if (const ErrorMapping* row = findErrorMapping(ErrorSource::Errno, osErrno)) return row->error;
    }
    return mapError(ErrorSource::Curl, curlCode, error::kInternalError);
}

// Raw TCP: an errno of connect() falls back to kCannotConnect, of send/recv to
// kConnectionAborted.
constexpr NetError mapConnectErrno(int err) { return mapError(ErrorSource::Errno, err, error::kCannotConnect); }
constexpr NetError mapIoErrno(int err) { return mapError(ErrorSource::Errno, err, error::kConnectionAborted); }

}  // namespace orv::net
