// PKCS#11 modules and token sessions, one set per process (see TokenSessions.h).
//
// libp11 finds the objects on a token and signs with its keys through the
// RSA and EC methods it installs in OpenSSL. The login is ours, made through
// the module's own function list: libp11 keeps a copy of every PIN it logs in
// with (to log in again after a fork) for as long as its slot objects live,
// and a PIN must not outlive the login call.
//
// Lifetimes. A module is loaded once per path and stays loaded while a key or
// a call uses it. libp11 closes every session of a slot when it frees its
// slot objects, which would end the sessions (and the login) of keys still
// in use, so each key holds the slot list it was found in, and lists are
// freed only together with the module. A list that no live key holds is used
// again for a token it has already seen, as long as the token has not been
// taken out since (our own session on the token, opened when the token is
// first used, tells: it ends when the token goes). libp11 0.4.12's
// PKCS11_update_slots reads past its arrays, so lists are never refreshed.

#include "TokenSessions.h"

#include <algorithm>
#include <array>
#include <new>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <unistd.h>
#include <utility>

#include <libp11.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <p11-kit/pkcs11.h>
#include <p11-kit/uri.h>

#include "platform/crypt/TokenErrorTable.h"

#ifndef ORV_DEFAULT_PKCS11_MODULE
#define ORV_DEFAULT_PKCS11_MODULE "/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so"
#endif

