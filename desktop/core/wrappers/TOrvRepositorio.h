#pragma once
// TOrvRepositorio: one system certificate store through the signing server's
// Repositorio (interface IRepositorio), its certificates handed out as
// TOrvCertificado objects that the caller owns. Nothing here catches: a
// failure reaches the caller as ErroDesktop.

#include <memory>

#include "desktop/core/wrappers/ContextoCom.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "platform/com/ComPtr.h"
#include "signing-server/interfaces/IRepositorio.h"

namespace orv::desktop {

// 0 "MY", 1 "CA", 2 "ROOT".
enum TTipoArmazenamento : int { taPessoal = 0, taIntermediaria = 1, taRaiz = 2 };

class TOrvRepositorio {
public:
    // Another value than 0, 1 or 2 leaves the server object uninitialised.
    explicit TOrvRepositorio(int tipo, std::shared_ptr<const ContextoCom> contexto = ContextoCom::padrao());
    ~TOrvRepositorio();
    TOrvRepositorio(const TOrvRepositorio&) = delete;
    TOrvRepositorio& operator=(const TOrvRepositorio&) = delete;

    int getCountCertificados() const;
    // The index is the caller's to keep below getCountCertificados.
    std::unique_ptr<TOrvCertificado> getCertificado(int indice) const;

private:
    std::shared_ptr<const ContextoCom> contexto_;
    orv::com::ComPtr<orv::signing::IRepositorio> repositorio_;
};

}  // namespace orv::desktop
