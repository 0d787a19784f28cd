#pragma once
// What the files of the token sessions share: the loaded modules, the tokens
// seen through them, and the messages about both. Internal to the process
// module of platform/crypt.

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <libp11.h>
#include <openssl/err.h>
#include <p11-kit/pkcs11.h>
#include <p11-kit/uri.h>

#include "TokenSessions.h"

namespace orv::crypt::process {

// Hidden: shared by the files of this module, never exported by its shared object.
namespace detail __attribute__((visibility("hidden"))) {

constexpr std::size_t MaxUriSize = 4096;

Outcome failure(CryptErrc code, std::string message);
std::string trimmed(const unsigned char* text, std::size_t width);
std::string printable(std::string text);
std::string hexOf(unsigned long value);
Outcome tokenFailure(CK_RV rv, const std::string& label, const char* doing);
CK_RV libp11Error();
std::string tokenName(const std::string& label, const std::string& serial);

struct UriHolder {
    P11KitUri* uri = p11_kit_uri_new();
    ~UriHolder() { p11_kit_uri_free(uri); }
};

bool startsWithNoCase(std::string_view s, std::string_view prefix);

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

extern std::mutex registryMutex;
std::map<std::string, Module*>& registry();
void unload(Module* m);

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

std::vector<PresentToken> presentTokens(Module& m);
Outcome newList(Module& m, SlotList*& out);
PKCS11_SLOT* librarySlotOf(const SlotList& list, const PresentToken& t);
Outcome ensureLogin(Module& m, const PresentToken& t, const PinRequest* ask, int maxAttempts);

// The use of a list for one call (a key found in it counts once more).
struct ListLease {
    SlotList* list = nullptr;
    ~ListLease() {
        if (list) --list->inUse;
    }
};

}  // namespace detail

}  // namespace orv::crypt::process
