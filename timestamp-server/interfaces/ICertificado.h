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

    virtual HRESULT inicialize(BSTR strHash) = 0;  // slot 7
    virtual HRESULT finalize() = 0;  // slot 8
    virtual HRESULT getDataTermino(BSTR* retornoArg) = 0;  // slot 9
    virtual HRESULT mostrarCertificado(INT* retornoArg) = 0;  // slot 10
    virtual HRESULT getIdCertificado(BSTR* retornoArg) = 0;  // slot 11
    virtual HRESULT getAssunto(BSTR* retornoArg) = 0;  // slot 12
    virtual HRESULT getAssuntoCN(BSTR* retornoArg) = 0;  // slot 13
    virtual HRESULT getAssuntoO(BSTR* retornoArg) = 0;  // slot 14
    virtual HRESULT getAssuntoOU(BSTR* retornoArg) = 0;  // slot 15
    virtual HRESULT getAssuntoL(BSTR* retornoArg) = 0;  // slot 16
    virtual HRESULT getAssuntoS(BSTR* retornoArg) = 0;  // slot 17
    virtual HRESULT getAssuntoC(BSTR* retornoArg) = 0;  // slot 18
    virtual HRESULT getAssuntoE(BSTR* retornoArg) = 0;  // slot 19
    virtual HRESULT getEmissor(BSTR* retornoArg) = 0;  // slot 20
    virtual HRESULT getEmissorCN(BSTR* retornoArg) = 0;  // slot 21
    virtual HRESULT getEmissorO(BSTR* retornoArg) = 0;  // slot 22
    virtual HRESULT getEmissorOU(BSTR* retornoArg) = 0;  // slot 23
    virtual HRESULT getEmissorL(BSTR* retornoArg) = 0;  // slot 24
    virtual HRESULT getEmissorS(BSTR* retornoArg) = 0;  // slot 25
    virtual HRESULT getEmissorC(BSTR* retornoArg) = 0;  // slot 26
    virtual HRESULT getEmissorE(BSTR* retornoArg) = 0;  // slot 27
    virtual HRESULT getNumeroSerial(BSTR* retornoArg) = 0;  // slot 28
    virtual HRESULT getDataInicio(BSTR* retornoArg) = 0;  // slot 29
    virtual HRESULT existeExtensao(BSTR OID, orv::com::LONG* retornoArg) = 0;  // slot 30
    virtual HRESULT existeFinalidade(BSTR OID, orv::com::LONG* retornoArg) = 0;  // slot 31
    virtual HRESULT existeUsoChave(BSTR OID, orv::com::LONG* retornoArg) = 0;  // slot 32
    virtual HRESULT baixarCRL(INT* retornoArg) = 0;  // slot 33
    virtual HRESULT existeCRL(INT* retornoArg) = 0;  // slot 34
    virtual HRESULT verificarCRL(INT* retornoArg) = 0;  // slot 35
    virtual HRESULT verificarValidade(INT* retornoArg) = 0;  // slot 36
    virtual HRESULT status(INT* retornoArg) = 0;  // slot 37
    virtual HRESULT getCountCRL(INT* retornoArg) = 0;  // slot 38
    virtual HRESULT getCountUsoChaves(INT* retornoArg) = 0;  // slot 39
    virtual HRESULT getCountFinalidades(INT* retornoArg) = 0;  // slot 40
    virtual HRESULT getCountExtensoes(INT* retornoArg) = 0;  // slot 41
    virtual HRESULT getEndCRL(INT posicao, BSTR* retornoArg) = 0;  // slot 42
    virtual HRESULT getUsoChaves(INT posicao, BSTR* retornoArg) = 0;  // slot 43
    virtual HRESULT getFinalidades(INT posicao, BSTR* retornoArg) = 0;  // slot 44
    virtual HRESULT getExtensaoValor(INT posicao, BSTR* retornoArg) = 0;  // slot 45
    virtual HRESULT getExtensaoOID(INT posicao, BSTR* retornoArg) = 0;  // slot 46
    virtual HRESULT getExtensaoCritica(INT posicao, INT* retornoArg) = 0;  // slot 47
    virtual HRESULT getCountCertificadosCadeia(INT* retornoArg) = 0;  // slot 48
    virtual HRESULT getStatusCadeiaCertificacao(INT posicao, INT* retornoArg) = 0;  // slot 49
    virtual HRESULT getErrorCadeiaCertificacao(INT posicao, INT* retornoArg) = 0;  // slot 50
    virtual HRESULT getHashCadeiaCertificacao(INT posicao, BSTR* retornoArg) = 0;  // slot 51
    virtual HRESULT verificarCadeiaCertificacao(INT* retornoArg) = 0;  // slot 52
    virtual HRESULT existeChavePrivada(orv::com::LONG* _retorno) = 0;  // slot 53
    virtual HRESULT setSenhaProxy(BSTR senha, INT* retornoArg) = 0;  // slot 54
    virtual HRESULT setLoginProxy(BSTR login, INT* retornoArg) = 0;  // slot 55
    virtual HRESULT getCPF(BSTR* retornoArg) = 0;  // slot 56
    virtual HRESULT getRG(BSTR* retornoArg) = 0;  // slot 57
    virtual HRESULT getDataNascimentoTitular(BSTR* retornoArg) = 0;  // slot 58
    virtual HRESULT getNIS(BSTR* retornoArg) = 0;  // slot 59
    virtual HRESULT getOrgaoExpedidor(BSTR* retornoArg) = 0;  // slot 60
    virtual HRESULT getCEIPF(BSTR* retornoArg) = 0;  // slot 61
    virtual HRESULT getCEIPJ(BSTR* retornoArg) = 0;  // slot 62
    virtual HRESULT getCNPJ(BSTR* retornoArg) = 0;  // slot 63
    virtual HRESULT getNomeResponsavel(BSTR* retornoArg) = 0;  // slot 64
    virtual HRESULT getTituloEleitor(BSTR* retornoArg) = 0;  // slot 65
    virtual HRESULT getZonaEleitoral(BSTR* retornoArg) = 0;  // slot 66
    virtual HRESULT getSecaoEleitoral(BSTR* retornoArg) = 0;  // slot 67
    virtual HRESULT getMunicipioUF(BSTR* retornoArg) = 0;  // slot 68
    virtual HRESULT getCountPoliticas(INT* retornoArg) = 0;  // slot 69
    virtual HRESULT getPoliticaOID(INT posicao, BSTR* retornoArg) = 0;  // slot 70
    virtual HRESULT getPoliticaCPS(INT posicao, BSTR* retornoArg) = 0;  // slot 71
    virtual HRESULT InicializeCertBase64(BSTR strCert64) = 0;  // slot 72
    virtual HRESULT getRFC822Name(BSTR* retornoArg) = 0;  // slot 73
    virtual HRESULT setDataVerifica(BSTR dataVerifica, INT* retornoArg) = 0;  // slot 74
    virtual HRESULT getUsoExtendidoChaves(INT posicao, BSTR* retornoArg) = 0;  // slot 75
    virtual HRESULT getCountUsoExtendidoChaves(INT* retornoArg) = 0;  // slot 76
    virtual HRESULT isAC(INT* retornoArg) = 0;  // slot 77
    virtual HRESULT isRestricaoCaminho(INT* retornoArg) = 0;  // slot 78
    virtual HRESULT getTamanhoRestricaoCaminho(INT* retornoArg) = 0;  // slot 79
    virtual HRESULT getTipoICPBrasil(INT* retornoArg) = 0;  // slot 80
    virtual HRESULT getHashIdentificadorAutoridade(BSTR* retornoArg) = 0;  // slot 81
    virtual HRESULT getCountAssuntoOU(INT* retorno) = 0;  // slot 82
    virtual HRESULT getMultiplosAssuntoOU(INT indice, BSTR* retornoArg) = 0;  // slot 83
    virtual HRESULT getCountEmissorOU(INT* retornoArg) = 0;  // slot 84
    virtual HRESULT getMultiplosEmissorOU(INT indice, BSTR* retornoArg) = 0;  // slot 85
    virtual HRESULT getMotivoRevogacao(BSTR* retornoArg) = 0;  // slot 86
    virtual HRESULT getDataRevogacao(BSTR* retornoArg) = 0;  // slot 87
    virtual HRESULT isAutoAssinada(orv::com::LONG* _retorno) = 0;  // slot 88
    virtual HRESULT getCountEndCRL(INT* quantidade) = 0;  // slot 89

    // Integers are INT in the type library unless the parameter is
    // described plainly (I4): existeExtensao, existeFinalidade,
    // existeUsoChave, existeChavePrivada and isAutoAssinada.
    static const orv::com::InterfaceInfo& typeInfo() {
        using namespace orv::com::param;
        using orv::com::method;
        using orv::com::VT_INT;
        static const orv::com::InterfaceInfo info = [] {
            // Slots 7-85 as both servers describe them, then this interface's own.
            auto metodos = orv::certlib::com::metodosCertificadoComuns<ICertificado>();
            metodos.insert(metodos.end(), {
                method<&ICertificado::getMotivoRevogacao>("getMotivoRevogacao", 83, retval("__retorno")),
                method<&ICertificado::getDataRevogacao>("getDataRevogacao", 84, retval("__retorno")),
                method<&ICertificado::isAutoAssinada>("isAutoAssinada", 85, retval("_retorno")),
                method<&ICertificado::getCountEndCRL>("getCountEndCRL", 86, retval("__quantidade", VT_INT)),
            });
            return orv::com::describeInterface<ICertificado>("ICertificado", std::move(metodos));
        }();
        return info;
    }

protected:
    ~ICertificado() = default;
};

}  // namespace orv::tspk
