#pragma once
// CCarimbo: the COM class Carimbo ({83C5AF6B-0CEF-4A58-9ACC-009ABEF94260},
// ProgID "OrvSignerCOM.Carimbo"), a read-only view of one time-stamp token
// of a verified signature. IVerificador.getCarimboAssinatura makes one and
// attaches the token with setCarimbo. The token is shared with the
// verification result it came from, so the object stays valid after its
// Verificador verifies again or is released.
//
// Without a token (an object a client created itself) integer methods give
// -30031, texts are empty and the certificate is null; getVersao, isOrdering
// and getNonce also give -30031 when the token holds no parsed content.

#include <memory>

#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "signing-server/engine/CarimboTempo.h"
#include "signing-server/interfaces/ICarimbo.h"

namespace orv::signing::com {

class CCarimbo : public orv::com::Object<CCarimbo, orv::com::DispatchImpl<ICarimbo>> {
public:
    // Attaches the token; gives 1.
    int setCarimbo(std::shared_ptr<const CarimboTempo> carimbo);

    HRESULT getCertificadoCarimbadora(ICertificado** certificado) override;
    HRESULT getStatus(INT* status) override;
    HRESULT getDataUTC(BSTR* retorno) override;
    HRESULT getDataCalculada(BSTR* retorno) override;
    HRESULT getVersao(INT* status) override;
    HRESULT getTSAHash(BSTR* retorno) override;
    HRESULT getNumeroSerial(BSTR* retorno) override;
    HRESULT getPolitica(BSTR* retorno) override;
    HRESULT isOrdering(INT* retorno) override;
    HRESULT getNonce(INT* retorno) override;
    HRESULT getAccuracyMicrosegundos(BSTR* retorno) override;
    HRESULT getAccuracyMilisegundos(BSTR* retorno) override;
    HRESULT getAccuracySegundos(BSTR* retorno) override;

private:
    template <class Valor>
    HRESULT inteiroDaInfo(INT* resultado, Valor&& valor) noexcept;
    template <class Valor>
    HRESULT textoDaInfo(BSTR* resultado, Valor&& valor) noexcept;

    std::shared_ptr<const CarimboTempo> carimbo_;
};

}  // namespace orv::signing::com
