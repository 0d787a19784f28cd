#pragma once
// CVerificador: the COM class Verificador of OrvSignerCOM, registered and creatable
// while its engine is still to be built: every method answers as the class
// does when it holds nothing (NaoConstruido.h), one line per method of
// interfaces/IVerificador.h. The real class replaces it when its engine lands.

#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "signing-server/com/NaoConstruido.h"
#include "signing-server/interfaces/IVerificador.h"

namespace orv::signing::com {

class CVerificador : public orv::com::Object<CVerificador, orv::com::DispatchImpl<IVerificador>> {
public:
    HRESULT verifiqueAssinatura(BSTR /*__arq*/, INT* __status) override { return naoConstruido(__status); }
    HRESULT getCountAssinaturas(INT* __num) override { return naoConstruido(__num); }
    HRESULT getStatusCertificado(INT /*__index*/, INT* __status) override { return naoConstruido(__status); }
    HRESULT getStatusAssinatura(INT /*__index*/, INT* __status) override { return naoConstruido(__status); }
    HRESULT getHash(INT /*__index*/, BSTR* __cert) override { return naoConstruido(__cert); }
    HRESULT getArquivo(INT /*__index*/, BSTR* __arquivo) override { return naoConstruido(__arquivo); }
    HRESULT getNomeArquivo(INT /*__index*/, BSTR* __nomeArq) override { return naoConstruido(__nomeArq); }
    HRESULT getDescricao(INT /*__index*/, BSTR* __descricao) override { return naoConstruido(__descricao); }
    HRESULT extrairDocumento(BSTR /*__arq*/, BSTR /*__caminho*/, INT /*__FLAG*/, orv::com::LONG /*__toVerify*/, orv::com::LONG /*__sobrescrever*/, INT* __status) override { return naoConstruido(__status); }
    HRESULT getCertificado(INT /*__index*/, ICertificado** __cert) override { return naoConstruido(__cert); }
    HRESULT getStatusCadeia(INT /*__index*/, INT* __status) override { return naoConstruido(__status); }
    HRESULT inicialize() override { return orv::com::S_OK; }
    HRESULT finalize() override { return orv::com::S_OK; }
    HRESULT verifiqueAssinaturaMem(BSTR /*__mem*/, INT* __status) override { return naoConstruido(__status); }
    HRESULT getDataUTC(INT /*__index*/, BSTR* __dataUTC) override { return naoConstruido(__dataUTC); }
    HRESULT getDataCalculada(INT /*__index*/, BSTR* __dataCalculada) override { return naoConstruido(__dataCalculada); }
    HRESULT setFormatoDadosMemoria(INT /*__formato*/, INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getHashDocumentoOriginal(INT /*__index*/, BSTR* __retorno) override { return naoConstruido(__retorno); }
    HRESULT verifiqueAssinaturaDetached(BSTR /*__arqAssinado*/, BSTR /*__arqOriginal*/, INT* __status) override { return naoConstruido(__status); }
    HRESULT verifiqueAssinaturaMemDetached(BSTR /*__memAssinada*/, BSTR /*__memOriginal*/, INT* __status) override { return naoConstruido(__status); }
    HRESULT getDataCarimboTempo(INT /*__index*/, BSTR* __dataCarimboda) override { return naoConstruido(__dataCarimboda); }
    HRESULT getStatusCarimboTempo(INT /*__index*/, INT* __status) override { return naoConstruido(__status); }
    HRESULT getCarimboAssinatura(INT /*indice*/, ICarimbo** __carimbo) override { return naoConstruido(__carimbo); }
    HRESULT getLCR(INT /*__indice*/, ICRL** __crl) override { return naoConstruido(__crl); }
    HRESULT getCountCRLs(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT isArquivoAssinadoDetached(BSTR /*__arq*/, INT* __status) override { return naoConstruido(__status); }
    HRESULT getCountCertificadosCadeia(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCertificadoCadeia(INT /*__indice*/, ICertificado** __certificado) override { return naoConstruido(__certificado); }
};

}  // namespace orv::signing::com
