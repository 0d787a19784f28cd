// libssl, loaded when a TLS connection first asks for its context rather than
// when a server is loaded. Its only callers are the SSL_CTX callbacks that
// libcurl runs during a handshake, and libcurl (itself loaded on the first
// transfer, see CurlLoader.cpp) brings libssl with it: by the time any of
// these is called the library is already in the process, and opening it again
// costs a lookup. A process that never connects (a script that signs a file,
// a verification) no longer loads and relocates libssl's two thousand
// relocations for nothing.
//
// The module is built against OpenSSL's headers and not linked with libssl;
// these definitions are compiled hidden, so no shared object exports them in
// place of the real library's. When the library cannot be loaded (which
// cannot happen while libcurl runs a handshake) every call fails the way
// libssl reports a refused setting: null pointers and 0, which the callback
// already turns into CURLE_SSL_CERTPROBLEM.

#include <openssl/ssl.h>

#include "platform/os/SharedLibrary.h"

namespace {

using orv::os::bind;

struct Ssl {
    decltype(&::SSL_CTX_check_private_key) checkPrivateKey = nullptr;
    decltype(&::SSL_CTX_ctrl) ctrl = nullptr;
    decltype(&::SSL_CTX_get_cert_store) getCertStore = nullptr;
    decltype(&::SSL_CTX_get_ex_data) getExData = nullptr;
    decltype(&::SSL_CTX_set_ex_data) setExData = nullptr;
    decltype(&::SSL_CTX_set_msg_callback) setMsgCallback = nullptr;
    decltype(&::SSL_CTX_use_PrivateKey) usePrivateKey = nullptr;
    decltype(&::SSL_CTX_use_certificate) useCertificate = nullptr;
    decltype(&::SSL_get_SSL_CTX) getSslCtx = nullptr;
};

// Opened once; null when it cannot be (then for good). Never unloaded: the
// contexts it made belong to libcurl's connections.
const Ssl* ssl() {
    static const Ssl* loaded = []() -> const Ssl* {
        void* library = orv::os::openForGood("libssl.so.3");
        if (!library) return nullptr;
        static Ssl s;
        const bool all = bind(library, "SSL_CTX_check_private_key", s.checkPrivateKey) &&
                         bind(library, "SSL_CTX_ctrl", s.ctrl) &&
                         bind(library, "SSL_CTX_get_cert_store", s.getCertStore) &&
                         bind(library, "SSL_CTX_get_ex_data", s.getExData) &&
                         bind(library, "SSL_CTX_set_ex_data", s.setExData) &&
                         bind(library, "SSL_CTX_set_msg_callback", s.setMsgCallback) &&
                         bind(library, "SSL_CTX_use_PrivateKey", s.usePrivateKey) &&
                         bind(library, "SSL_CTX_use_certificate", s.useCertificate) &&
                         bind(library, "SSL_get_SSL_CTX", s.getSslCtx);
        return all ? &s : nullptr;
    }();
    return loaded;
}

}  // namespace

extern "C" {

int SSL_CTX_check_private_key(const SSL_CTX* ctx) {
    const Ssl* s = ssl();
    return s && ctx ? s->checkPrivateKey(ctx) : 0;
}

long SSL_CTX_ctrl(SSL_CTX* ctx, int cmd, long larg, void* parg) {
    const Ssl* s = ssl();
    return s && ctx ? s->ctrl(ctx, cmd, larg, parg) : 0;
}

X509_STORE* SSL_CTX_get_cert_store(const SSL_CTX* ctx) {
    const Ssl* s = ssl();
    return s && ctx ? s->getCertStore(ctx) : nullptr;
}

void* SSL_CTX_get_ex_data(const SSL_CTX* ctx, int idx) {
    const Ssl* s = ssl();
    return s && ctx ? s->getExData(ctx, idx) : nullptr;
}

int SSL_CTX_set_ex_data(SSL_CTX* ctx, int idx, void* data) {
    const Ssl* s = ssl();
    return s && ctx ? s->setExData(ctx, idx, data) : 0;
}

void SSL_CTX_set_msg_callback(SSL_CTX* ctx,
                              void (*cb)(int, int, int, const void*, size_t, SSL*, void*)) {
    if (const Ssl* s = ssl(); s && ctx) s->setMsgCallback(ctx, cb);
}

int SSL_CTX_use_PrivateKey(SSL_CTX* ctx, EVP_PKEY* key) {
    const Ssl* s = ssl();
    return s && ctx ? s->usePrivateKey(ctx, key) : 0;
}

int SSL_CTX_use_certificate(SSL_CTX* ctx, X509* certificate) {
    const Ssl* s = ssl();
    return s && ctx ? s->useCertificate(ctx, certificate) : 0;
}

SSL_CTX* SSL_get_SSL_CTX(const SSL* connection) {
    const Ssl* s = ssl();
    return s && connection ? s->getSslCtx(connection) : nullptr;
}

}  // extern "C"