namespace orv::crypt::process {

// ---- the passphrase prompt ------------------------------------------------

namespace {
std::mutex promptMutex;
PassphrasePrompt& promptSlot() {
    static PassphrasePrompt prompt;
    return prompt;
}
}  // namespace

void setPassphrasePrompt(PassphrasePrompt prompt) {
    std::lock_guard lock(promptMutex);
    promptSlot() = std::move(prompt);
}

PassphrasePrompt passphrasePrompt() {
    std::lock_guard lock(promptMutex);
    return promptSlot();
}

// ---- the ROOT confirmation -----------------------------------------------

namespace {
std::mutex confirmationMutex;
// Never destroyed: a server's copy may still ask the gate while the
// process's static objects are being destroyed at exit.
TrustGate::Confirmation& confirmationSlot() {
    static auto* confirmation = new TrustGate::Confirmation;
    return *confirmation;
}
}  // namespace

TrustGate::Confirmation exchangeRootConfirmation(TrustGate::Confirmation confirmation) {
    std::lock_guard lock(confirmationMutex);
    std::swap(confirmationSlot(), confirmation);
    return confirmation;
}

TrustGate::Confirmation rootConfirmation() {
    std::lock_guard lock(confirmationMutex);
    return confirmationSlot();
}

bool hasRootConfirmation() {
    std::lock_guard lock(confirmationMutex);
    return static_cast<bool>(confirmationSlot());
}

// ---- tokens ---------------------------------------------------------------

namespace {

constexpr std::size_t MaxUriSize = 4096;

Outcome failure(CryptErrc code, std::string message) { return Outcome{code, std::move(message)}; }

void wipe(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

// A fixed-width, blank-padded PKCS#11 text without its padding.
std::string trimmed(const unsigned char* text, std::size_t width) {
    std::size_t n = width;
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    return std::string(reinterpret_cast<const char*>(text), n);
}

// A token's label as it may appear in a message: no control characters.
std::string printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

std::string hexOf(unsigned long value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%lX", value);
    return buf;
}

// The message and code for a return value of a call on the token `label`.
Outcome tokenFailure(CK_RV rv, const std::string& label, const char* doing) {
    const TokenErrorRow* row = findTokenError(static_cast<std::uint32_t>(rv));
    std::string text = "the token \"" + printable(label) + "\" ";
    text += row ? row->meaning : "refused the operation";
    text += std::string(" (") + doing + ", PKCS#11 error " + hexOf(rv) + ")";
    return failure(tokenErrorCode(static_cast<std::uint32_t>(rv)), text);
}

// The PKCS#11 return value that libp11 left in OpenSSL's error queue (its
// errors carry it as the reason); the queue is cleared.
CK_RV libp11Error() {
    CK_RV rv = CKR_GENERAL_ERROR;
    const int lib = ERR_get_CKR_code();
    while (unsigned long e = ERR_get_error())
        if (ERR_GET_LIB(e) == lib) rv = ERR_GET_REASON(e);
    return rv;
}

// ---- URIs -------------------------------------------------------------------

struct UriHolder {
    P11KitUri* uri = p11_kit_uri_new();
    ~UriHolder() { p11_kit_uri_free(uri); }
};

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Names are never percent-encoded (RFC 7512), so they can be checked on the raw text.
std::optional<std::string> attributeNamesProblem(std::string_view uri) {
    static constexpr std::string_view pathNames[] = {"token", "manufacturer", "model", "serial",
                                                     "id", "object", "type"};
    std::string_view rest = uri.substr(7);
    std::string_view path = rest.substr(0, rest.find('?'));
    std::string_view query = rest.size() > path.size() ? rest.substr(path.size() + 1) : std::string_view{};
    auto check = [](std::string_view list, char separator,
                    std::span<const std::string_view> allowed) -> std::optional<std::string> {
        while (!list.empty()) {
            std::string_view item = list.substr(0, list.find(separator));
            list.remove_prefix(std::min(list.size(), item.size() + 1));
            if (item.empty()) continue;
            std::string_view name = item.substr(0, item.find('='));
            if (name == "pin-value" || name == "pin-source")
                return std::string("a PIN is never kept in a key link");
            if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
                return "the attribute \"" + printable(std::string(name)) + "\" is not supported in a key link";
        }
        return std::nullopt;
    };
    if (auto p = check(path, ';', pathNames)) return p;
    static constexpr std::string_view queryNames[] = {"module-path"};
    return check(query, '&', queryNames);
}

std::optional<std::string> parseKeyUri(std::string_view text, UriHolder& holder) {
    if (text.size() > MaxUriSize) return std::string("the key link is too long");
    if (!startsWithNoCase(text, "pkcs11:")) return std::string("a token key link starts with \"pkcs11:\"");
    if (auto p = attributeNamesProblem(text)) return p;
    if (!holder.uri) return std::string("out of memory");
    const std::string copy(text);
    const int rc = p11_kit_uri_parse(copy.c_str(), P11_KIT_URI_FOR_ANY, holder.uri);
    if (rc != P11_KIT_URI_OK) return std::string("the key link does not read: ") + p11_kit_uri_message(rc);
    if (p11_kit_uri_any_unrecognized(holder.uri)) return std::string("the key link has attributes not supported");
    if (const char* module = p11_kit_uri_get_module_path(holder.uri); module && module[0] != '/')
        return std::string("the module-path of a key link must be absolute");
    if (CK_ATTRIBUTE* cls = p11_kit_uri_get_attribute(holder.uri, CKA_CLASS)) {
        CK_OBJECT_CLASS value = 0;
        if (cls->ulValueLen != sizeof value) return std::string("the key link's type does not read");
        std::memcpy(&value, cls->pValue, sizeof value);
        if (value != CKO_PRIVATE_KEY) return std::string("a key link names a private key (type=private)");
    }
    if (!p11_kit_uri_get_attribute(holder.uri, CKA_ID) && !p11_kit_uri_get_attribute(holder.uri, CKA_LABEL))
        return std::string("a key link names its key by id or object");
    return std::nullopt;
}

std::string modulePathOf(P11KitUri* uri) {
    const char* module = p11_kit_uri_get_module_path(uri);
    return module ? module : defaultModulePath();
}

// ---- modules ----------------------------------------------------------------

struct SlotList {
    PKCS11_SLOT* slots = nullptr;
    unsigned count = 0;
    int inUse = 0;  // live keys found in this list and calls using it (guarded by Module::mutex)
    // The presence generation (TokenSlot::generation) at which this list
    // last served each token's slot.
    std::map<CK_SLOT_ID, unsigned> seen;
};

// Our own session on a token's slot: it carries the login, and its end
// shows that the token was taken out.
struct TokenSlot {
    CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
    unsigned generation = 0;  // counts the sessions opened: one per presence of the token
};

struct Module {
    std::string path;
    PKCS11_CTX* ctx = nullptr;
    void* library = nullptr;
    CK_FUNCTION_LIST_PTR fn = nullptr;
    bool ownInitialization = false;  // our C_Initialize succeeded: ours to finalize
    int users = 0;                   // guarded by registryMutex

    std::mutex mutex;  // everything below, and every use of ctx and fn but signing
    std::vector<std::unique_ptr<SlotList>> lists;
    std::map<CK_SLOT_ID, TokenSlot> tokenSlots;
};

std::mutex registryMutex;
std::map<std::string, Module*>& registry() {
    static auto* modules = new std::map<std::string, Module*>;  // never destroyed: keys may outlive static destruction
    return *modules;
}

void unload(Module* m) {
    for (auto& [slot, state] : m->tokenSlots)
        if (state.session != CK_INVALID_HANDLE) m->fn->C_CloseSession(state.session);
    m->tokenSlots.clear();
    for (auto& list : m->lists)
        if (list->slots) PKCS11_release_all_slots(m->ctx, list->slots, list->count);
    m->lists.clear();
    if (m->ctx) {
        PKCS11_CTX_unload(m->ctx);
        PKCS11_CTX_free(m->ctx);
    }
    if (m->ownInitialization) m->fn->C_Finalize(nullptr);
    if (m->library) ::dlclose(m->library);
    ERR_clear_error();
    delete m;
}

// A counted use of a loaded module.
class ModuleRef {
public:
    ModuleRef() = default;
    ModuleRef(const ModuleRef& other) : m_(other.m_) {
        if (m_) {
            std::lock_guard lock(registryMutex);
            ++m_->users;
        }
    }
    ModuleRef& operator=(const ModuleRef&) = delete;
    ~ModuleRef() { reset(); }

    void reset() {
        if (!m_) return;
        std::lock_guard lock(registryMutex);
        if (--m_->users == 0) {
            registry().erase(m_->path);
            unload(m_);
        }
        m_ = nullptr;
    }

    // Loads the module or shares the loaded one.
    static Outcome open(const std::string& path, ModuleRef& out) {
        std::lock_guard lock(registryMutex);
        auto& modules = registry();
        if (auto it = modules.find(path); it != modules.end()) {
            ++it->second->users;
            out.m_ = it->second;
            return {};
        }
        if (::access(path.c_str(), R_OK) != 0)
            return failure(CryptErrc::KeyUnavailable, "the PKCS#11 module " + path +
                                                          " is not installed: install the driver of the smart card or token");
        auto* m = new Module;
        m->path = path;
        m->ctx = PKCS11_CTX_new();
        if (!m->ctx || PKCS11_CTX_load(m->ctx, path.c_str()) != 0) {
            ERR_clear_error();
            if (m->ctx) PKCS11_CTX_free(m->ctx);
            m->ctx = nullptr;
            delete m;
            return failure(CryptErrc::KeyUnavailable, "the PKCS#11 module " + path + " does not load");
        }
        // Our own handle on the same module: the same code, and for most modules the
        // same initialized instance (C_Initialize then answers "already initialized").
        // A proxy such as p11-kit's hands every caller its own instance, which we
        // initialize and finalize ourselves; the login still reaches the token.
        m->library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto getList = m->library ? reinterpret_cast<CK_C_GetFunctionList>(::dlsym(m->library, "C_GetFunctionList"))
                                  : nullptr;
        CK_RV rv = CKR_GENERAL_ERROR;
        if (getList && getList(&m->fn) == CKR_OK && m->fn) {
            CK_C_INITIALIZE_ARGS args{};
            args.flags = CKF_OS_LOCKING_OK;
            rv = m->fn->C_Initialize(&args);
            m->ownInitialization = rv == CKR_OK;
            if (rv == CKR_CRYPTOKI_ALREADY_INITIALIZED) rv = CKR_OK;
        }
        if (rv != CKR_OK) {
            m->fn = nullptr;
            unload(m);
            return failure(CryptErrc::KeyUnavailable, "the PKCS#11 module " + path + " does not start (error " +
                                                          hexOf(rv) + ")");
        }
        m->users = 1;
        modules[path] = m;
        out.m_ = m;
        return {};
    }

    Module* operator->() const { return m_; }
    Module& operator*() const { return *m_; }

private:
    Module* m_ = nullptr;
};

// A token seen through our own function list, fresh at each call.
struct PresentToken {
    CK_SLOT_ID slot;
    CK_TOKEN_INFO info;
    std::string label() const { return trimmed(info.label, sizeof info.label); }
};

std::vector<PresentToken> presentTokens(Module& m) {
    std::vector<PresentToken> out;
    CK_ULONG count = 0;
    if (m.fn->C_GetSlotList(CK_TRUE, nullptr, &count) != CKR_OK || count == 0 || count > 1024) return out;
    std::vector<CK_SLOT_ID> ids(count);
    if (m.fn->C_GetSlotList(CK_TRUE, ids.data(), &count) != CKR_OK) return out;
    ids.resize(std::min<std::size_t>(count, ids.size()));
    for (CK_SLOT_ID id : ids) {
        PresentToken t{id, {}};
        if (m.fn->C_GetTokenInfo(id, &t.info) == CKR_OK) out.push_back(t);
    }
    return out;
}

// A new slot list, seeing the tokens present now.
Outcome newList(Module& m, SlotList*& out) {
    auto list = std::make_unique<SlotList>();
    if (PKCS11_enumerate_slots(m.ctx, &list->slots, &list->count) != 0)
        return failure(CryptErrc::KeyUnavailable, "the slots of the PKCS#11 module " + m.path +
                                                      " cannot be read (error " + hexOf(libp11Error()) + ")");
    list->inUse = 1;
    out = list.get();
    m.lists.push_back(std::move(list));
    return {};
}

// A list for the token in `slot`: an idle one that served this presence of
// the token already, else a new one.
Outcome takeList(Module& m, CK_SLOT_ID slot, SlotList*& out) {
    const unsigned generation = m.tokenSlots[slot].generation;
    for (auto& list : m.lists) {
        auto seen = list->seen.find(slot);
        if (list->inUse != 0 || seen == list->seen.end() || seen->second != generation) continue;
        list->inUse = 1;
        out = list.get();
        return {};
    }
    if (Outcome o = newList(m, out); !o) return o;
    out->seen[slot] = generation;
    return {};
}

// The use of a list for one call (a key found in it counts once more).
struct ListLease {
    SlotList* list = nullptr;
    ~ListLease() {
        if (list) --list->inUse;
    }
};

// libp11's slot holding the token `t` (same label, maker, model and serial).
PKCS11_SLOT* librarySlotOf(const SlotList& list, const PresentToken& t) {
    auto same = [](const char* a, const unsigned char* b, std::size_t width) {
        return std::string(a ? a : "") == trimmed(b, width);
    };
    for (unsigned i = 0; i < list.count; ++i) {
        const PKCS11_TOKEN* tok = list.slots[i].token;
        if (!tok) continue;
        if (same(tok->label, t.info.label, sizeof t.info.label) &&
            same(tok->manufacturer, t.info.manufacturerID, sizeof t.info.manufacturerID) &&
            same(tok->model, t.info.model, sizeof t.info.model) &&
            same(tok->serialnr, t.info.serialNumber, sizeof t.info.serialNumber))
            return &list.slots[i];
    }
    return nullptr;
}

bool loggedIn(CK_STATE state) { return state == CKS_RO_USER_FUNCTIONS || state == CKS_RW_USER_FUNCTIONS; }

// Opens our session on the token `t`, or checks that the one we have still
// stands (a new one means the token was taken out and put back).
Outcome tokenSession(Module& m, const PresentToken& t, CK_SESSION_INFO& info) {
    TokenSlot& state = m.tokenSlots[t.slot];
    if (state.session != CK_INVALID_HANDLE && m.fn->C_GetSessionInfo(state.session, &info) == CKR_OK) return {};
    if (state.session != CK_INVALID_HANDLE) m.fn->C_CloseSession(state.session);
    state.session = CK_INVALID_HANDLE;
    ++state.generation;
    const std::string label = t.label();
    if (CK_RV rv = m.fn->C_OpenSession(t.slot, CKF_SERIAL_SESSION, nullptr, nullptr, &state.session); rv != CKR_OK) {
        state.session = CK_INVALID_HANDLE;
        return tokenFailure(rv, label, "opening a session");
    }
    if (CK_RV rv = m.fn->C_GetSessionInfo(state.session, &info); rv != CKR_OK)
        return tokenFailure(rv, label, "reading the session");
    return {};
}

PinTriesState triesStateOf(CK_FLAGS flags) {
    if (flags & CKF_USER_PIN_FINAL_TRY) return PinTriesState::FinalTry;
    if (flags & CKF_USER_PIN_COUNT_LOW) return PinTriesState::CountLow;
    return PinTriesState::Unknown;
}

std::string tokenName(const std::string& label, const std::string& serial) {
    std::string text = "the token \"" + printable(label) + "\"";
    if (!serial.empty()) text += " (serial " + printable(serial) + ")";
    return text;
}

Outcome pinBlocked(const std::string& label, const std::string& serial) {
    return failure(CryptErrc::KeyUnavailable,
                   "the PIN of " + tokenName(label, serial) +
                       " is blocked after too many wrong tries: unblock it with the card's PUK (its "
                       "administrator PIN) in the card maker's tool before signing again");
}

// The PINs a token refused during one login, as digests: a PIN given again
// is not tried again. Wiped when the login ends.
struct RefusedPins {
    std::vector<std::array<unsigned char, SHA256_DIGEST_LENGTH>> digests;
    ~RefusedPins() {
        for (auto& d : digests) OPENSSL_cleanse(d.data(), d.size());
    }
    static std::array<unsigned char, SHA256_DIGEST_LENGTH> digestOf(const std::string& pin) {
        std::array<unsigned char, SHA256_DIGEST_LENGTH> d{};
        SHA256(reinterpret_cast<const unsigned char*>(pin.data()), pin.size(), d.data());
        return d;
    }
    bool contains(const std::array<unsigned char, SHA256_DIGEST_LENGTH>& d) const {
        return std::any_of(digests.begin(), digests.end(),
                           [&](const auto& x) { return CRYPTO_memcmp(x.data(), d.data(), d.size()) == 0; });
    }
};

// Unlocks the token `t` unless it needs no login or is unlocked already. Our
// session on the token makes the login, which lasts while the application
// has a session there: until the module is unloaded.
//
// One C_Login per PIN the user gave: the token counts every refused login
// against the card's few tries, so a PIN is never sent twice, and before each
// ask the token's flags are read again so that the prompt can say "few tries
// left" or "final try", and a blocked PIN is told without asking.
Outcome ensureLogin(Module& m, const PresentToken& t, const PinRequest* ask, int maxAttempts) {
    CK_SESSION_INFO info{};
    if (Outcome o = tokenSession(m, t, info); !o) return o;
    if (!(t.info.flags & CKF_LOGIN_REQUIRED)) return {};
    const std::string label = t.label();
    const std::string serial = trimmed(t.info.serialNumber, sizeof t.info.serialNumber);
    const CK_SESSION_HANDLE session = m.tokenSlots[t.slot].session;
    if (loggedIn(info.state)) return {};
    if (!ask || !*ask)
        return failure(CryptErrc::PromptUnavailable,
                       tokenName(label, serial) + " needs its PIN and nothing can ask for it");
    RefusedPins refused;
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        CK_TOKEN_INFO now{};
        if (CK_RV rv = m.fn->C_GetTokenInfo(t.slot, &now); rv != CKR_OK) return tokenFailure(rv, label, "reading its state");
        if (now.flags & CKF_USER_PIN_LOCKED) return pinBlocked(label, serial);
        PinAsk request{label, serial, attempt, triesStateOf(now.flags)};
        std::string pin;
        pin.reserve(256);
        const bool given = (*ask)(request, pin);
        if (!given) {
            wipe(pin);
            return failure(CryptErrc::Cancelled, "the PIN prompt for " + tokenName(label, serial) + " was cancelled");
        }
        auto digest = RefusedPins::digestOf(pin);
        if (refused.contains(digest)) {
            wipe(pin);
            OPENSSL_cleanse(digest.data(), digest.size());
            return failure(CryptErrc::BadPassphrase, "the PIN given is the one " + tokenName(label, serial) +
                                                         " has just refused; it was not tried again");
        }
        const CK_RV rv = m.fn->C_Login(session, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(pin.data()),
                                       static_cast<CK_ULONG>(pin.size()));
        wipe(pin);
        if (rv == CKR_OK || rv == CKR_USER_ALREADY_LOGGED_IN) {
            OPENSSL_cleanse(digest.data(), digest.size());
            return {};
        }
        if (rv == CKR_PIN_LOCKED) return pinBlocked(label, serial);
        if (tokenErrorCode(static_cast<std::uint32_t>(rv)) != CryptErrc::BadPassphrase) {
            OPENSSL_cleanse(digest.data(), digest.size());
            return tokenFailure(rv, label, "logging in");
        }
        refused.digests.push_back(digest);
        OPENSSL_cleanse(digest.data(), digest.size());
    }
    return failure(CryptErrc::BadPassphrase, "the PIN does not unlock " + tokenName(label, serial));
}

// ---- keys -------------------------------------------------------------------

// What a token key's EVP_PKEY holds: its module and the slot list its libp11
// objects live in. The list's count of live keys is kept by whoever makes or
// frees a hold, under the module's lock.
struct KeyHold {
    ModuleRef module;
    SlotList* list;
};

// A new hold, or nullptr when memory runs out (copying the ModuleRef takes
// the registry lock and allocates nothing).
KeyHold* newKeyHold(const ModuleRef& module, SlotList* list) noexcept {
    return new (std::nothrow) KeyHold{module, list};
}

void freeKeyHold(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
    auto* hold = static_cast<KeyHold*>(ptr);
    if (!hold) return;  // any other EVP_PKEY of the process
    {
        std::lock_guard lock(hold->module->mutex);
        --hold->list->inUse;
    }
    delete hold;  // may unload the module: outside its lock
}

// EVP_PKEY_dup copies ex_data pointers; the copy gets a hold of its own.
// Called from OpenSSL's C code, so nothing may throw: the copy is made first
// (a failure leaves the count untouched and the duplication fails), and the
// list's count is raised only for a hold that exists. (OpenSSL copies no
// token RSA key, and libp11's EC keys share their token data with a copy, so
// this runs only for a caller that copies an EC token key.)
int dupKeyHold(CRYPTO_EX_DATA*, const CRYPTO_EX_DATA*, void** from, int, long, void*) {
    if (!from || !*from) return 1;
    const auto* hold = static_cast<const KeyHold*>(*from);
    KeyHold* copy = newKeyHold(hold->module, hold->list);
    if (!copy) {
        *from = nullptr;  // the copy must not share, and later free, the original's hold
        return 0;
    }
    {
        std::lock_guard lock(hold->module->mutex);
        ++hold->list->inUse;
    }
    *from = copy;
    return 1;
}

int keyHoldIndex() {
    static const int index =
        CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_EVP_PKEY, 0, nullptr, nullptr, dupKeyHold, freeKeyHold);
    return index;
}

bool sameBytes(const CK_ATTRIBUTE* a, const void* data, std::size_t size) {
    return a->ulValueLen == size && (size == 0 || std::memcmp(a->pValue, data, size) == 0);
}

bool keyMatches(P11KitUri* uri, const PKCS11_KEY& key) {
    if (CK_ATTRIBUTE* id = p11_kit_uri_get_attribute(uri, CKA_ID); id && !sameBytes(id, key.id, key.id_len))
        return false;
    if (CK_ATTRIBUTE* label = p11_kit_uri_get_attribute(uri, CKA_LABEL);
        label && !sameBytes(label, key.label, key.label ? std::strlen(key.label) : 0))
        return false;
    return true;
}

// Our own EVP_PKEY over libp11's RSA or EC key (libp11 keeps its EVP_PKEY in
// its slot objects; ours carries the session hold and is freed by its user).
// The legacy accessors are the only way to share those method-backed keys.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
EVP_PKEY* wrapKey(EVP_PKEY* libraryKey) {
    EVP_PKEY* ours = EVP_PKEY_new();
    if (!ours) return nullptr;
    bool ok = false;
    if (EVP_PKEY_get_base_id(libraryKey) == EVP_PKEY_RSA) {
        RSA* rsa = EVP_PKEY_get1_RSA(libraryKey);
        ok = rsa && EVP_PKEY_assign_RSA(ours, rsa) == 1;
        if (!ok) RSA_free(rsa);
    } else if (EVP_PKEY_get_base_id(libraryKey) == EVP_PKEY_EC) {
        EC_KEY* ec = EVP_PKEY_get1_EC_KEY(libraryKey);
        ok = ec && EVP_PKEY_assign_EC_KEY(ours, ec) == 1;
        if (!ok) EC_KEY_free(ec);
    }
    if (!ok) {
        EVP_PKEY_free(ours);
        return nullptr;
    }
    return ours;
}
#pragma GCC diagnostic pop

// The first present token that `uri` matches.
std::optional<PresentToken> matchingToken(Module& m, P11KitUri* uri) {
    for (const PresentToken& t : presentTokens(m)) {
        if (!(t.info.flags & CKF_TOKEN_INITIALIZED)) continue;
        CK_TOKEN_INFO info = t.info;
        if (p11_kit_uri_match_token_info(uri, &info) == 1) return t;
    }
    return std::nullopt;
}

std::string tokenDescription(P11KitUri* uri) {
    CK_TOKEN_INFO* wanted = p11_kit_uri_get_token_info(uri);
    std::string label = wanted ? trimmed(wanted->label, sizeof wanted->label) : std::string();
    std::string serial = wanted ? trimmed(wanted->serialNumber, sizeof wanted->serialNumber) : std::string();
    if (label.empty()) return serial.empty() ? std::string("the token") : "the token of serial " + printable(serial);
    return tokenName(label, serial);
}

Outcome loadKeyIn(std::string_view text, const PinRequest* ask, int maxAttempts, EVP_PKEY** key) {
    UriHolder uri;
    if (auto problem = parseKeyUri(text, uri)) return failure(CryptErrc::InvalidArgument, *problem);
    ModuleRef module;
    if (Outcome o = ModuleRef::open(modulePathOf(uri.uri), module); !o) return o;

    std::lock_guard lock(module->mutex);
    std::optional<PresentToken> token = matchingToken(*module, uri.uri);
    if (!token)
        return failure(CryptErrc::KeyUnavailable,
                       tokenDescription(uri.uri) + " is not present: insert the smart card or token, or check its reader");
    if (Outcome o = ensureLogin(*module, *token, ask, maxAttempts); !o) return o;

    ListLease lease;
    if (Outcome o = takeList(*module, token->slot, lease.list); !o) return o;
    PKCS11_SLOT* slot = librarySlotOf(*lease.list, *token);
    if (!slot)
        return failure(CryptErrc::KeyUnavailable, "the token \"" + printable(token->label()) + "\" was taken out");
    PKCS11_KEY* keys = nullptr;
    unsigned keyCount = 0;
    if (PKCS11_enumerate_keys(slot->token, &keys, &keyCount) != 0)
        return tokenFailure(libp11Error(), token->label(), "listing its keys");
    PKCS11_KEY* found = nullptr;
    for (unsigned i = 0; i < keyCount && !found; ++i)
        if (keys[i].isPrivate && keyMatches(uri.uri, keys[i])) found = &keys[i];
    if (!found)
        return failure(CryptErrc::NotFound, "the token \"" + printable(token->label()) +
                                                "\" holds no private key matching the certificate's link");
    EVP_PKEY* libraryKey = PKCS11_get_private_key(found);
    if (!libraryKey) return tokenFailure(libp11Error(), token->label(), "reading the key");
    EVP_PKEY* ours = wrapKey(libraryKey);
    EVP_PKEY_free(libraryKey);
    if (!ours) return failure(CryptErrc::Unsupported, "the key on the token is neither RSA nor EC");
    const int index = keyHoldIndex();
    auto* hold = new KeyHold{module, lease.list};
    ++lease.list->inUse;
    if (index < 0 || EVP_PKEY_set_ex_data(ours, index, hold) != 1) {
        --lease.list->inUse;
        delete hold;  // `module` still counts a use: this never unloads
        EVP_PKEY_free(ours);
        return failure(CryptErrc::Internal, "the key cannot keep its token session");
    }
    ERR_clear_error();
    *key = ours;
    return {};
}

}  // namespace

