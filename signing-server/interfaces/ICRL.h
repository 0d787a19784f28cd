#pragma once
// ICRL: the interface of OrvSignerCOM's class CRL (ProgID "OrvSignerCOM.CRL"):
// one CRL read from a file, its dates, issuer and number, its display and its
// installation into the "CA" store. Dual interface of ORVSIGNERCOMLib; DISPIDs
// 1-18 in slot order (slots 7-24).
//
// Every method returns S_OK and gives its value in the [out,retval]
// parameter; before `inicializar` integer methods give -30031 and text
// methods an empty text.

#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"

namespace orv::signing {

using orv::com::BSTR;
using orv::com::HRESULT;
using orv::com::INT;

class ICRL : public orv::com::IDispatch {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{92B1DD0B-6C77-4D47-B928-EE83F9B26B09}");
    using BaseInterface = orv::com::IDispatch;

    virtual HRESULT getDataInicio(BSTR* retorno) = 0;                        // slot 7
    virtual HRESULT getDataTermino(BSTR* retorno) = 0;                       // slot 8
    virtual HRESULT getAlgoritmoAssinatura(BSTR* retorno) = 0;               // slot 9
    virtual HRESULT getEmissorCN(BSTR* retorno) = 0;                         // slot 10
    virtual HRESULT getEmissorC(BSTR* retorno) = 0;                          // slot 11
    virtual HRESULT getEmissorO(BSTR* retorno) = 0;                          // slot 12
    virtual HRESULT getEmissorOU(BSTR* retorno) = 0;                         // slot 13
    virtual HRESULT getEmissorL(BSTR* retorno) = 0;                          // slot 14
    virtual HRESULT getEmissorS(BSTR* retorno) = 0;                          // slot 15
    virtual HRESULT getEmissorE(BSTR* retorno) = 0;                          // slot 16
    virtual HRESULT getEmissor(BSTR* retorno) = 0;                           // slot 17
    virtual HRESULT getNumeroLista(INT* retorno) = 0;                        // slot 18
    virtual HRESULT getMultiplosEmissorOU(INT indice, BSTR* retorno) = 0;  // slot 19
    virtual HRESULT getVersao(INT* retorno) = 0;                             // slot 20
    virtual HRESULT visualizarLCR(INT* retorno) = 0;                         // slot 21
    virtual HRESULT inicializar(BSTR arquivo, INT* retorno) = 0;           // slot 22
    virtual HRESULT finalizar() = 0;                                           // slot 23
    virtual HRESULT instalar(INT* retorno) = 0;                              // slot 24

    static const orv::com::InterfaceInfo& typeInfo() {
        using namespace orv::com::param;
        using orv::com::method;
        using orv::com::VT_INT;
        static const orv::com::InterfaceInfo info = orv::com::describeInterface<ICRL>("ICRL", {
            method<&ICRL::getDataInicio>("getDataInicio", 1, retval("__retorno")),
            method<&ICRL::getDataTermino>("getDataTermino", 2, retval("__retorno")),
            method<&ICRL::getAlgoritmoAssinatura>("getAlgoritmoAssinatura", 3, retval("__retorno")),
            method<&ICRL::getEmissorCN>("getEmissorCN", 4, retval("__retorno")),
            method<&ICRL::getEmissorC>("getEmissorC", 5, retval("__retorno")),
            method<&ICRL::getEmissorO>("getEmissorO", 6, retval("__retorno")),
            method<&ICRL::getEmissorOU>("getEmissorOU", 7, retval("__retorno")),
            method<&ICRL::getEmissorL>("getEmissorL", 8, retval("__retorno")),
            method<&ICRL::getEmissorS>("getEmissorS", 9, retval("__retorno")),
            method<&ICRL::getEmissorE>("getEmissorE", 10, retval("__retorno")),
            method<&ICRL::getEmissor>("getEmissor", 11, retval("__retorno")),
            method<&ICRL::getNumeroLista>("getNumeroLista", 12, retval("__retorno", VT_INT)),
            method<&ICRL::getMultiplosEmissorOU>("getMultiplosEmissorOU", 13, in("__indice", VT_INT), retval("__retorno")),
            method<&ICRL::getVersao>("getVersao", 14, retval("__retorno", VT_INT)),
            method<&ICRL::visualizarLCR>("visualizarLCR", 15, retval("__retorno", VT_INT)),
            method<&ICRL::inicializar>("inicializar", 16, in("__arquivo"), retval("__retorno", VT_INT)),
            method<&ICRL::finalizar>("finalizar", 17),
            method<&ICRL::instalar>("instalar", 18, retval("__retorno", VT_INT)),
        });
        return info;
    }

protected:
    ~ICRL() = default;
};

}  // namespace orv::signing
