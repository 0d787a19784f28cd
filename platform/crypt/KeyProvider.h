#pragma once
// The private keys of certificates (CryptAcquireCertificatePrivateKey and the
// key-provider property). A key is a PKCS#8 file (DER, plain or encrypted)
// named by the SHA-1 of its public key in orv::os::userKeyDir():
//   <userKeyDir>/<SHA1 of subjectPublicKey>.p8     mode 0600, folder 0700
// Loading refuses a file or folder that group or others may access, a file
// that is not a regular file of the user, and a link that leaves the folder.
// Keys of kind Pkcs11 live on smart cards and tokens: see Pkcs11KeyProvider.h.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <openssl/types.h>

#include "platform/crypt/Bytes.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/DigestAlgorithm.h"
#include "platform/crypt/KeyProviderLink.h"
#include "platform/crypt/PrivateKey.h"
#include "platform/crypt/Secret.h"

namespace orv::crypt {

// What a token said about its user PIN before this ask (its CKF_USER_PIN_*
// flags): the prompt must say so, since a wrong PIN now may block the card.
enum class PinTriesState {
    Unknown,   // a key file, or the token says nothing
    CountLow,  // a wrong PIN was given since the last right one: few tries are left
    FinalTry,  // one more wrong PIN blocks the PIN
};

struct PassphraseRequest {
    std::string keyDescription;  // the certificate's display name, or the key file name
    int attempt = 1;             // 1 for the first ask, then 2, 3 after a wrong passphrase
    std::string tokenLabel;      // a token's PIN is asked: the token's label; empty for a key file
    std::string tokenSerial;     // the token's serial number (two cards may share a label)
    PinTriesState triesState = PinTriesState::Unknown;
};

// The text a prompt shows for `request` (the key or token, the certificate,
// a wrong answer before, and the token's remaining-tries state), in lines.
std::string passphraseRequestText(const PassphraseRequest& request);

// Asks for the passphrase of an encrypted key or the PIN of a token. nullopt
// means the user cancelled (the operation then throws CryptError Cancelled,
// never BadPassphrase). The Secret is wiped as soon as it has been used. A
// prompt that cannot ask at all throws CryptError PromptUnavailable.
//
// Every answer is tried once: an answer equal to one already refused in the
// same operation is not tried again (it ends the operation as BadPassphrase),
// so a prompt that keeps giving one wrong PIN spends one try of the card.
using PassphrasePrompt = std::function<std::optional<Secret>(const PassphraseRequest&)>;

class KeyProvider {
public:
    static constexpr int MaxPassphraseAttempts = 3;
    static constexpr std::size_t MaxKeyFileSize = 64 * 1024;

    // The process-wide prompt (the desktop's dialog). An empty function
    // removes it, and the default prompt answers again (DefaultPrompt.h: the
    // pinentry program, else the controlling terminal). Thread-safe. It is one for the whole process, in-process
    // servers included; set it from the host program only (a function made
    // in a server's code would outlive the server's unloading).
    static void setPassphrasePrompt(PassphrasePrompt prompt);

    // CryptAcquireCertificatePrivateKey succeeding, without decrypting or a
    // PIN: the certificate has a file link whose key file exists with safe
    // permissions, or a token link whose token is present. Never throws.
    static bool hasPrivateKey(const CertificateContext& cert);

    // Loads the certificate's key. `prompt` overrides the process-wide one.
    // Throws NoKeyProperty (no link), NotFound (file missing; no such key on
    // the token), KeyFileInsecure, Cancelled (prompt gave nullopt),
    // PromptUnavailable (no prompt can ask: no host prompt, no pinentry, no
    // terminal), BadPassphrase (after MaxPassphraseAttempts wrong answers, or
    // an answer already refused), Malformed (not PKCS#8),
    // InvalidArgument (the key does not belong to the certificate),
    // KeyUnavailable (token absent, blocked or failing, module missing).
    static PrivateKey acquire(const CertificateContext& cert, const PassphrasePrompt* prompt = nullptr);
    // The same for a link alone (no certificate check).
    static PrivateKey load(const KeyProviderLink& link, const std::string& description,
                           const PassphrasePrompt* prompt = nullptr);

    // Acquires the key and signs `digest` (see PrivateKey::signDigest).
    static Bytes signDigest(const CertificateContext& cert, DigestAlgorithm algorithm,
                            ByteView digest, const PassphrasePrompt* prompt = nullptr);

    // Writes `key` as PKCS#8 into the key folder (made 0700 when missing),
    // encrypted with AES-256-CBC/PBKDF2 when `protection` is given, mode
    // 0600, by temporary file and rename; gives the link to put in the
    // certificate's key-provider property. The same key always gets the same
    // file. Throws Io, KeyFileInsecure (folder too open), Internal.
    static KeyProviderLink storeKey(EVP_PKEY* key, const Secret* protection = nullptr);

    // The key file of a File link. Throws InvalidArgument for other kinds or
    // an unsafe location.
    static std::filesystem::path keyFilePath(const KeyProviderLink& link);
};

}  // namespace orv::crypt