std::string defaultModulePath() { return ORV_DEFAULT_PKCS11_MODULE; }

std::optional<std::string> uriProblem(std::string_view uri) {
    try {
        UriHolder holder;
        return parseKeyUri(uri, holder);
    } catch (const std::exception&) {
        return std::string("out of memory");
    }
}

Outcome loadKey(std::string_view uri, const PinRequest* ask, int maxAttempts, EVP_PKEY** key) noexcept {
    try {
        *key = nullptr;
        Outcome o = loadKeyIn(uri, ask, maxAttempts, key);
        ERR_clear_error();
        return o;
    } catch (const std::exception& e) {
        ERR_clear_error();
        return failure(CryptErrc::Internal, e.what());
    }
}

Outcome findToken(std::string_view text) noexcept {
    try {
        UriHolder uri;
        if (auto problem = parseKeyUri(text, uri)) return failure(CryptErrc::InvalidArgument, *problem);
        ModuleRef module;
        if (Outcome o = ModuleRef::open(modulePathOf(uri.uri), module); !o) return o;
        std::lock_guard lock(module->mutex);
        const bool present = matchingToken(*module, uri.uri).has_value();
        ERR_clear_error();
        if (!present) return failure(CryptErrc::KeyUnavailable, tokenDescription(uri.uri) + " is not present");
        return {};
    } catch (const std::exception& e) {
        ERR_clear_error();
        return failure(CryptErrc::Internal, e.what());
    }
}

