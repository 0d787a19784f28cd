#pragma once
// Private. The part of platform/crypt that must exist once per process, built
// as its own shared object (orv_platform_crypt_process, never unloaded):
//
// - the process-wide passphrase prompt. Every in-process server keeps its own
//   hidden copy of platform/crypt, so a prompt kept in that copy would never
//   see the one the host program sets;
// - the PKCS#11 modules and token sessions. A module is initialized once per
//   process and every key taken from it shares that; two copies each loading
//   the module would finalize it under each other's keys. The EVP_PKEY of a
//   token key frees its session through an ex_data callback that OpenSSL
//   calls for every EVP_PKEY it frees, so that callback must live in code
//   that is never unloaded;
// - the confirmation of TrustGate. The host (the desktop, a tool, a test)
//   registers it, and a "Root" add made by a server's copy must reach it.
//
// The functions here never throw: they give an Outcome that the static
// library turns into a CryptError.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/types.h>

#include "platform/crypt/CryptError.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/TrustGate.h"

namespace orv::crypt::process {

// ---- the passphrase prompt ------------------------------------------------

void setPassphrasePrompt(PassphrasePrompt prompt);
PassphrasePrompt passphrasePrompt();

// ---- the ROOT confirmation -----------------------------------------------

// Installs `confirmation` (empty: none) and gives back the one it replaces,
// so that the caller destroys that outside the lock.
TrustGate::Confirmation exchangeRootConfirmation(TrustGate::Confirmation confirmation);
// A copy of the current callback, to be called without holding any lock.
TrustGate::Confirmation rootConfirmation();
bool hasRootConfirmation();

// ---- tokens ---------------------------------------------------------------

struct Outcome {
    std::optional<CryptErrc> error;  // nullopt: success
    std::string message;
    explicit operator bool() const { return !error; }
};

// One ask for the PIN of a token: which token, which ask (1, 2, ...), and
// what the token said about its remaining tries just before.
struct PinAsk {
    std::string tokenLabel;
    std::string tokenSerial;
    int attempt = 1;
    PinTriesState triesState = PinTriesState::Unknown;
};

// Asks for a PIN. Assigns it to `pin` in one go and returns true; false when
// the user cancelled. The caller of the request wipes `pin`.
using PinRequest = std::function<bool(const PinAsk& ask, std::string& pin)>;

// The p11-kit proxy, which reaches every module the system registers.
std::string defaultModulePath();

// Why `uri` is not a key link we accept; nullopt when it is. Accepted:
// "pkcs11:" with the path attributes token, manufacturer, model, serial, id,
// object and type (which must be "private"), at least one of id and object,
// and the query attribute module-path (an absolute path). A PIN (pin-value,
// pin-source) is never accepted in a link, nor any other attribute.
std::optional<std::string> uriProblem(std::string_view uri);

// Takes the private key that `uri` names. Logs in to its token when the
// token needs it and is not unlocked yet, asking `ask` up to `maxAttempts`
// times (no request: PromptUnavailable). Each PIN given is tried once: one
// equal to a PIN the token refused in this call is not tried again, and the
// token's flags are read before each ask (a blocked PIN asks nothing). On
// success `*key` is a new EVP_PKEY that signs on the token and keeps the
// token's session open until it is freed; the module stays loaded, and the
// token unlocked, while any such key lives.
Outcome loadKey(std::string_view uri, const PinRequest* ask, int maxAttempts, EVP_PKEY** key) noexcept;

// Success when the module of `uri` loads and a token matching `uri` is
// present. Never logs in.
Outcome findToken(std::string_view uri) noexcept;

struct FoundCertificate {
    std::vector<std::uint8_t> der;
    std::string keyUri;
    std::string tokenLabel;
};

// A token the scan passed over because it could not be unlocked.
struct SkippedToken {
    std::string tokenLabel;
    std::string tokenSerial;
    CryptErrc code;
    std::string message;
};

struct ScanRequest {
    // Tried once on the one token that needs a login (several such tokens
    // with one PIN: InvalidArgument, nothing tried).
    const std::string* pin = nullptr;
    // Else asks each token's PIN on its own; a token whose PIN is not given
    // (cancelled, wrong, blocked) is skipped and listed.
    const PinRequest* ask = nullptr;
    // The token to scan: its label, its serial number or a pkcs11: URI
    // naming it; empty for every token.
    std::string token;
};

// Every certificate on the chosen initialized tokens of `modulePath` that has
// a private key of the same CKA_ID holding the certificate's public key.
// Without a PIN or a request, only keys visible without a login count.
// Failures: the module (KeyUnavailable), no token matching `token`
// (KeyUnavailable), the given PIN refused (BadPassphrase; one try, so a wrong
// PIN from a file never uses up a card's tries).
Outcome scan(const std::string& modulePath, const ScanRequest& request, std::vector<FoundCertificate>& found,
             std::vector<SkippedToken>& skipped) noexcept;

}  // namespace orv::crypt::process
