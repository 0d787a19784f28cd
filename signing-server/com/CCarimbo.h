#pragma once
// CCarimbo: the COM class Carimbo of OrvSignerCOM, registered and creatable
// while its engine is still to be built: every method answers as the class
// does when it holds nothing (NaoConstruido.h), one line per method of
// interfaces/ICarimbo.h. The real class replaces it when its engine lands.

#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "signing-server/com/NaoConstruido.h"
#include "signing-server/interfaces/ICarimbo.h"

namespace orv::signing::com {

class CCarimbo : public orv::com::Object<CCarimbo, orv::com::DispatchImpl<ICarimbo>> {
public:
    HRESULT getCertificadoCarimbadora(ICertificado** __certificado) override { return naoConstruido(__certificado); }
    HRESULT getStatus(INT* __status) override { return naoConstruido(__status); }
    HRESULT getDataUTC(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getDataCalculada(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getVersao(INT* __status) override { return naoConstruido(__status); }
    HRESULT getTSAHash(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getNumeroSerial(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getPolitica(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT isOrdering(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getNonce(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getAccuracyMicrosegundos(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getAccuracyMilisegundos(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getAccuracySegundos(BSTR* __retorno) override { return naoConstruido(__retorno); }
};

}  // namespace orv::signing::com
