#pragma once
// IRepositorio: the interface of OrvTSPKCom's class Repositorio
// (ProgID "OrvTSPKCom.Repositorio"): the thumbprints of the certificates of
// one named system store, each as a Certificado object of this server, and
// adding certificates to that store (hexadecimal DER or a DER file) or to
// the stores a record file names. Dual interface of ORVTSPKCOMLib; DISPIDs
// 1-6 in slot order (slots 7-12). Not the signing server's IRepositorio: its
// identifier, slots and DISPIDs differ.
//
// Every method returns S_OK; `inicialize` and `finalize` give nothing back,
// the others their value in the [out,retval] parameter (a null BSTR counts as
// an empty text).

#include <string_view>

#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"
#include "timestamp-server/interfaces/ICertificado.h"

namespace orv::tspk {

using orv::com::BSTR;
using orv::com::HRESULT;
using orv::com::INT;

class IRepositorio : public orv::com::IDispatch {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{C952FBBF-C60C-463F-A382-A7349CF87A52}");
    static constexpr std::string_view kHelpString = "IRepositorio Interface";
    using BaseInterface = orv::com::IDispatch;

    // __armazenamento: 0 current user, 1 local machine.
    virtual HRESULT inicialize(BSTR local, INT armazenamento) = 0;                  // slot 7
    virtual HRESULT finalize() = 0;                                                      // slot 8
    // __FLAG: 1 hexadecimal DER text, 0 the path of a DER file.
    virtual HRESULT adicionar(BSTR certificado, INT FLAG, INT* retorno) = 0;      // slot 9
    virtual HRESULT adicionarDoArquivo(BSTR arquivo, INT* retorno) = 0;             // slot 10
    virtual HRESULT getCountCertificados(INT* retorno) = 0;                           // slot 11
    virtual HRESULT getCertificado(INT i, ICertificado** certificado) = 0;          // slot 12

    static const orv::com::InterfaceInfo& typeInfo() {
        using namespace orv::com::param;
        using orv::com::method;
        using orv::com::VT_INT;
        static const orv::com::InterfaceInfo info = orv::com::describeInterface<IRepositorio>("IRepositorio", {
            method<&IRepositorio::inicialize>("inicialize", 1, in("__local"), in("__armazenamento", VT_INT)),
            method<&IRepositorio::finalize>("finalize", 2),
            method<&IRepositorio::adicionar>("adicionar", 3, in("__certificado"), in("__FLAG", VT_INT),
                                             retval("__retorno", VT_INT)),
            method<&IRepositorio::adicionarDoArquivo>("adicionarDoArquivo", 4, in("__arquivo"),
                                                      retval("__retorno", VT_INT)),
            method<&IRepositorio::getCountCertificados>("getCountCertificados", 5, retval("__retorno", VT_INT)),
            method<&IRepositorio::getCertificado>("getCertificado", 6, in("__i", VT_INT), retval("__certificado")),
        });
        return info;
    }

protected:
    ~IRepositorio() = default;
};

}  // namespace orv::tspk
