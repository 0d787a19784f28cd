#pragma once
// What the Repositorio classes of both servers (OrvSignerCOM.Repositorio and
// OrvTSPKCom.Repositorio) do alike: read the store location inicialize names
// by number, find a thumbprint they listed from their store by position, and
// hand out a Certificado object for it through the server's own Certificado
// interface.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "certificate-library/Certificate.h"
#include "certificate-library/RepositorioCertificados.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Guarded.h"
#include "platform/com/HResult.h"

namespace orv::certlib::com {

// The location word of the store that Repositorio's inicialize names by
// number: 0 the current user's stores, 1 the local machine's; nullopt for
// any other number (no store is opened).
inline std::optional<std::uint32_t> localizacaoDoArmazenamento(orv::com::INT armazenamento) {
    switch (armazenamento) {
    case 0: return CERT_SYSTEM_STORE_CURRENT_USER;
    case 1: return CERT_SYSTEM_STORE_LOCAL_MACHINE;
    default: return std::nullopt;
    }
}

// The thumbprint at position `i` of `hashes`; null for a position outside the
// list and for an empty thumbprint.
inline const std::string* hashNaPosicao(const std::vector<std::string>& hashes, orv::com::INT i) {
    if (i < 0 || static_cast<std::size_t>(i) >= hashes.size()) return nullptr;
    const std::string& hash = hashes[static_cast<std::size_t>(i)];
    return hash.empty() ? nullptr : &hash;
}

// getCertificado of both Repositorio classes: *certificado is a new
// Certificado made by the server's `criar` and initialised with `hash`, or
// null when there is no thumbprint (null `hash`) or the object cannot be
// made. The certificate is looked up by thumbprint across the user's stores
// ("MY" of both locations first), as Certificado's inicialize does, not in
// the repository's own store, and the object is handed out whatever the
// lookup found. S_OK, or E_POINTER for a null `certificado`.
template <class I>
orv::com::HRESULT certificadoDoHash(const std::string* hash, I** certificado,
                                    orv::com::HRESULT (*criar)(std::unique_ptr<Certificate>, I**)) {
    return orv::com::guardedObject(certificado, [&] {
        if (!hash) return orv::com::S_OK;
        if (orv::com::FAILED(criar(std::make_unique<Certificate>(*hash, Certificate::TEXTO_HASH), certificado)))
            *certificado = nullptr;
        return orv::com::S_OK;
    });
}

}  // namespace orv::certlib::com
