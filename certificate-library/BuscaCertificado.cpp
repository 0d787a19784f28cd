#include "certificate-library/BuscaCertificado.h"

#include <algorithm>
#include <array>
#include <vector>

#include "certificate-library/Codificacao.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"

namespace orv::certlib {

namespace crypt = orv::crypt;

namespace {

struct LugarBusca {
    crypt::StoreScope escopo;
    const char* nome;
};

// The order of the thumbprint search: the user's own certificates first.
constexpr std::array<LugarBusca, 6> ORDEM_BUSCA{{
    {crypt::StoreScope::CurrentUser, "MY"},
    {crypt::StoreScope::LocalMachine, "MY"},
    {crypt::StoreScope::CurrentUser, "AddressBook"},
    {crypt::StoreScope::CurrentUser, "CA"},
    {crypt::StoreScope::CurrentUser, "Root"},
    {crypt::StoreScope::CurrentUser, "TrustedPeople"},
}};

constexpr std::size_t TAMANHO_HASH_TEXTO = 40;

}  // namespace

std::optional<crypt::CertificateContext> buscarCertificadoPorHash(const crypt::Sha1Hash& hash) {
    for (const auto& lugar : ORDEM_BUSCA) {
        try {
            // Read-only: a search never creates a store folder.
            auto loja = crypt::CertificateStore::open(lugar.escopo, lugar.nome, {.readOnly = true});
            if (auto achado = loja.findBySha1(hash)) return achado->detached();
        } catch (const crypt::CryptError&) {
            // a store that cannot be opened or read is passed over
        }
    }
    return std::nullopt;
}

std::optional<crypt::CertificateContext> buscarCertificado(std::string_view texto, int tipo) {
    if (tipo == BUSCA_POR_BASE64) {
        const auto der = decodificarBase64(texto);
        if (der.empty()) return std::nullopt;
        try {
            return crypt::CertificateContext::fromDer(der);
        } catch (const crypt::CryptError&) {
            return std::nullopt;
        }
    }
    if (tipo != BUSCA_POR_HASH || texto.size() != TAMANHO_HASH_TEXTO) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    if (hexParaBinario(texto, bytes) <= 0) return std::nullopt;
    // Blanks in the text give fewer than 20 bytes; the rest of the hash
    // stays zero, as in a zero-filled buffer.
    crypt::Sha1Hash hash{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), hash.size()), hash.begin());
    return buscarCertificadoPorHash(hash);
}

std::optional<crypt::CrlContext> buscarCRLDoEmissor(const crypt::CertificateContext& emissor) {
    if (!emissor) return std::nullopt;
    try {
        auto ca = crypt::CertificateStore::open(crypt::StoreScope::CurrentUser, "CA", {.readOnly = true});
        for (auto& crl : ca.findCrlsIssuedBy(emissor)) {
            // Checked here again: whatever put the CRL in the store, it is
            // used only when the issuer's key verifies it.
            // A delta CRL lists only the changes since its base: it is never
            // taken for the issuer's complete list.
            if (crl.isDelta()) continue;
            if (crl.issuer().equalsCanonical(emissor.subject()) && crl.isSignedBy(emissor)) return crl;
        }
    } catch (const crypt::CryptError&) {
    }
    return std::nullopt;
}

}  // namespace orv::certlib
