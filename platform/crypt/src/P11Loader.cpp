// libp11 and p11-kit, loaded when a token is first used rather than when a
// server is loaded. Most processes that create an object of a server never
// touch a token (a script that signs with a file key, a verification), yet
// every one of them paid for loading and relocating both libraries (and
// p11-kit's libffi) at start.
//
// liborvcryptprocess is built against their headers and not linked with
// them; these definitions of the few entry points TokenSessions.cpp calls
// load "libp11.so.3" and "libp11-kit.so.0" (the ABIs of libp11 0.4 and
// p11-kit 0.2x) once, then forward to them. They are compiled hidden, so the
// shared object does not export them in place of the real libraries'. When a
// library cannot be loaded, every call fails the way the library reports a
// failed start (null contexts and URIs, error results), which the callers
// already turn into "the module does not load" or "the key link does not read".

#include <libp11.h>
#include <p11-kit/uri.h>

#include "platform/os/SharedLibrary.h"

namespace {

using orv::os::bind;

// Opened once; null when it cannot be (then for good: a process does not
// retry on every call). Never unloaded: libp11 leaves RSA and EC methods in
// OpenSSL that keys freed at any later time call back into.
void* open(const char* soname) { return orv::os::openForGood(soname); }

struct Libp11 {
    decltype(&::PKCS11_CTX_new) ctxNew = nullptr;
    decltype(&::PKCS11_CTX_load) ctxLoad = nullptr;
    decltype(&::PKCS11_CTX_unload) ctxUnload = nullptr;
    decltype(&::PKCS11_CTX_free) ctxFree = nullptr;
    decltype(&::PKCS11_enumerate_slots) enumerateSlots = nullptr;
    decltype(&::PKCS11_release_all_slots) releaseAllSlots = nullptr;
    decltype(&::PKCS11_enumerate_keys) enumerateKeys = nullptr;
    decltype(&::PKCS11_enumerate_certs) enumerateCerts = nullptr;
    decltype(&::PKCS11_get_private_key) getPrivateKey = nullptr;
    decltype(&::ERR_get_CKR_code) errCode = nullptr;
};

const Libp11* libp11() {
    static const Libp11* loaded = []() -> const Libp11* {
        void* library = open("libp11.so.3");
        if (!library) return nullptr;
        static Libp11 l;
        const bool all = bind(library, "PKCS11_CTX_new", l.ctxNew) && bind(library, "PKCS11_CTX_load", l.ctxLoad) &&
                         bind(library, "PKCS11_CTX_unload", l.ctxUnload) &&
                         bind(library, "PKCS11_CTX_free", l.ctxFree) &&
                         bind(library, "PKCS11_enumerate_slots", l.enumerateSlots) &&
                         bind(library, "PKCS11_release_all_slots", l.releaseAllSlots) &&
                         bind(library, "PKCS11_enumerate_keys", l.enumerateKeys) &&
                         bind(library, "PKCS11_enumerate_certs", l.enumerateCerts) &&
                         bind(library, "PKCS11_get_private_key", l.getPrivateKey) &&
                         bind(library, "ERR_get_CKR_code", l.errCode);
        return all ? &l : nullptr;
    }();
    return loaded;
}

struct P11Kit {
    decltype(&::p11_kit_uri_new) uriNew = nullptr;
    decltype(&::p11_kit_uri_free) uriFree = nullptr;
    decltype(&::p11_kit_uri_parse) uriParse = nullptr;
    decltype(&::p11_kit_uri_format) uriFormat = nullptr;
    decltype(&::p11_kit_uri_message) uriMessage = nullptr;
    decltype(&::p11_kit_uri_any_unrecognized) anyUnrecognized = nullptr;
    decltype(&::p11_kit_uri_get_attribute) getAttribute = nullptr;
    decltype(&::p11_kit_uri_set_attribute) setAttribute = nullptr;
    decltype(&::p11_kit_uri_get_module_path) getModulePath = nullptr;
    decltype(&::p11_kit_uri_set_module_path) setModulePath = nullptr;
    decltype(&::p11_kit_uri_get_pin_value) getPinValue = nullptr;
    decltype(&::p11_kit_uri_get_pin_source) getPinSource = nullptr;
    decltype(&::p11_kit_uri_get_token_info) getTokenInfo = nullptr;
    decltype(&::p11_kit_uri_match_token_info) matchTokenInfo = nullptr;
};

const P11Kit* p11kit() {
    static const P11Kit* loaded = []() -> const P11Kit* {
        void* library = open("libp11-kit.so.0");
        if (!library) return nullptr;
        static P11Kit k;
        const bool all = bind(library, "p11_kit_uri_new", k.uriNew) && bind(library, "p11_kit_uri_free", k.uriFree) &&
                         bind(library, "p11_kit_uri_parse", k.uriParse) &&
                         bind(library, "p11_kit_uri_format", k.uriFormat) &&
                         bind(library, "p11_kit_uri_message", k.uriMessage) &&
                         bind(library, "p11_kit_uri_any_unrecognized", k.anyUnrecognized) &&
                         bind(library, "p11_kit_uri_get_attribute", k.getAttribute) &&
                         bind(library, "p11_kit_uri_set_attribute", k.setAttribute) &&
                         bind(library, "p11_kit_uri_get_module_path", k.getModulePath) &&
                         bind(library, "p11_kit_uri_set_module_path", k.setModulePath) &&
                         bind(library, "p11_kit_uri_get_pin_value", k.getPinValue) &&
                         bind(library, "p11_kit_uri_get_pin_source", k.getPinSource) &&
                         bind(library, "p11_kit_uri_get_token_info", k.getTokenInfo) &&
                         bind(library, "p11_kit_uri_match_token_info", k.matchTokenInfo);
        return all ? &k : nullptr;
    }();
    return loaded;
}

// Where the loaded library gives no answer of its own: every URI call on a
// missing URI (the callers hold none when p11_kit_uri_new gave none).
const P11Kit* p11kitFor(const void* uri) { return uri ? p11kit() : nullptr; }

}  // namespace

