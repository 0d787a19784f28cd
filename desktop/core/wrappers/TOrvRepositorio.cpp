/*
 * Opens one system certificate store through a signing-server Repositorio object and hands its
 * certificates out as new TOrvCertificado wrappers. These wrappers share this object's context.
 */
#include "desktop/core/wrappers/TOrvRepositorio.h"

#include "desktop/core/wrappers/ChamadaCom.h"
#include "platform/com/Bstr.h"
#include "signing-server/interfaces/OrvSignerComIds.h"

namespace orv::desktop {

using orv::signing::IRepositorio;

TOrvRepositorio::TOrvRepositorio(int tipo, std::shared_ptr<const ContextoCom> contexto)
    : contexto_(std::move(contexto)),
      repositorio_(contexto_->criar<IRepositorio>(orv::signing::CLSID_Repositorio, "CoRepositorio")) {
    static const char* const kNomes[] = {"MY", "CA", "ROOT"};
    // An out-of-range `tipo` returns after the object is already made; for example 1 opens "CA".
    if (tipo < 0 || tipo > 2) return;
    const orv::com::Bstr nome(kNomes[tipo]);
    detalhe::chamar(repositorio_.get(), &IRepositorio::inicialize, "IRepositorio.inicialize", nome.get(), 0);
}

TOrvRepositorio::~TOrvRepositorio() {
    if (repositorio_) repositorio_->finalize();
}

int TOrvRepositorio::getCountCertificados() const {
    if (!repositorio_) return 0;
    return detalhe::numero(repositorio_.get(), &IRepositorio::getCountCertificados, "IRepositorio.getCountCertificados");
}

std::unique_ptr<TOrvCertificado> TOrvRepositorio::getCertificado(int indice) const {
    // A repository object that was never made reports no certificates at all.
    if (!repositorio_) return nullptr;
    orv::com::ComPtr<orv::signing::ICertificado> c;
    // A failed HRESULT throws before wrapping; a null certificate still yields a wrapper whose
    // `temObjeto()` is false.
    verificarHResult(repositorio_->getCertificado(indice, c.put()), "IRepositorio.getCertificado");
    return TOrvCertificado::CreateFromInterface(std::move(c), contexto_);
}

}  // namespace orv::desktop
