#pragma once
// ICertificado: the interface of OrvTSPKCom's class Certificado
// (ProgID "OrvTSPKCom.Certificado"): one X.509 certificate of the certificate
// library under this server's own interface. Dual interface of
// ORVTSPKCOMLib, 83 methods in slots 7-89. Slots 7-85 have the names,
// parameters and DISPIDs of OrvSignerCOM's ICertificado (DISPIDs count from
// 1 with 32 left unused: slot n has DISPID n - 6 up to slot 37 and n - 5
// from slot 38 to 85); slots 86-89 carry the DISPIDs 83-86 that those four
// methods have in the signing server. It is not that interface: its IID,
// its length and its status codes differ.
//
// Every method returns S_OK; `inicialize`, `InicializeCertBase64` and
// `finalize` give nothing back, the others their value in the [out,retval]
// parameter. Statuses are the time-stamp server's (50001 for success, the
// certificate library's codes in the -50xxx families). While no certificate
// is held, integer methods give -50126, text methods an empty text and
// `isAutoAssinada` 0.

#include <string_view>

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

    virtual HRESULT inicialize(BSTR __strHash) = 0;  // slot 7
    virtual HRESULT finalize() = 0;  // slot 8
    virtual HRESULT getDataTermino(BSTR* __retorno) = 0;  // slot 9
    virtual HRESULT mostrarCertificado(INT* __retorno) = 0;  // slot 10
    virtual HRESULT getIdCertificado(BSTR* __retorno) = 0;  // slot 11
    virtual HRESULT getAssunto(BSTR* __retorno) = 0;  // slot 12
    virtual HRESULT getAssuntoCN(BSTR* __retorno) = 0;  // slot 13
    virtual HRESULT getAssuntoO(BSTR* __retorno) = 0;  // slot 14
    virtual HRESULT getAssuntoOU(BSTR* __retorno) = 0;  // slot 15
    virtual HRESULT getAssuntoL(BSTR* __retorno) = 0;  // slot 16
    virtual HRESULT getAssuntoS(BSTR* __retorno) = 0;  // slot 17
    virtual HRESULT getAssuntoC(BSTR* __retorno) = 0;  // slot 18
    virtual HRESULT getAssuntoE(BSTR* __retorno) = 0;  // slot 19
    virtual HRESULT getEmissor(BSTR* __retorno) = 0;  // slot 20
    virtual HRESULT getEmissorCN(BSTR* __retorno) = 0;  // slot 21
    virtual HRESULT getEmissorO(BSTR* __retorno) = 0;  // slot 22
    virtual HRESULT getEmissorOU(BSTR* __retorno) = 0;  // slot 23
    virtual HRESULT getEmissorL(BSTR* __retorno) = 0;  // slot 24
    virtual HRESULT getEmissorS(BSTR* __retorno) = 0;  // slot 25
    virtual HRESULT getEmissorC(BSTR* __retorno) = 0;  // slot 26
    virtual HRESULT getEmissorE(BSTR* __retorno) = 0;  // slot 27
    virtual HRESULT getNumeroSerial(BSTR* __retorno) = 0;  // slot 28
    virtual HRESULT getDataInicio(BSTR* __retorno) = 0;  // slot 29
    virtual HRESULT existeExtensao(BSTR __OID, orv::com::LONG* __retorno) = 0;  // slot 30
    virtual HRESULT existeFinalidade(BSTR __OID, orv::com::LONG* __retorno) = 0;  // slot 31
    virtual HRESULT existeUsoChave(BSTR __OID, orv::com::LONG* __retorno) = 0;  // slot 32
    virtual HRESULT baixarCRL(INT* __retorno) = 0;  // slot 33
    virtual HRESULT existeCRL(INT* __retorno) = 0;  // slot 34
    virtual HRESULT verificarCRL(INT* __retorno) = 0;  // slot 35
    virtual HRESULT verificarValidade(INT* __retorno) = 0;  // slot 36
    virtual HRESULT status(INT* __retorno) = 0;  // slot 37
    virtual HRESULT getCountCRL(INT* __retorno) = 0;  // slot 38
    virtual HRESULT getCountUsoChaves(INT* __retorno) = 0;  // slot 39
    virtual HRESULT getCountFinalidades(INT* __retorno) = 0;  // slot 40
    virtual HRESULT getCountExtensoes(INT* __retorno) = 0;  // slot 41
    virtual HRESULT getEndCRL(INT __posicao, BSTR* __retorno) = 0;  // slot 42
    virtual HRESULT getUsoChaves(INT __posicao, BSTR* __retorno) = 0;  // slot 43
    virtual HRESULT getFinalidades(INT __posicao, BSTR* __retorno) = 0;  // slot 44
    virtual HRESULT getExtensaoValor(INT __posicao, BSTR* __retorno) = 0;  // slot 45
    virtual HRESULT getExtensaoOID(INT __posicao, BSTR* __retorno) = 0;  // slot 46
    virtual HRESULT getExtensaoCritica(INT __posicao, INT* __retorno) = 0;  // slot 47
    virtual HRESULT getCountCertificadosCadeia(INT* __retorno) = 0;  // slot 48
    virtual HRESULT getStatusCadeiaCertificacao(INT __posicao, INT* __retorno) = 0;  // slot 49
    virtual HRESULT getErrorCadeiaCertificacao(INT __posicao, INT* __retorno) = 0;  // slot 50
    virtual HRESULT getHashCadeiaCertificacao(INT __posicao, BSTR* __retorno) = 0;  // slot 51
    virtual HRESULT verificarCadeiaCertificacao(INT* __retorno) = 0;  // slot 52
    virtual HRESULT existeChavePrivada(orv::com::LONG* _retorno) = 0;  // slot 53
    virtual HRESULT setSenhaProxy(BSTR __senha, INT* __retorno) = 0;  // slot 54
    virtual HRESULT setLoginProxy(BSTR __login, INT* __retorno) = 0;  // slot 55
    virtual HRESULT getCPF(BSTR* __retorno) = 0;  // slot 56
    virtual HRESULT getRG(BSTR* __retorno) = 0;  // slot 57
    virtual HRESULT getDataNascimentoTitular(BSTR* __retorno) = 0;  // slot 58
    virtual HRESULT getNIS(BSTR* __retorno) = 0;  // slot 59
    virtual HRESULT getOrgaoExpedidor(BSTR* __retorno) = 0;  // slot 60
    virtual HRESULT getCEIPF(BSTR* __retorno) = 0;  // slot 61
    virtual HRESULT getCEIPJ(BSTR* __retorno) = 0;  // slot 62
    virtual HRESULT getCNPJ(BSTR* __retorno) = 0;  // slot 63
    virtual HRESULT getNomeResponsavel(BSTR* __retorno) = 0;  // slot 64
    virtual HRESULT getTituloEleitor(BSTR* __retorno) = 0;  // slot 65
    virtual HRESULT getZonaEleitoral(BSTR* __retorno) = 0;  // slot 66
    virtual HRESULT getSecaoEleitoral(BSTR* __retorno) = 0;  // slot 67
    virtual HRESULT getMunicipioUF(BSTR* __retorno) = 0;  // slot 68
    virtual HRESULT getCountPoliticas(INT* __retorno) = 0;  // slot 69
    virtual HRESULT getPoliticaOID(INT __posicao, BSTR* __retorno) = 0;  // slot 70
    virtual HRESULT getPoliticaCPS(INT __posicao, BSTR* __retorno) = 0;  // slot 71
    virtual HRESULT InicializeCertBase64(BSTR __strCert64) = 0;  // slot 72
    virtual HRESULT getRFC822Name(BSTR* __retorno) = 0;  // slot 73
    virtual HRESULT setDataVerifica(BSTR __dataVerifica, INT* __retorno) = 0;  // slot 74
    virtual HRESULT getUsoExtendidoChaves(INT __posicao, BSTR* __retorno) = 0;  // slot 75
    virtual HRESULT getCountUsoExtendidoChaves(INT* __retorno) = 0;  // slot 76
    virtual HRESULT isAC(INT* __retorno) = 0;  // slot 77
    virtual HRESULT isRestricaoCaminho(INT* __retorno) = 0;  // slot 78
    virtual HRESULT getTamanhoRestricaoCaminho(INT* __retorno) = 0;  // slot 79
    virtual HRESULT getTipoICPBrasil(INT* __retorno) = 0;  // slot 80
    virtual HRESULT getHashIdentificadorAutoridade(BSTR* __retorno) = 0;  // slot 81
    virtual HRESULT getCountAssuntoOU(INT* retorno) = 0;  // slot 82
    virtual HRESULT getMultiplosAssuntoOU(INT __indice, BSTR* __retorno) = 0;  // slot 83
    virtual HRESULT getCountEmissorOU(INT* __retorno) = 0;  // slot 84
    virtual HRESULT getMultiplosEmissorOU(INT __indice, BSTR* __retorno) = 0;  // slot 85
    virtual HRESULT getMotivoRevogacao(BSTR* __retorno) = 0;  // slot 86
    virtual HRESULT getDataRevogacao(BSTR* __retorno) = 0;  // slot 87
    virtual HRESULT isAutoAssinada(orv::com::LONG* _retorno) = 0;  // slot 88
    virtual HRESULT getCountEndCRL(INT* __quantidade) = 0;  // slot 89

    // Integers are INT in the type library unless the parameter is
    // described plainly (I4): existeExtensao, existeFinalidade,
    // existeUsoChave, existeChavePrivada and isAutoAssinada.
    static const orv::com::InterfaceInfo& typeInfo() {
        using namespace orv::com::param;
        using orv::com::method;
        using orv::com::VT_INT;
        static const orv::com::InterfaceInfo info = orv::com::describeInterface<ICertificado>("ICertificado", {
            method<&ICertificado::inicialize>("inicialize", 1, in("__strHash")),
            method<&ICertificado::finalize>("finalize", 2),
            method<&ICertificado::getDataTermino>("getDataTermino", 3, retval("__retorno")),
            method<&ICertificado::mostrarCertificado>("mostrarCertificado", 4, retval("__retorno", VT_INT)),
            method<&ICertificado::getIdCertificado>("getIdCertificado", 5, retval("__retorno")),
            method<&ICertificado::getAssunto>("getAssunto", 6, retval("__retorno")),
            method<&ICertificado::getAssuntoCN>("getAssuntoCN", 7, retval("__retorno")),
            method<&ICertificado::getAssuntoO>("getAssuntoO", 8, retval("__retorno")),
            method<&ICertificado::getAssuntoOU>("getAssuntoOU", 9, retval("__retorno")),
            method<&ICertificado::getAssuntoL>("getAssuntoL", 10, retval("__retorno")),
            method<&ICertificado::getAssuntoS>("getAssuntoS", 11, retval("__retorno")),
            method<&ICertificado::getAssuntoC>("getAssuntoC", 12, retval("__retorno")),
            method<&ICertificado::getAssuntoE>("getAssuntoE", 13, retval("__retorno")),
            method<&ICertificado::getEmissor>("getEmissor", 14, retval("__retorno")),
            method<&ICertificado::getEmissorCN>("getEmissorCN", 15, retval("__retorno")),
            method<&ICertificado::getEmissorO>("getEmissorO", 16, retval("__retorno")),
            method<&ICertificado::getEmissorOU>("getEmissorOU", 17, retval("__retorno")),
            method<&ICertificado::getEmissorL>("getEmissorL", 18, retval("__retorno")),
            method<&ICertificado::getEmissorS>("getEmissorS", 19, retval("__retorno")),
            method<&ICertificado::getEmissorC>("getEmissorC", 20, retval("__retorno")),
            method<&ICertificado::getEmissorE>("getEmissorE", 21, retval("__retorno")),
            method<&ICertificado::getNumeroSerial>("getNumeroSerial", 22, retval("__retorno")),
            method<&ICertificado::getDataInicio>("getDataInicio", 23, retval("__retorno")),
            method<&ICertificado::existeExtensao>("existeExtensao", 24, in("__OID"), retval("__retorno")),
            method<&ICertificado::existeFinalidade>("existeFinalidade", 25, in("__OID"), retval("__retorno")),
            method<&ICertificado::existeUsoChave>("existeUsoChave", 26, in("__OID"), retval("__retorno")),
            method<&ICertificado::baixarCRL>("baixarCRL", 27, retval("__retorno", VT_INT)),
            method<&ICertificado::existeCRL>("existeCRL", 28, retval("__retorno", VT_INT)),
            method<&ICertificado::verificarCRL>("verificarCRL", 29, retval("__retorno", VT_INT)),
            method<&ICertificado::verificarValidade>("verificarValidade", 30, retval("__retorno", VT_INT)),
            method<&ICertificado::status>("status", 31, retval("__retorno", VT_INT)),
            method<&ICertificado::getCountCRL>("getCountCRL", 33, retval("__retorno", VT_INT)),
            method<&ICertificado::getCountUsoChaves>("getCountUsoChaves", 34, retval("__retorno", VT_INT)),
            method<&ICertificado::getCountFinalidades>("getCountFinalidades", 35, retval("__retorno", VT_INT)),
            method<&ICertificado::getCountExtensoes>("getCountExtensoes", 36, retval("__retorno", VT_INT)),
            method<&ICertificado::getEndCRL>("getEndCRL", 37, in("__posicao", VT_INT), retval("__retorno")),
            method<&ICertificado::getUsoChaves>("getUsoChaves", 38, in("__posicao", VT_INT), retval("__retorno")),
            method<&ICertificado::getFinalidades>("getFinalidades", 39, in("__posicao", VT_INT), retval("__retorno")),
            method<&ICertificado::getExtensaoValor>("getExtensaoValor", 40, in("__posicao", VT_INT), retval("__retorno")),
            method<&ICertificado::getExtensaoOID>("getExtensaoOID", 41, in("__posicao", VT_INT), retval("__retorno")),
            method<&ICertificado::getExtensaoCritica>("getExtensaoCritica", 42, in("__posicao", VT_INT), retval("__retorno", VT_INT)),
            method<&ICertificado::getCountCertificadosCadeia>("getCountCertificadosCadeia", 43, retval("__retorno", VT_INT)),
            method<&ICertificado::getStatusCadeiaCertificacao>("getStatusCadeiaCertificacao", 44, in("__posicao", VT_INT), retval("__retorno", VT_INT)),
            method<&ICertificado::getErrorCadeiaCertificacao>("getErrorCadeiaCertificacao", 45, in("__posicao", VT_INT), retval("__retorno", VT_INT)),
            method<&ICertificado::getHashCadeiaCertificacao>("getHashCadeiaCertificacao", 46, in("__posicao", VT_INT), retval("__retorno")),
            method<&ICertificado::verificarCadeiaCertificacao>("verificarCadeiaCertificacao", 47, retval("__retorno", VT_INT)),
            method<&ICertificado::existeChavePrivada>("existeChavePrivada", 48, retval("_retorno")),
            method<&ICertificado::setSenhaProxy>("setSenhaProxy", 49, in("__senha"), retval("__retorno", VT_INT)),
            method<&ICertificado::setLoginProxy>("setLoginProxy", 50, in("__login"), retval("__retorno", VT_INT)),
            method<&ICertificado::getCPF>("getCPF", 51, retval("__retorno")),
            method<&ICertificado::getRG>("getRG", 52, retval("__retorno")),
            method<&ICertificado::getDataNascimentoTitular>("getDataNascimentoTitular", 53, retval("__retorno")),
            method<&ICertificado::getNIS>("getNIS", 54, retval("__retorno")),
            method<&ICertificado::getOrgaoExpedidor>("getOrgaoExpedidor", 55, retval("__retorno")),
            method<&ICertificado::getCEIPF>("getCEIPF", 56, retval("__retorno")),
            method<&ICertificado::getCEIPJ>("getCEIPJ", 57, retval("__retorno")),
            method<&ICertificado::getCNPJ>("getCNPJ", 58, retval("__retorno")),
            method<&ICertificado::getNomeResponsavel>("getNomeResponsavel", 59, retval("__retorno")),
            method<&ICertificado::getTituloEleitor>("getTituloEleitor", 60, retval("__retorno")),
            method<&ICertificado::getZonaEleitoral>("getZonaEleitoral", 61, retval("__retorno")),
            method<&ICertificado::getSecaoEleitoral>("getSecaoEleitoral", 62, retval("__retorno")),
            method<&ICertificado::getMunicipioUF>("getMunicipioUF", 63, retval("__retorno")),
            method<&ICertificado::getCountPoliticas>("getCountPoliticas", 64, retval("__retorno", VT_INT)),
            method<&ICertificado::getPoliticaOID>("getPoliticaOID", 65, in("__posicao", VT_INT), retval("__retorno")),
            method<&ICertificado::getPoliticaCPS>("getPoliticaCPS", 66, in("__posicao", VT_INT), retval("__retorno")),
            method<&ICertificado::InicializeCertBase64>("InicializeCertBase64", 67, in("__strCert64")),
            method<&ICertificado::getRFC822Name>("getRFC822Name", 68, retval("__retorno")),
            method<&ICertificado::setDataVerifica>("setDataVerifica", 69, in("__dataVerifica"), retval("__retorno", VT_INT)),
            method<&ICertificado::getUsoExtendidoChaves>("getUsoExtendidoChaves", 70, in("__posicao", VT_INT), retval("__retorno")),
            method<&ICertificado::getCountUsoExtendidoChaves>("getCountUsoExtendidoChaves", 71, retval("__retorno", VT_INT)),
            method<&ICertificado::isAC>("isAC", 72, retval("__retorno", VT_INT)),
            method<&ICertificado::isRestricaoCaminho>("isRestricaoCaminho", 73, retval("__retorno", VT_INT)),
            method<&ICertificado::getTamanhoRestricaoCaminho>("getTamanhoRestricaoCaminho", 74, retval("__retorno", VT_INT)),
            method<&ICertificado::getTipoICPBrasil>("getTipoICPBrasil", 75, retval("__retorno", VT_INT)),
            method<&ICertificado::getHashIdentificadorAutoridade>("getHashIdentificadorAutoridade", 76, retval("__retorno")),
            method<&ICertificado::getCountAssuntoOU>("getCountAssuntoOU", 77, retval("retorno", VT_INT)),
            method<&ICertificado::getMultiplosAssuntoOU>("getMultiplosAssuntoOU", 78, in("__indice", VT_INT), retval("__retorno")),
            method<&ICertificado::getCountEmissorOU>("getCountEmissorOU", 79, retval("__retorno", VT_INT)),
            method<&ICertificado::getMultiplosEmissorOU>("getMultiplosEmissorOU", 80, in("__indice", VT_INT), retval("__retorno")),
            method<&ICertificado::getMotivoRevogacao>("getMotivoRevogacao", 83, retval("__retorno")),
            method<&ICertificado::getDataRevogacao>("getDataRevogacao", 84, retval("__retorno")),
            method<&ICertificado::isAutoAssinada>("isAutoAssinada", 85, retval("_retorno")),
            method<&ICertificado::getCountEndCRL>("getCountEndCRL", 86, retval("__quantidade", VT_INT)),
        });
        return info;
    }

protected:
    ~ICertificado() = default;
};

}  // namespace orv::tspk
