#pragma once
// TOrvCarimboTempo: the time stamp of one verified signature, over the
// signing server's Carimbo (interface ICarimbo), with the time-stamping
// authority's certificate wrapped at construction when the server gives one.
// Getters forward unchanged and raise ErroDesktop on a failed HRESULT.

#include <memory>
#include <string>

#include "desktop/core/wrappers/ContextoCom.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "platform/com/ComPtr.h"
#include "signing-server/interfaces/ICarimbo.h"

namespace orv::desktop {

class TOrvCarimboTempo {
public:
    // `carimbo` must not be null.
    TOrvCarimboTempo(orv::com::ComPtr<orv::signing::ICarimbo> carimbo,
                     std::shared_ptr<const ContextoCom> contexto = ContextoCom::padrao());

    TOrvCertificado* getCertificadoCarimbadora() const { return tsa_.get(); }
    int getStatus() const;                     // 1 valid
    std::string getDataUTC() const;            // dd/mm/yyyy hh:mm:ss, UTC
    std::string getDataCalculada() const;
    int getVersao() const;
    std::string getTSAHash() const;
    std::string getNumeroSerial() const;
    std::string getPolitica() const;
    int getNonce() const;
    std::string getAccuracyMicrosegundos() const;
    std::string getAccuracyMilisegundos() const;
    std::string getAccuracySegundos() const;

private:
    orv::com::ComPtr<orv::signing::ICarimbo> carimbo_;
    std::unique_ptr<TOrvCertificado> tsa_;
};

}  // namespace orv::desktop
