#pragma once
// CTSPK: the COM class TSPK ({BC3482DB-9634-4452-840F-ED2C8E08AF87}, ProgID
// "OrvTSPKCom.TSPK"), a thin layer over one time-stamp engine (Protocolador).
// The engine is absent until inicialize and after finalize; a second
// inicialize destroys the engine it replaces, and releasing the object
// destroys an engine still held. Without an engine the integer results are
// -50111, the text results empty, and the setters do nothing.
//
// Conventions of every method (ITSPK.h): S_OK always, the outcome in the
// result parameter (E_POINTER only for a null result pointer); a null BSTR
// is an empty text; texts are UTF-8 inside. No exception leaves a method: an
// exception that escapes the engine or a conversion gives -50101 when memory
// ran out (std::bad_alloc) and -50001 (internal failure) for anything else;
// a text result then is empty and a setter stores nothing more.

#include <memory>

#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "timestamp-server/engine/Protocolador.h"
#include "timestamp-server/interfaces/ITSPK.h"

namespace orv::tspk::com {

using orv::com::BSTR;
using orv::com::HRESULT;
using orv::com::INT;

class CTSPK : public orv::com::Object<CTSPK, orv::com::DispatchImpl<ITSPK>> {
public:
    HRESULT inicialize() override;
    HRESULT finalize() override;
    HRESULT setServidor(BSTR url) override;
    HRESULT setCaminhoArqSaida(BSTR caminhoArqSaida) override;
    HRESULT setPoliticaRequisicao(BSTR oidMetodo) override;
    HRESULT setPorta(INT porta) override;
    HRESULT setTipoArqSaida(INT tipoArqSaida) override;
    HRESULT setOperacao(INT operacaoArg) override;
    HRESULT setExtrairSobreescrevendo(INT sobreescrever) override;
    HRESULT protocolaArquivo(BSTR arquivo, INT* retorno) override;
    HRESULT verificaTSPK(BSTR recibo, INT* retorno) override;
    HRESULT verificaTSR(BSTR protocolo, BSTR arqOriginal, INT* retorno) override;
    HRESULT mostrarCertificadoTSA(INT* retorno) override;
    HRESULT getServidor(BSTR* retorno) override;
    HRESULT getCaminhoArqSaida(BSTR* retorno) override;
    HRESULT getPoliticaRequisicao(BSTR* retorno) override;
    HRESULT getNomeArqSaida(BSTR* retorno) override;
    HRESULT getPorta(INT* retorno) override;
    HRESULT getTipoArqSaida(INT* retorno) override;
    HRESULT getOperacao(INT* retorno) override;
    HRESULT getExtrairSobreescrevendo(INT* retorno) override;
    HRESULT getVersaoRecibo(BSTR* retorno) override;
    HRESULT getPoliticaRecibo(BSTR* retorno) override;
    HRESULT getHashRecibo(BSTR* retorno) override;
    HRESULT getNumeroSerieRecibo(BSTR* retorno) override;
    HRESULT getDataRecibo(BSTR* retorno) override;
    HRESULT getPrecisaoSegundosRecibo(BSTR* retorno) override;
    HRESULT getPrecisaoMilisegundosRecibo(BSTR* retorno) override;
    HRESULT getPrecisaoMicrosegundosRecibo(BSTR* retorno) override;
    HRESULT getOrderingRecibo(BSTR* retorno) override;
    HRESULT getNonceRecibo(BSTR* retorno) override;
    HRESULT getTSACN(BSTR* retorno) override;
    HRESULT getTSAOU(BSTR* retorno) override;
    HRESULT getTSAO(BSTR* retorno) override;
    HRESULT getTSAL(BSTR* retorno) override;
    HRESULT getTSAS(BSTR* retorno) override;
    HRESULT getTSAC(BSTR* retorno) override;
    HRESULT getTSAE(BSTR* retorno) override;
    HRESULT getTSAHash(BSTR* retorno) override;
    HRESULT getStatusRecibo(BSTR* retorno) override;
    HRESULT getFailureInfoRecibo(BSTR* retorno) override;
    HRESULT getOIDExtensaoAlvara(BSTR* retorno) override;
    HRESULT getValorExtensaoAlvara(BSTR* retorno) override;
    HRESULT getCriticaExtensaoAlvara(BSTR* retorno) override;
    HRESULT protocolaMemoria(BSTR blocoMemoria, INT tamBlocoMemoria, INT* retorno) override;
    HRESULT verificaProtocolacaoMemoria(BSTR blocoTSR, INT tamBlocoTSR, BSTR blocoOriginal,
                                        INT tamBlocoOriginal, INT* retorno) override;
    HRESULT getMemoriaProtocolada(BSTR* retorno) override;
    HRESULT setVerificaOIDTimestamp(INT verifica) override;
    HRESULT setCertificadoAutenticacao(BSTR certificado) override;
    HRESULT protocolaHash(BSTR hash, INT* retorno) override;
    HRESULT CarimbarArquivoPkcs7(BSTR arquivo, INT* intRetorno) override;
    HRESULT CarimbarMemoriaPkcs7(BSTR blocoMemoria, INT tamBlocoMemoria, INT* retorno) override;
    HRESULT setReqAutenticada(INT reqAutenticada) override;
    HRESULT getReqAutenticada(INT* reqAutenticada) override;
    HRESULT getMemCarimbada(BSTR* memCarimbada) override;
    HRESULT verificaTST(BSTR bloco, BSTR BlocoAssinatura, INT* retorno) override;
    HRESULT getCountAssinaturas(INT* _retorno) override;
    HRESULT getStatusCarimbo(INT indice, INT* retorno) override;
    HRESULT getTSAAssunto(BSTR* retorno) override;
    HRESULT setAlgoritmo(INT alg) override;
    HRESULT incluirCertificado(INT _incluir) override;

private:
    // The three shapes of a method: an engine status, an engine text, a
    // setting stored. Each answers for a missing engine and catches
    // whatever the operation throws.
    template <class Operacao>
    HRESULT status(INT* resultado, Operacao&& operacao) noexcept;
    template <class Operacao>
    HRESULT texto(BSTR* resultado, Operacao&& operacao) noexcept;
    template <class Operacao>
    HRESULT ajuste(Operacao&& operacao) noexcept;

    std::unique_ptr<Protocolador> motor_;
};

}  // namespace orv::tspk::com
