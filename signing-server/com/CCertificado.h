#pragma once
// CCertificado: the COM class Certificado of OrvSignerCOM, registered and creatable
// while its engine is still to be built: every method answers as the class
// does when it holds nothing (NaoConstruido.h), one line per method of
// interfaces/ICertificado.h. The real class replaces it when its engine lands.

#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "signing-server/com/NaoConstruido.h"
#include "signing-server/interfaces/ICertificado.h"

namespace orv::signing::com {

class CCertificado : public orv::com::Object<CCertificado, orv::com::DispatchImpl<ICertificado>> {
public:
    HRESULT inicialize(BSTR /*__strHash*/) override { return orv::com::S_OK; }
    HRESULT finalize() override { return orv::com::S_OK; }
    HRESULT getDataTermino(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT mostrarCertificado(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getIdCertificado(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getAssunto(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getAssuntoCN(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getAssuntoO(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getAssuntoOU(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getAssuntoL(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getAssuntoS(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getAssuntoC(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getAssuntoE(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissor(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissorCN(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissorO(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissorOU(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissorL(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissorS(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissorC(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEmissorE(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getNumeroSerial(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getDataInicio(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT existeExtensao(BSTR /*__OID*/, orv::com::LONG* __retorno) override { return naoConstruido(__retorno); }
    HRESULT existeFinalidade(BSTR /*__OID*/, orv::com::LONG* __retorno) override { return naoConstruido(__retorno); }
    HRESULT existeUsoChave(BSTR /*__OID*/, orv::com::LONG* __retorno) override { return naoConstruido(__retorno); }
    HRESULT baixarCRL(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT existeCRL(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT verificarCRL(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT verificarValidade(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT status(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCountCRL(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCountUsoChaves(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCountFinalidades(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCountExtensoes(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getEndCRL(INT /*__posicao*/, BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getUsoChaves(INT /*__posicao*/, BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getFinalidades(INT /*__posicao*/, BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getExtensaoValor(INT /*__posicao*/, BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getExtensaoOID(INT /*__posicao*/, BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getExtensaoCritica(INT /*__posicao*/, INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCountCertificadosCadeia(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getStatusCadeiaCertificacao(INT /*__posicao*/, INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getErrorCadeiaCertificacao(INT /*__posicao*/, INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getHashCadeiaCertificacao(INT /*__posicao*/, BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT verificarCadeiaCertificacao(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT existeChavePrivada(orv::com::LONG* _retorno) override { return naoConstruido(_retorno); }
    HRESULT setSenhaProxy(BSTR /*__senha*/, INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT setLoginProxy(BSTR /*__login*/, INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCPF(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getRG(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getDataNascimentoTitular(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getNIS(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getOrgaoExpedidor(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCEIPF(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCEIPJ(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCNPJ(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getNomeResponsavel(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getTituloEleitor(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getZonaEleitoral(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getSecaoEleitoral(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getMunicipioUF(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCountPoliticas(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getPoliticaOID(INT /*__posicao*/, BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getPoliticaCPS(INT /*__posicao*/, BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT InicializeCertBase64(BSTR /*__strCert64*/) override { return orv::com::S_OK; }
    HRESULT getRFC822Name(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT setDataVerifica(BSTR /*__dataVerifica*/, INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getUsoExtendidoChaves(INT /*__posicao*/, BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCountUsoExtendidoChaves(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT isAC(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT isRestricaoCaminho(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getTamanhoRestricaoCaminho(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getTipoICPBrasil(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getHashIdentificadorAutoridade(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCountAssuntoOU(INT* retorno) override { return naoConstruido(retorno); }
    HRESULT getMultiplosAssuntoOU(INT /*__indice*/, BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCountEmissorOU(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getMultiplosEmissorOU(INT /*__indice*/, BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT setCRL(ICRL* /*__crl*/, INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getLCR(ICRL** __crl) override { return naoConstruido(__crl); }
    HRESULT getMotivoRevogacao(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getDataRevogacao(BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT isAutoAssinada(orv::com::LONG* _retorno) override { return naoConstruidoFalso(_retorno); }
    HRESULT getCountEndCRL(INT* __quantidade) override { return naoConstruido(__quantidade); }
    HRESULT getTamanhoChave(orv::com::LONG* __tamnho) override { return naoConstruido(__tamnho); }
    HRESULT getCountOIDSubjectAlternativeName(orv::com::LONG* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getOIDSubjectAlternativeName(orv::com::LONG /*indice*/, BSTR* oid) override { return naoConstruido(oid); }

private:
    // isAutoAssinada answers 0, not -30031, while no certificate is held.
    static HRESULT naoConstruidoFalso(orv::com::LONG* resultado) {
        if (!resultado) return orv::com::E_POINTER;
        *resultado = 0;
        return orv::com::S_OK;
    }
};

}  // namespace orv::signing::com
