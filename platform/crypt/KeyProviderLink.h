#pragma once
// The link from a certificate to its private key: the content of the
// key-provider property (CryptoAPI's CERT_KEY_PROV_INFO_PROP_ID). Keys live in
// PKCS#8 files in the user's key folder or on PKCS#11 tokens.

#include <optional>
#include <string>

#include "platform/crypt/Bytes.h"

namespace orv::crypt {

struct KeyProviderLink {
    enum class Kind { File, Pkcs11 };

    Kind kind = Kind::File;
    // File: the key file's name inside orv::os::userKeyDir() (one safe path
    // component, never a path). Pkcs11: the token object's PKCS#11 URI.
    std::string location;
    // Whether the key file is an encrypted PKCS#8 (a passphrase is asked).
    // Always false for a token key.
    bool encrypted = false;

    // The property's stored form: UTF-8 lines "kind=file", "location=...",
    // "encrypted=0|1".
    Bytes serialize() const;
    // nullopt when the bytes are not a link of a known kind, a file link
    // whose location is not a single safe component, or a token link whose
    // URI Pkcs11KeyProvider::isValidKeyUri refuses (one carrying a PIN above all).
    static std::optional<KeyProviderLink> parse(ByteView bytes);

    bool operator==(const KeyProviderLink&) const = default;
};

}  // namespace orv::crypt
