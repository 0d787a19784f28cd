#pragma once
// Importing a PKCS#12 (.p12/.pfx) file, standing in for PFXImportCertStore
// followed by adding to the system stores: the key goes to a key file, the
// certificate with its key link to the chosen store, the other certificates
// to "CA" of the same scope.

#include <string_view>
#include <vector>

#include "platform/crypt/Bytes.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/KeyProviderLink.h"
#include "platform/crypt/Secret.h"
#include "platform/crypt/StoreScope.h"

namespace orv::crypt {

struct Pkcs12Import {
    CertificateContext certificate;                 // the one that has the key, as stored
    KeyProviderLink keyLink;
    std::vector<CertificateContext> caCertificates;  // as stored in "CA"
};

class Pkcs12Importer {
public:
    static constexpr std::size_t MaxFileSize = 4u << 20;

    // Throws BadPassphrase (MAC does not verify), Malformed (not PKCS#12, no
    // key or no certificate matching the key), TooLarge, AccessDenied,
    // RootNotConfirmed / NoRootConfirmation when `storeName` is ROOT, Io.
    // Existing certificates are kept and get the key link (UseExisting).
    // `keyProtection`: encrypt the stored key with this passphrase.
    static Pkcs12Import import(ByteView pfx, const Secret& password, StoreScope scope,
                               std::string_view storeName, const Secret* keyProtection = nullptr);
};

}  // namespace orv::crypt
