/*
 * Declares the verification interface as an abstract class whose pure virtual methods, in
 * declaration order, form the vtable that compiled clients call. It also provides a static
 * description table that late-bound clients use. The table ties each method pointer to its
 * dispatch name, DISPID and parameter names, so adding, removing or moving a method means changing
 * the declarations and the table together, in the same order.
 */
#pragma once
// IVerificador: the verification interface of OrvSignerCOM's class
// Verificador (ProgID "OrvSignerCOM.Verificador"): verifies a signature file
// or memory signature, attached or detached, then gives per signature its
// statuses, signed attributes, dates, certificate and time-stamp token, and
// the certificates and CRLs the signature carried; it also tells whether a
// file is detached and extracts the signed document. Dual interface of
// ORVSIGNERCOMLib; DISPIDs 1-28 in slot order (slots 7-34).
//
// Every method returns S_OK and gives its value in the [out,retval]
// parameter (`inicialize` and `finalize` give nothing). __index, indice and
// __indice are zero-based.

#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"
#include "signing-server/interfaces/ICRL.h"
#include "signing-server/interfaces/ICarimbo.h"
#include "signing-server/interfaces/ICertificado.h"

namespace orv::signing {

// Every one of the 28 methods is pure virtual, so a class implementing this interface must
// override all of them before it can be instantiated.
class IVerificador : public orv::com::IDispatch {
public:
    // Parsed at compile time from the GUID text; this is the identifier QueryInterface callers ask
    // for, so it must not change while clients built against it exist.
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{F3DD3DFF-32AF-4AC9-A743-6FD53A3F92FE}");
    using BaseInterface = orv::com::IDispatch;

    // Slots follow declaration order after IDispatch's seven entries (IUnknown's three plus
    // IDispatch's four). Inserting or reordering a declaration here shifts every later slot under
    // already compiled callers.
    virtual HRESULT verifiqueAssinatura(BSTR arq, INT* status) = 0;                        // slot 7
    virtual HRESULT getCountAssinaturas(INT* num) = 0;                                       // slot 8
    virtual HRESULT getStatusCertificado(INT index, INT* status) = 0;                      // slot 9
    virtual HRESULT getStatusAssinatura(INT index, INT* status) = 0;                       // slot 10
    virtual HRESULT getHash(INT index, BSTR* cert) = 0;                                    // slot 11
    virtual HRESULT getArquivo(INT index, BSTR* arquivo) = 0;                              // slot 12
    virtual HRESULT getNomeArquivo(INT index, BSTR* nomeArq) = 0;                          // slot 13
    virtual HRESULT getDescricao(INT index, BSTR* descricao) = 0;                          // slot 14
    // Only this declaration takes LONG parameters; FLAG stays INT. The table below leaves toVerify
    // and sobrescrever without VT_INT to match.
    virtual HRESULT extrairDocumento(BSTR arq, BSTR caminho, INT FLAG, orv::com::LONG toVerify,
                                     orv::com::LONG sobrescrever, INT* status) = 0;        // slot 15
    virtual HRESULT getCertificado(INT index, ICertificado** cert) = 0;                    // slot 16
    virtual HRESULT getStatusCadeia(INT index, INT* status) = 0;                           // slot 17
    virtual HRESULT inicialize() = 0;                                                          // slot 18
    virtual HRESULT finalize() = 0;                                                            // slot 19
    virtual HRESULT verifiqueAssinaturaMem(BSTR mem, INT* status) = 0;                     // slot 20
    virtual HRESULT getDataUTC(INT index, BSTR* dataUTC) = 0;                              // slot 21
    virtual HRESULT getDataCalculada(INT index, BSTR* dataCalculada) = 0;                  // slot 22
    virtual HRESULT setFormatoDadosMemoria(INT formato, INT* retorno) = 0;                 // slot 23
    virtual HRESULT getHashDocumentoOriginal(INT index, BSTR* retorno) = 0;                // slot 24
    virtual HRESULT verifiqueAssinaturaDetached(BSTR arqAssinado, BSTR arqOriginal, INT* status) = 0;  // slot 25
    virtual HRESULT verifiqueAssinaturaMemDetached(BSTR memAssinada, BSTR memOriginal,
                                                   INT* status) = 0;                         // slot 26
    virtual HRESULT getDataCarimboTempo(INT index, BSTR* dataCarimboda) = 0;               // slot 27
    virtual HRESULT getStatusCarimboTempo(INT index, INT* status) = 0;                     // slot 28
    // Hands back an interface pointer. Under COM rules the callee adds a reference and the caller
    // releases it, as with getCertificado, getLCR and getCertificadoCadeia. Its late-bound
    // parameter is named indice, without the leading underscores the other index parameters carry.
    virtual HRESULT getCarimboAssinatura(INT indice, ICarimbo** carimbo) = 0;                // slot 29
    // The C++ name indiceArg is never seen by dispatch callers. They see __indice, the string
    // given in the table, and the same holds for getCertificadoCadeia.
    virtual HRESULT getLCR(INT indiceArg, ICRL** crl) = 0;                                    // slot 30
    virtual HRESULT getCountCRLs(INT* retorno) = 0;                                          // slot 31
    virtual HRESULT isArquivoAssinadoDetached(BSTR arq, INT* status) = 0;                  // slot 32
    virtual HRESULT getCountCertificadosCadeia(INT* retorno) = 0;                            // slot 33
    virtual HRESULT getCertificadoCadeia(INT indiceArg, ICertificado** certificado) = 0;      // slot 34

