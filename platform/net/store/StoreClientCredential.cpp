#include "platform/net/store/StoreClientCredential.h"

namespace orv::net {

ClientCredential StoreClientCredential::load(const orv::crypt::CertificateContext& cert,
                                             const orv::crypt::PassphrasePrompt* prompt) {
    orv::crypt::PrivateKey key = orv::crypt::KeyProvider::acquire(cert, prompt);
    // ClientCredential takes references of its own; `key` may go.
    return ClientCredential(cert.x509(), key.evp());
}

}  // namespace orv::net