namespace {

std::optional<std::string> keyUriFor(const std::string& modulePath, const PresentToken& t, const PKCS11_KEY& key) {
    UriHolder holder;
    if (!holder.uri) return std::nullopt;
    CK_TOKEN_INFO* info = p11_kit_uri_get_token_info(holder.uri);
    std::memcpy(info->label, t.info.label, sizeof info->label);
    std::memcpy(info->manufacturerID, t.info.manufacturerID, sizeof info->manufacturerID);
    std::memcpy(info->model, t.info.model, sizeof info->model);
    std::memcpy(info->serialNumber, t.info.serialNumber, sizeof info->serialNumber);
    CK_ATTRIBUTE id{CKA_ID, key.id, static_cast<CK_ULONG>(key.id_len)};
    if (key.id_len > 0) p11_kit_uri_set_attribute(holder.uri, &id);
    if (key.label && key.label[0]) {
        CK_ATTRIBUTE label{CKA_LABEL, key.label, static_cast<CK_ULONG>(std::strlen(key.label))};
        p11_kit_uri_set_attribute(holder.uri, &label);
    }
    CK_OBJECT_CLASS cls = CKO_PRIVATE_KEY;
    CK_ATTRIBUTE type{CKA_CLASS, &cls, sizeof cls};
    p11_kit_uri_set_attribute(holder.uri, &type);
    // Without module-path a link follows the system's module configuration.
    if (modulePath != defaultModulePath()) p11_kit_uri_set_module_path(holder.uri, modulePath.c_str());
    char* text = nullptr;
    if (p11_kit_uri_format(holder.uri, P11_KIT_URI_FOR_ANY, &text) != P11_KIT_URI_OK || !text) return std::nullopt;
    std::string out(text);
    std::free(text);
    if (uriProblem(out)) return std::nullopt;
    return out;
}

// Whether the token `t` is the one the scan was asked for: every token when
// `wanted` is empty, else the token a pkcs11: URI names, or the one whose
// label or serial number is `wanted`.
struct TokenChoice {
    std::string wanted;
    UriHolder uri;
    bool isUri = false;

