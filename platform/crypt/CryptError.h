#pragma once
// The one exception type of platform/crypt. Every failure carries a code from
// a closed list, and each code has the CryptoAPI error number a Windows caller
// would have read from GetLastError() (callers map those to their own status
// codes). Malformed input always ends here, never in a crash.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orv::crypt {

enum class CryptErrc {
    InvalidArgument,      // a bad parameter: store name, empty input, wrong digest size
    Malformed,            // DER/PEM that does not decode: bad tag, truncation, trailing bytes
    TooLarge,             // an input or a length beyond the fixed bounds
    NotFound,             // no such certificate, CRL, store, key file or issuer
    Exists,               // the store already holds it (disposition New / Newer)
    AccessDenied,         // read-only store (local machine not writable), merged entry
    RootNotConfirmed,     // the confirmation callback said no to a ROOT add
    NoRootConfirmation,   // no confirmation callback is registered
    NoKeyProperty,        // the certificate has no private-key link
    KeyFileInsecure,      // key file or key folder accessible by group/others
    BadPassphrase,        // the passphrase does not open the key or the PKCS#12 file
    Cancelled,            // the user cancelled a passphrase prompt (not a failure)
    SignatureInvalid,     // a signature (e.g. of a CRL being installed) does not verify
    Unsupported,          // algorithm or key type we do not handle
    Io,                   // the file system refused (errno text in the message)
    Internal,             // an OpenSSL call failed where it should not
    KeyUnavailable,       // the key's token is absent, blocked or failing, or its module does not load
    PromptUnavailable,    // a PIN or passphrase is needed and nothing can ask for it (no prompt, no
                          // pinentry, no terminal): a failure, never a cancellation
};

class CryptError : public std::runtime_error {
public:
    CryptError(CryptErrc code, const std::string& message);

    CryptErrc code() const noexcept { return code_; }
    // The HRESULT-style number Windows gives for the same failure
    // (CRYPT_E_NOT_FOUND 0x80092004, CRYPT_E_EXISTS 0x80092005, ...).
    std::uint32_t windowsCode() const noexcept { return windowsCodeOf(code_); }

    static std::uint32_t windowsCodeOf(CryptErrc code) noexcept;
    static const char* nameOf(CryptErrc code) noexcept;

private:
    CryptErrc code_;
};

}  // namespace orv::crypt
