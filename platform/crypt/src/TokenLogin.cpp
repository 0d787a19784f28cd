// The login on a token: one C_Login per PIN the user gave.
#include <algorithm>
#include <array>
#include <string>

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "TokenSessionParts.h"
#include "platform/crypt/TokenErrorTable.h"

namespace orv::crypt::process {

using namespace detail;

namespace {

void wipe(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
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

}  // namespace

namespace detail {

std::string tokenName(const std::string& label, const std::string& serial) {
    std::string text = "the token \"" + printable(label) + "\"";
    if (!serial.empty()) text += " (serial " + printable(serial) + ")";
    return text;
}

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

}  // namespace detail

}  // namespace orv::crypt::process
