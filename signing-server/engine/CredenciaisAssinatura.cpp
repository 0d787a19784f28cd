/*
 * Finds the signer's certificate and private key. Each MY store is opened read-only on first use
 * and kept open, and the last key loaded is cached.
 */
#include "signing-server/engine/CredenciaisAssinatura.h"

#include "platform/crypt/CryptError.h"
#include "platform/crypt/KeyProvider.h"
#include "signing-server/engine/CodigosStatus.h"
#include "signing-server/engine/FalhaAssinatura.h"

namespace orv::signing {

using orv::crypt::CertificateContext;
using orv::crypt::CertificateStore;
using orv::crypt::StoreScope;

orv::crypt::CertificateContext CredenciaisAssinatura::localizar(const orv::crypt::Sha1Hash& hash) {
    // Read-only: looking for a certificate never creates a store folder.
    if (!meuUsuario_) meuUsuario_ = CertificateStore::open(StoreScope::CurrentUser, "MY", {.readOnly = true});
    if (auto achado = meuUsuario_->findBySha1(hash)) return *achado;
    // The machine store is opened only when the user's store misses, so a certificate held in both
    // is taken from the user's store.
    if (!meuMaquina_) meuMaquina_ = CertificateStore::open(StoreScope::LocalMachine, "MY", {.readOnly = true});
    if (auto achado = meuMaquina_->findBySha1(hash)) return *achado;
    throw FalhaAssinatura(status::ERRO_CERTIFICADO_NAO_ENCONTRADO, "the certificate is in no \"MY\" store");
}

std::shared_ptr<const orv::crypt::PrivateKey> CredenciaisAssinatura::chave(const CertificateContext& certificado) {
    const std::optional<orv::crypt::KeyProviderLink> vinculo = certificado.properties().keyProviderLink();
    if (!vinculo) throw orv::crypt::CryptError(orv::crypt::CryptErrc::NoKeyProperty, "the certificate has no key link");
    // A cache hit needs the same thumbprint and the same key link, so a certificate whose link
    // changed has its key loaded again.
    if (ultimaChave_ && ultimaChave_->certificado == certificado.sha1() && ultimaChave_->vinculo == *vinculo)
        return ultimaChave_->chave;
    // Forget the old key before asking for the new one: a failure leaves none loaded.
    ultimaChave_.reset();
    // If acquire throws, the cache stays empty and the exception reaches the caller.
    auto carregada = std::make_shared<const orv::crypt::PrivateKey>(orv::crypt::KeyProvider::acquire(certificado));
    ultimaChave_ = ChaveCarregada{certificado.sha1(), *vinculo, carregada};
    return carregada;
}

}  // namespace orv::signing
