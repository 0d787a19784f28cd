#pragma once
// CVerificador: the COM class Verificador ({307FED3B-C624-4301-A091-ABE62D46B298},
// ProgID "OrvSignerCOM.Verificador"). A thin layer over one Verifier: each
// IVerificador method converts its strings, calls one engine operation and
// gives back its status, text or a new object (ConvencoesCom.h). It needs no
// initialisation and never answers -30031 itself.
//
// Objects handed out: Carimbo shares the token with the result it came from
// (valid after the next verification or this object's release); Certificado
// is found again by thumbprint; getCertificadoCadeia and getLCR give
// objects of their own (a copy of the context, the encoded CRL).

#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "signing-server/engine/Verifier.h"
#include "signing-server/interfaces/IVerificador.h"

namespace orv::signing::com {

class CVerificador : public orv::com::Object<CVerificador, orv::com::DispatchImpl<IVerificador>> {
public:
    HRESULT verifiqueAssinatura(BSTR __arq, INT* __status) override;
    HRESULT getCountAssinaturas(INT* __num) override;
    HRESULT getStatusCertificado(INT __index, INT* __status) override;
    HRESULT getStatusAssinatura(INT __index, INT* __status) override;
    HRESULT getHash(INT __index, BSTR* __cert) override;
    HRESULT getArquivo(INT __index, BSTR* __arquivo) override;
    HRESULT getNomeArquivo(INT __index, BSTR* __nomeArq) override;
    HRESULT getDescricao(INT __index, BSTR* __descricao) override;
    HRESULT extrairDocumento(BSTR __arq, BSTR __caminho, INT __FLAG, orv::com::LONG __toVerify,
                             orv::com::LONG __sobrescrever, INT* __status) override;
    HRESULT getCertificado(INT __index, ICertificado** __cert) override;
    HRESULT getStatusCadeia(INT __index, INT* __status) override;
    HRESULT inicialize() override { return orv::com::S_OK; }
    HRESULT finalize() override { return orv::com::S_OK; }
    HRESULT verifiqueAssinaturaMem(BSTR __mem, INT* __status) override;
    HRESULT getDataUTC(INT __index, BSTR* __dataUTC) override;
    HRESULT getDataCalculada(INT __index, BSTR* __dataCalculada) override;
    HRESULT setFormatoDadosMemoria(INT __formato, INT* __retorno) override;
    HRESULT getHashDocumentoOriginal(INT __index, BSTR* __retorno) override;
    HRESULT verifiqueAssinaturaDetached(BSTR __arqAssinado, BSTR __arqOriginal, INT* __status) override;
    HRESULT verifiqueAssinaturaMemDetached(BSTR __memAssinada, BSTR __memOriginal, INT* __status) override;
    HRESULT getDataCarimboTempo(INT __index, BSTR* __dataCarimboda) override;
    HRESULT getStatusCarimboTempo(INT __index, INT* __status) override;
    HRESULT getCarimboAssinatura(INT indice, ICarimbo** __carimbo) override;
    HRESULT getLCR(INT __indice, ICRL** __crl) override;
    HRESULT getCountCRLs(INT* __retorno) override;
    HRESULT isArquivoAssinadoDetached(BSTR __arq, INT* __status) override;
    HRESULT getCountCertificadosCadeia(INT* __retorno) override;
    HRESULT getCertificadoCadeia(INT __indice, ICertificado** __certificado) override;

    // The engine, for tests that replace the document opener.
    Verifier& engine() { return verifier_; }

private:
    // A status field of record i; -30018 without the record.
    template <class Campo>
    HRESULT statusDoRegistro(INT indice, INT* resultado, Campo&& campo) noexcept;
    // A text field of record i; null without the record.
    template <class Campo>
    HRESULT textoDoRegistro(INT indice, BSTR* resultado, Campo&& campo) noexcept;

    Verifier verifier_;
};

}  // namespace orv::signing::com