    std::optional<std::string> prepare() {
        if (!startsWithNoCase(wanted, "pkcs11:")) return std::nullopt;
        isUri = true;
        if (wanted.size() > MaxUriSize) return std::string("the token's URI is too long");
        if (!uri.uri) return std::string("out of memory");
        const int rc = p11_kit_uri_parse(wanted.c_str(), P11_KIT_URI_FOR_TOKEN, uri.uri);
        if (rc != P11_KIT_URI_OK) return std::string("the token's URI does not read: ") + p11_kit_uri_message(rc);
        if (p11_kit_uri_get_pin_value(uri.uri) || p11_kit_uri_get_pin_source(uri.uri))
            return std::string("a PIN is never given in a token's URI");
        return std::nullopt;
    }

    bool chooses(const PresentToken& t) {
        if (wanted.empty()) return true;
        if (isUri) {
            CK_TOKEN_INFO info = t.info;
            return p11_kit_uri_match_token_info(uri.uri, &info) == 1;
        }
        return t.label() == wanted || trimmed(t.info.serialNumber, sizeof t.info.serialNumber) == wanted;
    }
};

// The certificates of the unlocked (or open) token `t` that have their key.
Outcome collectCertificates(const std::string& modulePath, const PresentToken& t, PKCS11_SLOT* slot,
                            std::vector<FoundCertificate>& found) {
    PKCS11_CERT* certs = nullptr;
    unsigned certCount = 0;
    PKCS11_KEY* keys = nullptr;
    unsigned keyCount = 0;
    if (PKCS11_enumerate_certs(slot->token, &certs, &certCount) != 0)
        return tokenFailure(libp11Error(), t.label(), "listing its certificates");
    if (PKCS11_enumerate_keys(slot->token, &keys, &keyCount) != 0)
        return tokenFailure(libp11Error(), t.label(), "listing its keys");
    for (unsigned c = 0; c < certCount; ++c) {
        const PKCS11_CERT& cert = certs[c];
        if (!cert.x509 || cert.id_len == 0) continue;
        for (unsigned k = 0; k < keyCount; ++k) {
            const PKCS11_KEY& key = keys[k];
            if (!key.isPrivate || key.id_len != cert.id_len || std::memcmp(key.id, cert.id, cert.id_len) != 0)
                continue;
            EVP_PKEY* evp = PKCS11_get_private_key(const_cast<PKCS11_KEY*>(&key));
            const bool belongs = evp && X509_check_private_key(cert.x509, evp) == 1;
            EVP_PKEY_free(evp);
            ERR_clear_error();
            if (!belongs) continue;
            auto uri = keyUriFor(modulePath, t, key);
            if (!uri) continue;
            unsigned char* der = nullptr;
            const int len = i2d_X509(cert.x509, &der);
            if (len <= 0) continue;
            found.push_back(FoundCertificate{std::vector<std::uint8_t>(der, der + len), *uri, t.label()});
            OPENSSL_free(der);
            break;
        }
    }
    return {};
}

Outcome scanIn(const std::string& modulePath, const ScanRequest& request, std::vector<FoundCertificate>& found,
               std::vector<SkippedToken>& skipped) {
    TokenChoice choice;
    choice.wanted = request.token;
    if (auto problem = choice.prepare()) return failure(CryptErrc::InvalidArgument, *problem);
    ModuleRef module;
    if (Outcome o = ModuleRef::open(modulePath, module); !o) return o;
    std::lock_guard lock(module->mutex);

    std::vector<PresentToken> chosen;
    for (const PresentToken& t : presentTokens(*module))
        if ((t.info.flags & CKF_TOKEN_INITIALIZED) && choice.chooses(t)) chosen.push_back(t);
    if (chosen.empty())
        return failure(CryptErrc::KeyUnavailable,
                       request.token.empty()
                           ? "no token is present in the readers of the PKCS#11 module " + modulePath
                           : "no token present matches \"" + printable(request.token) + "\"");
    // One PIN for several locked tokens would spend a try on each card it
    // does not belong to: the token must be chosen first.
    if (request.pin) {
        const auto locked = std::count_if(chosen.begin(), chosen.end(), [](const PresentToken& t) {
            return (t.info.flags & CKF_LOGIN_REQUIRED) != 0;
        });
        if (locked > 1)
            return failure(CryptErrc::InvalidArgument,
                           std::to_string(locked) + " tokens need a PIN: choose the one this PIN belongs to with "
                                                    "--token (its label, serial number or pkcs11: URI), or let "
                                                    "each token's PIN be asked");
    }

    ListLease lease;
    if (Outcome o = newList(*module, lease.list); !o) return o;
    // A given PIN is tried once: a PIN read from a file is the same at every try.
    const std::string* pin = request.pin;
    PinRequest givenPin = [pin](const PinAsk&, std::string& out) {
        out.assign(*pin);
        return true;
    };
    for (const PresentToken& t : chosen) {
        PKCS11_SLOT* slot = librarySlotOf(*lease.list, t);
        if (!slot) continue;
        const PinRequest* ask = request.pin ? &givenPin : request.ask;
        const int attempts = request.pin ? 1 : KeyProvider::MaxPassphraseAttempts;
        if (Outcome o = ensureLogin(*module, t, ask, attempts); !o) {
            // A given PIN that fails ends the scan; without a PIN or request a
            // locked token simply shows fewer keys; a token whose asked PIN
            // is not given is passed over, and the others are still scanned.
            if (request.pin) return o;
            const bool nothingAsks = !request.ask && *o.error == CryptErrc::PromptUnavailable;
            if (!nothingAsks) {
                skipped.push_back(SkippedToken{t.label(), trimmed(t.info.serialNumber, sizeof t.info.serialNumber),
                                               *o.error, o.message});
                continue;
            }
        }
        lease.list->seen[t.slot] = module->tokenSlots[t.slot].generation;
        if (Outcome o = collectCertificates(modulePath, t, slot, found); !o) return o;
    }
    return {};
}

}  // namespace

Outcome scan(const std::string& modulePath, const ScanRequest& request, std::vector<FoundCertificate>& found,
             std::vector<SkippedToken>& skipped) noexcept {
    try {
        found.clear();
        skipped.clear();
        if (modulePath.empty() || modulePath[0] != '/')
            return failure(CryptErrc::InvalidArgument, "the PKCS#11 module is given by its absolute path");
        Outcome o = scanIn(modulePath, request, found, skipped);
        if (!o) found.clear();
        ERR_clear_error();
        return o;
    } catch (const std::exception& e) {
        found.clear();
        ERR_clear_error();
        return failure(CryptErrc::Internal, e.what());
    }
}

}  // namespace orv::crypt::process
