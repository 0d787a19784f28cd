#pragma once
// The signer's certificate and key, as Signer reaches them: the certificate
// by its SHA-1 thumbprint in the "MY" store of the current user, then of the
// local machine; its private key through the certificate's key link. The
// stores stay open and the last key stays loaded across calls, so that a run
// over many files asks for a passphrase once and does not read the key file
// again for each signature.

#include <memory>
#include <optional>

#include "platform/crypt/Bytes.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/KeyProviderLink.h"
#include "platform/crypt/PrivateKey.h"

namespace orv::signing {

class CredenciaisAssinatura {
public:
    // The certificate with its store properties (the key link among them),
    // from the first "MY" store that holds it. Throws FalhaAssinatura -30005
    // when neither does, CryptError when a store cannot be read.
    orv::crypt::CertificateContext localizar(const orv::crypt::Sha1Hash& hash);

    // The certificate's private key. Throws CryptError as KeyProvider::acquire
    // does (NoKeyProperty, NotFound, KeyFileInsecure, Cancelled, BadPassphrase, ...).
    std::shared_ptr<const orv::crypt::PrivateKey> chave(const orv::crypt::CertificateContext& certificado);

private:
    struct ChaveCarregada {
        orv::crypt::Sha1Hash certificado;
        orv::crypt::KeyProviderLink vinculo;
        std::shared_ptr<const orv::crypt::PrivateKey> chave;
    };
    std::optional<orv::crypt::CertificateStore> meuUsuario_;
    std::optional<orv::crypt::CertificateStore> meuMaquina_;
    std::optional<ChaveCarregada> ultimaChave_;
};

}  // namespace orv::signing
