#include "signing-server/engine/CaminhoCertificacao.h"

#include <algorithm>
#include <optional>

#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/ChainEngine.h"
#include "platform/os/FileTime.h"

namespace orv::signing {

using orv::crypt::CertificateContext;
using orv::crypt::CertificateStore;
using orv::crypt::StoreScope;

CaminhoCertificacao CaminhoCertificacao::doSignatario(const CertificateContext& signatario) {
    const orv::crypt::ChainResult cadeia = orv::crypt::ChainEngine::build(signatario);
    // The current user's "CA" and "ROOT" also show the local machine's entries.
    const CertificateStore ca = CertificateStore::open(StoreScope::CurrentUser, "CA", {.readOnly = true});
    const CertificateStore raiz = CertificateStore::open(StoreScope::CurrentUser, "ROOT", {.readOnly = true});
    const orv::os::FileTime agora = orv::os::FileTime::now();

    CaminhoCertificacao caminho;
    for (const orv::crypt::ChainElement& elemento : cadeia.elements) {
        if (caminho.certificados.size() >= MAXIMO_ENTRADAS) break;
        caminho.certificados.push_back(elemento.certificate);
        std::optional<CertificateContext> emissor = ca.findIssuerOf(elemento.certificate);
        if (!emissor) emissor = raiz.findIssuerOf(elemento.certificate);
        if (!emissor) continue;
        // The list that is complete proof for this element (not merely the
        // first list of its issuer: that could be a delta or a partition).
        const std::optional<orv::crypt::CrlContext> crl = ca.findCrlFor(elemento.certificate, *emissor, agora);
        if (!crl || crl->compareTimeValidity(agora) != 0 || caminho.crls.size() >= MAXIMO_ENTRADAS) continue;
        const bool listada = std::any_of(caminho.crls.begin(), caminho.crls.end(),
                                         [&](const orv::crypt::CrlContext& c) { return c.der() == crl->der(); });
        if (!listada) caminho.crls.push_back(*crl);
    }
    return caminho;
}

}  // namespace orv::signing
