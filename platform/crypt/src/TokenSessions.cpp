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

#include "TokenSessionParts.h"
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

namespace detail {

Outcome failure(CryptErrc code, std::string message) { return Outcome{code, std::move(message)}; }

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

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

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

}  // namespace detail

using namespace detail;

namespace {

// ---- URIs -------------------------------------------------------------------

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

}  // namespace orv::crypt::process
