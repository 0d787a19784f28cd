#pragma once
// CCRL: the COM class CRL of OrvSignerCOM, registered and creatable
// while its engine is still to be built: every method answers as the class
// does when it holds nothing (NaoConstruido.h), one line per method of
// interfaces/ICRL.h. The real class replaces it when its engine lands.

#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "signing-server/com/NaoConstruido.h"
#include "signing-server/interfaces/ICRL.h"

namespace orv::signing::com {

class CCRL : public orv::com::Object<CCRL, orv::com::DispatchImpl<ICRL>> {
public:
    HRESULT getDataInicio(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getDataTermino(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getAlgoritmoAssinatura(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissorCN(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissorC(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissorO(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissorOU(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissorL(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissorS(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissorE(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissor(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getNumeroLista(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getMultiplosEmissorOU(INT /*__indice*/, BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getVersao(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT visualizarLCR(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT inicializar(BSTR /*__arquivo*/, INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT finalizar() override { return orv::com::S_OK; }
    HRESULT instalar(INT* __retorno) override { return naoConstruido(__retorno); }
};

}  // namespace orv::signing::com
