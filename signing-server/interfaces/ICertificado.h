#pragma once
// ICertificado: the interface of OrvSignerCOM's class Certificado
// (ProgID "OrvSignerCOM.Certificado"): one X.509 certificate of the
// certificate library, its names, dates, extensions and ICP-Brasil fields,
// its chain, its validity and revocation checks and the download of its CRLs.
// Dual interface of ORVSIGNERCOMLib, 88 methods in slots 7-94. DISPIDs count
// from 1 in slot order with 32 left unused: slot n has DISPID n - 6 up to
// slot 37 and n - 5 from slot 38 on. Slots 7-85 are OrvTSPKCom's too:
// their late-bound descriptions come from one list that both servers use
// (certificate-library/com/DescricaoCertificado.h).
//
// Every method returns S_OK; `inicialize`, `InicializeCertBase64` and
// `finalize` give nothing back, the others their value in the [out,retval]
// parameter. While no certificate is held, integer methods give -30031, text
// methods an empty text, `isAutoAssinada` 0 and `getLCR` null.

#include <utility>

#include "certificate-library/com/DeclaracoesCertificado.h"
#include "certificate-library/com/DescricaoCertificado.h"
#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"
#include "signing-server/interfaces/ICRL.h"

namespace orv::signing {

class ICertificado : public orv::com::IDispatch {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{D00A8723-BFDF-4582-82FF-5B05F2FC2D79}");
    using BaseInterface = orv::com::IDispatch;

    ORV_CERTIFICADO_SLOTS_7_A_85  // slots 7-85 (certificate-library/com/DeclaracoesCertificado.h)
    virtual HRESULT setCRL(ICRL* crl, INT* retornoArg) = 0;  // slot 86
    virtual HRESULT getLCR(ICRL** crl) = 0;  // slot 87
    ORV_CERTIFICADO_REVOGACAO_E_CONTAGEM  // slots 88-91
    virtual HRESULT getTamanhoChave(orv::com::LONG* tamnho) = 0;  // slot 92
    virtual HRESULT getCountOIDSubjectAlternativeName(orv::com::LONG* retornoArg) = 0;  // slot 93
    virtual HRESULT getOIDSubjectAlternativeName(orv::com::LONG indice, BSTR* oid) = 0;  // slot 94

    // Integers are INT in the type library unless the parameter is
    // described plainly (I4): existeExtensao, existeFinalidade,
    // existeUsoChave, existeChavePrivada, isAutoAssinada, getTamanhoChave and
    // the two subject-alternative-name methods.
    static const orv::com::InterfaceInfo& typeInfo() {
        using namespace orv::com::param;
        using orv::com::method;
        using orv::com::VT_INT;
        // Slots 7-85 as both servers describe them, this interface's own two,
        // the four both have after those, then its own three.
        static const orv::com::InterfaceInfo info = orv::certlib::com::descreverCertificado<ICertificado>(
            {
                method<&ICertificado::setCRL>("setCRL", 81, in("__crl"), retval("__retorno", VT_INT)),
                method<&ICertificado::getLCR>("getLCR", 82, retval("__crl")),
            },
            {
                method<&ICertificado::getTamanhoChave>("getTamanhoChave", 87, retval("__tamnho")),
                method<&ICertificado::getCountOIDSubjectAlternativeName>("getCountOIDSubjectAlternativeName", 88, retval("__retorno")),
                method<&ICertificado::getOIDSubjectAlternativeName>("getOIDSubjectAlternativeName", 89, in("indice"), retval("oid")),
            });
        return info;
    }

protected:
    ~ICertificado() = default;
};

}  // namespace orv::signing
