/*
 * Wraps one ICarimbo time-stamp object for the desktop. The constructor rejects a null pointer and
 * asks the server once for the time-stamping authority's certificate, keeping a wrapper for it
 * only when one is handed out. Every getter then forwards straight to the matching ICarimbo method
 * through the shared numero/texto helpers, passing the call's name as its label.
 */
#include "desktop/core/verification/TOrvCarimboTempo.h"

#include "desktop/core/wrappers/ChamadaCom.h"

namespace orv::desktop {

using orv::signing::ICarimbo;
using detalhe::numero;
using detalhe::texto;

TOrvCarimboTempo::TOrvCarimboTempo(orv::com::ComPtr<ICarimbo> carimbo, std::shared_ptr<const ContextoCom> contexto)
    : carimbo_(std::move(carimbo)) {
    // Checked before anything else, because the next call dereferences carimbo_.
    if (!carimbo_) throw ErroDesktop("ICarimbo: no time-stamp object", orv::com::E_POINTER);
    orv::com::ComPtr<orv::signing::ICertificado> tsa;
    // The HRESULT is checked before tsa is read, so a failed call never leaves a half-filled
    // certificate behind.
    verificarHResult(carimbo_->getCertificadoCarimbadora(tsa.put()), "ICarimbo.getCertificadoCarimbadora");
    // A null certificate leaves tsa_ empty, so getCertificadoCarimbadora returns null. contexto is
    // moved here because this is its last use.
    if (tsa) tsa_ = TOrvCertificado::CreateFromInterface(std::move(tsa), std::move(contexto));
}

// numero takes the object, the member to call and a label naming the call.
int TOrvCarimboTempo::getStatus() const { return numero(carimbo_.get(), &ICarimbo::getStatus, "ICarimbo.getStatus"); }
std::string TOrvCarimboTempo::getDataUTC() const {
    return texto(carimbo_.get(), &ICarimbo::getDataUTC, "ICarimbo.getDataUTC");
}
std::string TOrvCarimboTempo::getDataCalculada() const {
    return texto(carimbo_.get(), &ICarimbo::getDataCalculada, "ICarimbo.getDataCalculada");
}
int TOrvCarimboTempo::getVersao() const { return numero(carimbo_.get(), &ICarimbo::getVersao, "ICarimbo.getVersao"); }
std::string TOrvCarimboTempo::getTSAHash() const {
    return texto(carimbo_.get(), &ICarimbo::getTSAHash, "ICarimbo.getTSAHash");
}
std::string TOrvCarimboTempo::getNumeroSerial() const {
    return texto(carimbo_.get(), &ICarimbo::getNumeroSerial, "ICarimbo.getNumeroSerial");
}
std::string TOrvCarimboTempo::getPolitica() const {
    return texto(carimbo_.get(), &ICarimbo::getPolitica, "ICarimbo.getPolitica");
}
int TOrvCarimboTempo::getNonce() const { return numero(carimbo_.get(), &ICarimbo::getNonce, "ICarimbo.getNonce"); }
std::string TOrvCarimboTempo::getAccuracyMicrosegundos() const {
    return texto(carimbo_.get(), &ICarimbo::getAccuracyMicrosegundos, "ICarimbo.getAccuracyMicrosegundos");
}
std::string TOrvCarimboTempo::getAccuracyMilisegundos() const {
    return texto(carimbo_.get(), &ICarimbo::getAccuracyMilisegundos, "ICarimbo.getAccuracyMilisegundos");
}
std::string TOrvCarimboTempo::getAccuracySegundos() const {
    return texto(carimbo_.get(), &ICarimbo::getAccuracySegundos, "ICarimbo.getAccuracySegundos");
}

}  // namespace orv::desktop
