#pragma once
// Keys on smart cards and tokens, reached through PKCS#11 (where Windows uses
// a smart-card cryptographic provider). A certificate in a store is linked to
// its key on a token by a key link of kind Pkcs11 whose location is a PKCS#11
// URI (RFC 7512) naming the token and the key:
//
//   pkcs11:model=...;manufacturer=...;serial=...;token=<label>;id=%01;object=<key label>;type=private
//   [?module-path=/absolute/path/to/module.so]
//
// Without module-path the key is looked for through the system's p11-kit
// proxy, which reaches every module the system registers (OpenSC and the
// card makers' drivers register there). A link never holds a PIN.
//
// The PIN is asked through the passphrase prompt (KeyProvider), with
// PassphraseRequest::tokenLabel, tokenSerial and triesState set. It is handed
// to the token's login and wiped at once; it is never kept, by us or by the
// PKCS#11 library. Each PIN typed is one login, never repeated: a card that
// allows three tries is never blocked by one call with one wrong PIN. A token
// stays unlocked while a key taken from its module is alive (the PrivateKey,
// or its EVP_PKEY when a caller keeps a reference), and is logged out when
// the last such key of the module is freed; a key taken while the token is
// unlocked does not ask again.

#include <string>
#include <string_view>
#include <vector>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/KeyProviderLink.h"
#include "platform/crypt/PrivateKey.h"
#include "platform/crypt/Secret.h"
#include "platform/crypt/StoreScope.h"

namespace orv::crypt {

struct TokenCertificate {
    CertificateContext certificate;  // with the key link in its properties
    KeyProviderLink keyLink;
    std::string tokenLabel;
};

// What a token scan looks at and how it unlocks the tokens.
struct TokenScanOptions {
    // The token to scan: its label, its serial number or a pkcs11: URI naming
    // it (without a PIN); empty: every token of the module.
    std::string token;
    // A PIN given beforehand (file, standard input): tried once, on the one
    // chosen token that needs a login; with several such tokens the scan
    // refuses (InvalidArgument) before trying anything.
    const Secret* pin = nullptr;
    // Without a PIN: asks each locked token's PIN on its own
    // (PassphraseRequest with tokenLabel and tokenSerial; keyDescription
    // empty). Without either, a locked token shows only what it shows
    // without a login.
    const PassphrasePrompt* prompt = nullptr;
};

// A token the scan passed over: its PIN was not given (cancelled, wrong,
// blocked, no prompt could ask) or it failed.
struct SkippedToken {
    std::string tokenLabel;
    std::string tokenSerial;
    CryptErrc code;
    std::string message;
};

class Pkcs11KeyProvider {
public:
    // The system's p11-kit proxy module.
    static std::string defaultModulePath();

    // Whether `uri` is a key link this provider accepts (see above: the
    // attributes token, manufacturer, model, serial, id, object, type=private
    // and module-path, an absolute path; id or object present; never a PIN).
    // `problem` receives the reason when not.
    static bool isValidKeyUri(std::string_view uri, std::string* problem = nullptr);

    // CryptAcquireCertificatePrivateKey's reach for a token key, without a
    // PIN: the link's module loads and a token matching it is present.
    // Never throws.
    static bool isTokenPresent(const KeyProviderLink& link) noexcept;

    // Takes the key on the token. `prompt` asks the PIN when the token is
    // locked (nullptr or empty: PromptUnavailable), at most
    // KeyProvider::MaxPassphraseAttempts times, one login per answer.
    // Throws InvalidArgument (not a Pkcs11 link or a URI refused),
    // KeyUnavailable (module missing or not loading, no such token present,
    // PIN blocked or expired, token failing), BadPassphrase (every PIN given
    // was wrong, or a refused PIN given again), Cancelled (prompt gave
    // nullopt; an exception thrown by the prompt passes through instead),
    // NotFound (the token holds no such key), Unsupported (neither RSA nor EC).
    static PrivateKey load(const KeyProviderLink& link, const std::string& description,
                           const PassphrasePrompt* prompt);

    // The certificates on the tokens of `modulePath` (absolute) that have a
    // private key of the same id holding their public key, each with the
    // link to that key (which names the token by label, maker, model and
    // serial, so two cards of one label stay apart). Tokens whose asked PIN
    // is not given are passed over and listed in `skipped`. Throws
    // KeyUnavailable (module; no token, or none matching options.token),
    // BadPassphrase (the given PIN refused), InvalidArgument (a module path
    // not absolute, a token URI that does not read, one PIN for several
    // locked tokens), an exception of the prompt.
    static std::vector<TokenCertificate> scan(const std::string& modulePath, const TokenScanOptions& options,
                                              std::vector<SkippedToken>* skipped = nullptr);
    // Every token, unlocked with `pin` when it needs a login (see above).
    static std::vector<TokenCertificate> scan(const std::string& modulePath, const Secret* pin = nullptr);

    // scan(), then adds every certificate found to the store with its key
    // link (an existing one keeps its other properties and takes the link).
    // Nothing is added when the scan fails. Gives what was found, each with
    // the stored context. Throws as scan() and CertificateStore::addAll.
    static std::vector<TokenCertificate> importCertificates(const std::string& modulePath, const Secret* pin,
                                                            StoreScope scope, std::string_view storeName);
    static std::vector<TokenCertificate> importCertificates(const std::string& modulePath,
                                                            const TokenScanOptions& options, StoreScope scope,
                                                            std::string_view storeName,
                                                            std::vector<SkippedToken>* skipped = nullptr);
};

}  // namespace orv::crypt
