#pragma once
// A client certificate from our certificate stores together with its private
// key, for TLS client authentication (WinInet's client certificate context
// taken from a CryptoAPI store).

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/net/ClientCredential.h"

namespace orv::net {

class StoreClientCredential {
public:
    // Loads the key linked to `cert` (asking for a passphrase through
    // `prompt`, else the process-wide prompt, when the key is encrypted).
    // Throws orv::crypt::CryptError as KeyProvider::acquire does (NoKeyProperty,
    // NotFound, KeyFileInsecure, Cancelled, BadPassphrase, InvalidArgument ...).
    static ClientCredential load(const orv::crypt::CertificateContext& cert,
                                 const orv::crypt::PassphrasePrompt* prompt = nullptr);
};

}  // namespace orv::net