    // __toVerify and __sobrescrever are I4 in the type library; every other integer is INT.
    static const orv::com::InterfaceInfo& typeInfo() {
        using namespace orv::com::param;
        using orv::com::method;
        using orv::com::VT_INT;
        // Built once, on the first call, as a function-local static, whose first initialization
        // C++ makes thread-safe. It lives until the program ends, so the returned reference stays
        // valid. Each entry's DISPID is its slot minus six: verifiqueAssinatura in slot 7 gets 1,
        // getCarimboAssinatura in slot 29 gets 23, and getCertificadoCadeia in slot 34 gets 28.
        static const orv::com::InterfaceInfo info = orv::com::describeInterface<IVerificador>("IVerificador", {
            method<&IVerificador::verifiqueAssinatura>("verifiqueAssinatura", 1, in("__arq"), retval("__status", VT_INT)),
            method<&IVerificador::getCountAssinaturas>("getCountAssinaturas", 2, retval("__num", VT_INT)),
            method<&IVerificador::getStatusCertificado>("getStatusCertificado", 3, in("__index", VT_INT), retval("__status", VT_INT)),
            method<&IVerificador::getStatusAssinatura>("getStatusAssinatura", 4, in("__index", VT_INT), retval("__status", VT_INT)),
            method<&IVerificador::getHash>("getHash", 5, in("__index", VT_INT), retval("__cert")),
            method<&IVerificador::getArquivo>("getArquivo", 6, in("__index", VT_INT), retval("__arquivo")),
            method<&IVerificador::getNomeArquivo>("getNomeArquivo", 7, in("__index", VT_INT), retval("__nomeArq")),
            method<&IVerificador::getDescricao>("getDescricao", 8, in("__index", VT_INT), retval("__descricao")),
            method<&IVerificador::extrairDocumento>("extrairDocumento", 9, in("__arq"), in("__caminho"),
                in("__FLAG", VT_INT), in("__toVerify"), in("__sobrescrever"), retval("__status", VT_INT)),
            method<&IVerificador::getCertificado>("getCertificado", 10, in("__index", VT_INT), retval("__cert")),
            method<&IVerificador::getStatusCadeia>("getStatusCadeia", 11, in("__index", VT_INT), retval("__status", VT_INT)),
            method<&IVerificador::inicialize>("inicialize", 12),
            method<&IVerificador::finalize>("finalize", 13),
            method<&IVerificador::verifiqueAssinaturaMem>("verifiqueAssinaturaMem", 14, in("__mem"), retval("__status", VT_INT)),
            method<&IVerificador::getDataUTC>("getDataUTC", 15, in("__index", VT_INT), retval("__dataUTC")),
            method<&IVerificador::getDataCalculada>("getDataCalculada", 16, in("__index", VT_INT), retval("__dataCalculada")),
            method<&IVerificador::setFormatoDadosMemoria>("setFormatoDadosMemoria", 17, in("__formato", VT_INT),
                retval("__retorno", VT_INT)),
            method<&IVerificador::getHashDocumentoOriginal>("getHashDocumentoOriginal", 18, in("__index", VT_INT),
                retval("__retorno")),
            method<&IVerificador::verifiqueAssinaturaDetached>("verifiqueAssinaturaDetached", 19, in("__arqAssinado"),
                in("__arqOriginal"), retval("__status", VT_INT)),
            method<&IVerificador::verifiqueAssinaturaMemDetached>("verifiqueAssinaturaMemDetached", 20,
                in("__memAssinada"), in("__memOriginal"), retval("__status", VT_INT)),
            method<&IVerificador::getDataCarimboTempo>("getDataCarimboTempo", 21, in("__index", VT_INT),
                retval("__dataCarimboda")),
            method<&IVerificador::getStatusCarimboTempo>("getStatusCarimboTempo", 22, in("__index", VT_INT),
                retval("__status", VT_INT)),
            method<&IVerificador::getCarimboAssinatura>("getCarimboAssinatura", 23, in("indice", VT_INT), retval("__carimbo")),
            method<&IVerificador::getLCR>("getLCR", 24, in("__indice", VT_INT), retval("__crl")),
            method<&IVerificador::getCountCRLs>("getCountCRLs", 25, retval("__retorno", VT_INT)),
            method<&IVerificador::isArquivoAssinadoDetached>("isArquivoAssinadoDetached", 26, in("__arq"),
                retval("__status", VT_INT)),
            method<&IVerificador::getCountCertificadosCadeia>("getCountCertificadosCadeia", 27, retval("__retorno", VT_INT)),
            method<&IVerificador::getCertificadoCadeia>("getCertificadoCadeia", 28, in("__indice", VT_INT),
                retval("__certificado")),
        });
        // Every caller receives the same table, by reference.
        return info;
    }

protected:
    // Protected and non-virtual, so code holding only an IVerificador pointer cannot delete the
    // object through it. Its lifetime is left to the reference counting inherited through
    // IDispatch.
    ~IVerificador() = default;
};

}  // namespace orv::signing
