#pragma once
// What the Repositorio classes of both servers (OrvSignerCOM.Repositorio and
// OrvTSPKCom.Repositorio) do alike with the thumbprints they list from their
// store at inicialize: find one by position, and hand out a Certificado
// object for it through the server's own Certificado interface.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "certificate-library/Certificate.h"
#include "platform/com/Dispatch.h"
#include "platform/com/HResult.h"

namespace orv::certlib::com {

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
    if (!certificado) return orv::com::E_POINTER;
    *certificado = nullptr;
    try {
        if (!hash) return orv::com::S_OK;
        if (orv::com::FAILED(criar(std::make_unique<Certificate>(*hash, Certificate::TEXTO_HASH), certificado)))
            *certificado = nullptr;
    } catch (...) {
        *certificado = nullptr;
    }
    return orv::com::S_OK;
}

}  // namespace orv::certlib::com
