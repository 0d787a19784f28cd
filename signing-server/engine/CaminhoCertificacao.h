#pragma once
// What the path option puts into a signature: every certificate of the
// signer's certification path, from the signer's own to the root, and for
// each element the current CRL of its issuer found in "CA" (a CRL is taken
// only when its signature verifies with the issuer's key). Each CRL is listed
// once: a self-signed root is its own issuer, so the root's CRL serves both
// the element the root issued and the root itself, and a second copy would
// only make the signature carry it twice.
//
// Both lists hold at most ten entries; a longer path is cut there.

#include <cstddef>
#include <vector>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CrlContext.h"

namespace orv::signing {

struct CaminhoCertificacao {
    static constexpr std::size_t MAXIMO_ENTRADAS = 10;

    std::vector<orv::crypt::CertificateContext> certificados;
    std::vector<orv::crypt::CrlContext> crls;

    // Builds the path with the chain engine (now, no revocation check).
    // Throws CryptError when it cannot be built.
    static CaminhoCertificacao doSignatario(const orv::crypt::CertificateContext& signatario);
};

}  // namespace orv::signing
