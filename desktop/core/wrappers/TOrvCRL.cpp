/*
 * Wraps one server CRL object. The public constructor creates and loads it, while
 * CreateFromInterface adopts an existing ICRL through the private default constructor. The
 * destructor calls finalizar whenever an object is held.
 */
#include "desktop/core/wrappers/TOrvCRL.h"

#include "desktop/core/wrappers/ChamadaCom.h"
#include "platform/com/Bstr.h"
#include "signing-server/interfaces/OrvSignerComIds.h"

namespace orv::desktop {

using orv::signing::ICRL;

TOrvCRL::TOrvCRL(const std::string& caminho, std::shared_ptr<const ContextoCom> contexto)
    : crl_(contexto->criar<ICRL>(orv::signing::CLSID_CRL, "CoCRL")) {
    const orv::com::Bstr arquivo(caminho);
    orv::com::INT status = 0;
    // The status written by inicializar is discarded, and only a failed HRESULT raises.
    verificarHResult(crl_->inicializar(arquivo.get(), &status), "ICRL.inicializar");
}

std::unique_ptr<TOrvCRL> TOrvCRL::CreateFromInterface(orv::com::ComPtr<ICRL> crl) {
    std::unique_ptr<TOrvCRL> w(new TOrvCRL());
    w->crl_ = std::move(crl);
    return w;
}

TOrvCRL::~TOrvCRL() {
    if (crl_) crl_->finalizar();  // its HRESULT has nobody to go to
}

int TOrvCRL::visualizarLCR() {
    // CreateFromInterface accepts an empty pointer, so the object's presence is checked before the
    // call.
    if (!crl_) throw ErroDesktop("ICRL.visualizarLCR: no CRL object", orv::com::E_POINTER);
    return detalhe::numero(crl_.get(), &ICRL::visualizarLCR, "ICRL.visualizarLCR");
}

}  // namespace orv::desktop
