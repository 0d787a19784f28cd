#pragma once
// IRepositorio: the interface of OrvSignerCOM's class Repositorio
// (ProgID "OrvSignerCOM.Repositorio"): one system certificate store, its
// certificates as Certificado objects or Base64 text, adding certificates and
// certificate bundle files, and the smart-card presence test. Dual interface
// of ORVSIGNERCOMLib; DISPIDs 1-8 in slot order (slots 7-14).
//
// Every method returns S_OK; `finalize` and `inicialize` give nothing back,
// the others their value in the [out,retval] parameter (-30031 before
// `inicialize` for the integer ones).

#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"
#include "signing-server/interfaces/ICertificado.h"

namespace orv::signing {

class IRepositorio : public orv::com::IDispatch {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{7D1101D2-2B29-4EFD-8E70-1EB90084ADBA}");
    using BaseInterface = orv::com::IDispatch;

    virtual HRESULT finalize() = 0;                                                    // slot 7
    // __armazenamento: 0 current user, 1 local machine.
    virtual HRESULT inicialize(BSTR local, INT armazenamento) = 0;                 // slot 8
    // __FLAG: 0 file path, 1 hexadecimal text, 2 Base64 text.
    virtual HRESULT adicionar(BSTR certificado, INT FLAG, INT* retorno) = 0;     // slot 9
    virtual HRESULT adicionarDoArquivo(BSTR arquivo, INT* retorno) = 0;            // slot 10
    virtual HRESULT getCertificado(INT i, ICertificado** certificado) = 0;         // slot 11
    virtual HRESULT getCountCertificados(INT* retorno) = 0;                          // slot 12
    virtual HRESULT getCertificadoBase64(INT i, BSTR* strCertBase64) = 0;          // slot 13
    virtual HRESULT existeCartaoLeitora(orv::com::LONG* retorno) = 0;                // slot 14

    static const orv::com::InterfaceInfo& typeInfo() {
        using namespace orv::com::param;
        using orv::com::method;
        using orv::com::VT_INT;
        static const orv::com::InterfaceInfo info = orv::com::describeInterface<IRepositorio>("IRepositorio", {
            method<&IRepositorio::finalize>("finalize", 1),
            method<&IRepositorio::inicialize>("inicialize", 2, in("__local"), in("__armazenamento", VT_INT)),
            method<&IRepositorio::adicionar>("adicionar", 3, in("__certificado"), in("__FLAG", VT_INT),
                                             retval("__retorno", VT_INT)),
            method<&IRepositorio::adicionarDoArquivo>("adicionarDoArquivo", 4, in("__arquivo"),
                                                      retval("__retorno", VT_INT)),
            method<&IRepositorio::getCertificado>("getCertificado", 5, in("__i", VT_INT), retval("__certificado")),
            method<&IRepositorio::getCountCertificados>("getCountCertificados", 6, retval("__retorno", VT_INT)),
            method<&IRepositorio::getCertificadoBase64>("getCertificadoBase64", 7, in("__i", VT_INT),
                                                        retval("__strCertBase64")),
            // I4 in the type library.
            method<&IRepositorio::existeCartaoLeitora>("existeCartaoLeitora", 8, retval("__retorno")),
        });
        return info;
    }

protected:
    ~IRepositorio() = default;
};

}  // namespace orv::signing
