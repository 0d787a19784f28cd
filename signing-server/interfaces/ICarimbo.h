#pragma once
// ICarimbo: the interface of OrvSignerCOM's class Carimbo, a read-only view
// of the time-stamp token of one verified signature, handed out by
// IVerificador.getCarimboAssinatura. Dual interface of ORVSIGNERCOMLib;
// DISPIDs 1-13 in slot order (slots 7-19).
//
// Every method returns S_OK and gives its value in the [out,retval]
// parameter; without a token integer methods give -30031 and text methods an
// empty text.

#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"
#include "signing-server/interfaces/ICertificado.h"

namespace orv::signing {

class ICarimbo : public orv::com::IDispatch {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{3E36BB2E-65E5-4E0A-BBFE-912532FBA8C7}");
    using BaseInterface = orv::com::IDispatch;

    virtual HRESULT getCertificadoCarimbadora(ICertificado** certificado) = 0;  // slot 7
    virtual HRESULT getStatus(INT* status) = 0;                                 // slot 8
    virtual HRESULT getDataUTC(BSTR* retorno) = 0;                              // slot 9
    virtual HRESULT getDataCalculada(BSTR* retorno) = 0;                        // slot 10
    virtual HRESULT getVersao(INT* status) = 0;                                 // slot 11
    virtual HRESULT getTSAHash(BSTR* retorno) = 0;                              // slot 12
    virtual HRESULT getNumeroSerial(BSTR* retorno) = 0;                         // slot 13
    virtual HRESULT getPolitica(BSTR* retorno) = 0;                             // slot 14
    virtual HRESULT isOrdering(INT* retorno) = 0;                               // slot 15
    virtual HRESULT getNonce(INT* retorno) = 0;                                 // slot 16
    virtual HRESULT getAccuracyMicrosegundos(BSTR* retorno) = 0;                // slot 17
    virtual HRESULT getAccuracyMilisegundos(BSTR* retorno) = 0;                 // slot 18
    virtual HRESULT getAccuracySegundos(BSTR* retorno) = 0;                     // slot 19

    static const orv::com::InterfaceInfo& typeInfo() {
        using namespace orv::com::param;
        using orv::com::method;
        using orv::com::VT_INT;
        static const orv::com::InterfaceInfo info = orv::com::describeInterface<ICarimbo>("ICarimbo", {
            method<&ICarimbo::getCertificadoCarimbadora>("getCertificadoCarimbadora", 1, retval("__certificado")),
            method<&ICarimbo::getStatus>("getStatus", 2, retval("__status", VT_INT)),
            method<&ICarimbo::getDataUTC>("getDataUTC", 3, retval("__retorno")),
            method<&ICarimbo::getDataCalculada>("getDataCalculada", 4, retval("__retorno")),
            method<&ICarimbo::getVersao>("getVersao", 5, retval("__status", VT_INT)),
            method<&ICarimbo::getTSAHash>("getTSAHash", 6, retval("__retorno")),
            method<&ICarimbo::getNumeroSerial>("getNumeroSerial", 7, retval("__retorno")),
            method<&ICarimbo::getPolitica>("getPolitica", 8, retval("__retorno")),
            method<&ICarimbo::isOrdering>("isOrdering", 9, retval("__retorno", VT_INT)),
            method<&ICarimbo::getNonce>("getNonce", 10, retval("__retorno", VT_INT)),
            method<&ICarimbo::getAccuracyMicrosegundos>("getAccuracyMicrosegundos", 11, retval("__retorno")),
            method<&ICarimbo::getAccuracyMilisegundos>("getAccuracyMilisegundos", 12, retval("__retorno")),
            method<&ICarimbo::getAccuracySegundos>("getAccuracySegundos", 13, retval("__retorno")),
        });
        return info;
    }

protected:
    ~ICarimbo() = default;
};

}  // namespace orv::signing
