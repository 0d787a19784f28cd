#pragma once
// ICertificado: the interface of OrvTSPKCom's class Certificado
// (ProgID "OrvTSPKCom.Certificado"): one X.509 certificate of the certificate
// library under this server's own interface. Dual interface of
// ORVTSPKCOMLib, 83 methods in slots 7-89. Slots 7-85 have the names,
// parameters and DISPIDs of OrvSignerCOM's ICertificado (DISPIDs count from
// 1 with 32 left unused: slot n has DISPID n - 6 up to slot 37 and n - 5
// from slot 38 to 85), described for late binding by the one list both
// servers use (certificate-library/com/DescricaoCertificado.h); slots 86-89
// carry the DISPIDs 83-86 that those four methods have in the signing
// server. It is not that interface: its IID, its length and its status
// codes differ.
//
// Every method returns S_OK; `inicialize`, `InicializeCertBase64` and
// `finalize` give nothing back, the others their value in the [out,retval]
// parameter. Statuses are the time-stamp server's (50001 for success, the
// certificate library's codes in the -50xxx families). While no certificate
// is held, integer methods give -50126, text methods an empty text and
// `isAutoAssinada` 0.

#include <string_view>
#include <utility>

#include "certificate-library/com/DeclaracoesCertificado.h"
#include "certificate-library/com/DescricaoCertificado.h"
#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"

namespace orv::tspk {

using orv::com::BSTR;
using orv::com::HRESULT;
using orv::com::INT;

class ICertificado : public orv::com::IDispatch {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{AC0F34D6-2F5C-4366-A952-5BE33AD20141}");
    using BaseInterface = orv::com::IDispatch;
    static constexpr std::string_view kHelpString = "ICertificado Interface";

    ORV_CERTIFICADO_SLOTS_7_A_85  // slots 7-85 (certificate-library/com/DeclaracoesCertificado.h)
    ORV_CERTIFICADO_REVOGACAO_E_CONTAGEM  // slots 86-89

    // Integers are INT in the type library unless the parameter is
    // described plainly (I4): existeExtensao, existeFinalidade,
    // existeUsoChave, existeChavePrivada and isAutoAssinada.
    static const orv::com::InterfaceInfo& typeInfo() {
        // Slots 7-85 as both servers describe them, then the four both have
        // after those.
        static const orv::com::InterfaceInfo info = orv::certlib::com::descreverCertificado<ICertificado>({}, {});
        return info;
    }

protected:
    ~ICertificado() = default;
};

}  // namespace orv::tspk
