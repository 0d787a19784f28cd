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
    HRESULT verifiqueAssinatura(BSTR arq, INT* status) override;
    HRESULT getCountAssinaturas(INT* num) override;
    HRESULT getStatusCertificado(INT index, INT* status) override;
    HRESULT getStatusAssinatura(INT index, INT* status) override;
    HRESULT getHash(INT index, BSTR* cert) override;
    HRESULT getArquivo(INT index, BSTR* arquivo) override;
    HRESULT getNomeArquivo(INT index, BSTR* nomeArq) override;
    HRESULT getDescricao(INT index, BSTR* descricao) override;
    HRESULT extrairDocumento(BSTR arq, BSTR caminho, INT FLAG, orv::com::LONG toVerify,
                             orv::com::LONG sobrescrever, INT* status) override;
    HRESULT getCertificado(INT index, ICertificado** cert) override;
    HRESULT getStatusCadeia(INT index, INT* status) override;
    HRESULT inicialize() override { return orv::com::S_OK; }
    HRESULT finalize() override { return orv::com::S_OK; }
    HRESULT verifiqueAssinaturaMem(BSTR mem, INT* status) override;
    HRESULT getDataUTC(INT index, BSTR* dataUTC) override;
    HRESULT getDataCalculada(INT index, BSTR* dataCalculada) override;
    HRESULT setFormatoDadosMemoria(INT formato, INT* retorno) override;
    HRESULT getHashDocumentoOriginal(INT index, BSTR* retorno) override;
    HRESULT verifiqueAssinaturaDetached(BSTR arqAssinado, BSTR arqOriginal, INT* status) override;
    HRESULT verifiqueAssinaturaMemDetached(BSTR memAssinada, BSTR memOriginal, INT* status) override;
    HRESULT getDataCarimboTempo(INT index, BSTR* dataCarimboda) override;
    HRESULT getStatusCarimboTempo(INT index, INT* status) override;
    HRESULT getCarimboAssinatura(INT indice, ICarimbo** carimbo) override;
    HRESULT getLCR(INT indiceArg, ICRL** crl) override;
    HRESULT getCountCRLs(INT* retorno) override;
    HRESULT isArquivoAssinadoDetached(BSTR arq, INT* status) override;
    HRESULT getCountCertificadosCadeia(INT* retorno) override;
    HRESULT getCertificadoCadeia(INT indiceArg, ICertificado** certificado) override;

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