extern "C" {

// ---- libp11 --------------------------------------------------------------------

PKCS11_CTX* PKCS11_CTX_new(void) {
    const Libp11* l = libp11();
    return l ? l->ctxNew() : nullptr;
}

int PKCS11_CTX_load(PKCS11_CTX* ctx, const char* ident) {
    const Libp11* l = libp11();
    return l && ctx ? l->ctxLoad(ctx, ident) : -1;
}

void PKCS11_CTX_unload(PKCS11_CTX* ctx) {
    if (const Libp11* l = libp11(); l && ctx) l->ctxUnload(ctx);
}

void PKCS11_CTX_free(PKCS11_CTX* ctx) {
    if (const Libp11* l = libp11(); l && ctx) l->ctxFree(ctx);
}

int PKCS11_enumerate_slots(PKCS11_CTX* ctx, PKCS11_SLOT** slots, unsigned int* count) {
    const Libp11* l = libp11();
    return l && ctx ? l->enumerateSlots(ctx, slots, count) : -1;
}

void PKCS11_release_all_slots(PKCS11_CTX* ctx, PKCS11_SLOT* slots, unsigned int count) {
    if (const Libp11* l = libp11(); l && ctx) l->releaseAllSlots(ctx, slots, count);
}

int PKCS11_enumerate_keys(PKCS11_TOKEN* token, PKCS11_KEY** keys, unsigned int* count) {
    const Libp11* l = libp11();
    return l && token ? l->enumerateKeys(token, keys, count) : -1;
}

int PKCS11_enumerate_certs(PKCS11_TOKEN* token, PKCS11_CERT** certs, unsigned int* count) {
    const Libp11* l = libp11();
    return l && token ? l->enumerateCerts(token, certs, count) : -1;
}

EVP_PKEY* PKCS11_get_private_key(PKCS11_KEY* key) {
    const Libp11* l = libp11();
    return l && key ? l->getPrivateKey(key) : nullptr;
}

// No error of libp11 can be queued before it is loaded: a library number
// that no queued error carries.
int ERR_get_CKR_code(void) {
    const Libp11* l = libp11();
    return l ? l->errCode() : -1;
}

// ---- p11-kit URIs --------------------------------------------------------------

P11KitUri* p11_kit_uri_new(void) {
    const P11Kit* k = p11kit();
    return k ? k->uriNew() : nullptr;
}

void p11_kit_uri_free(P11KitUri* uri) {
    if (const P11Kit* k = p11kitFor(uri)) k->uriFree(uri);
}

int p11_kit_uri_parse(const char* string, P11KitUriType uriType, P11KitUri* uri) {
    const P11Kit* k = p11kitFor(uri);
    return k ? k->uriParse(string, uriType, uri) : P11_KIT_URI_UNEXPECTED;
}

int p11_kit_uri_format(P11KitUri* uri, P11KitUriType uriType, char** string) {
    const P11Kit* k = p11kitFor(uri);
    return k ? k->uriFormat(uri, uriType, string) : P11_KIT_URI_UNEXPECTED;
}

const char* p11_kit_uri_message(int code) {
    const P11Kit* k = p11kit();
    return k ? k->uriMessage(code) : "the p11-kit library (libp11-kit.so.0) does not load";
}

int p11_kit_uri_any_unrecognized(P11KitUri* uri) {
    const P11Kit* k = p11kitFor(uri);
    return k ? k->anyUnrecognized(uri) : 1;
}

CK_ATTRIBUTE_PTR p11_kit_uri_get_attribute(P11KitUri* uri, CK_ATTRIBUTE_TYPE attrType) {
    const P11Kit* k = p11kitFor(uri);
    return k ? k->getAttribute(uri, attrType) : nullptr;
}

int p11_kit_uri_set_attribute(P11KitUri* uri, CK_ATTRIBUTE_PTR attr) {
    const P11Kit* k = p11kitFor(uri);
    return k ? k->setAttribute(uri, attr) : P11_KIT_URI_UNEXPECTED;
}

const char* p11_kit_uri_get_module_path(const P11KitUri* uri) {
    const P11Kit* k = p11kitFor(uri);
    return k ? k->getModulePath(uri) : nullptr;
}

void p11_kit_uri_set_module_path(P11KitUri* uri, const char* path) {
    if (const P11Kit* k = p11kitFor(uri)) k->setModulePath(uri, path);
}

const char* p11_kit_uri_get_pin_value(const P11KitUri* uri) {
    const P11Kit* k = p11kitFor(uri);
    return k ? k->getPinValue(uri) : nullptr;
}

const char* p11_kit_uri_get_pin_source(const P11KitUri* uri) {
    const P11Kit* k = p11kitFor(uri);
    return k ? k->getPinSource(uri) : nullptr;
}

CK_TOKEN_INFO_PTR p11_kit_uri_get_token_info(P11KitUri* uri) {
    const P11Kit* k = p11kitFor(uri);
    return k ? k->getTokenInfo(uri) : nullptr;
}

int p11_kit_uri_match_token_info(const P11KitUri* uri, const CK_TOKEN_INFO* tokenInfo) {
    const P11Kit* k = p11kitFor(uri);
    return k ? k->matchTokenInfo(uri, tokenInfo) : 0;
}

}  // extern "C"
