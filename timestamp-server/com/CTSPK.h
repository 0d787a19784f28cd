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
    HRESULT setServidor(BSTR __url) override;
    HRESULT setCaminhoArqSaida(BSTR __caminhoArqSaida) override;
    HRESULT setPoliticaRequisicao(BSTR __oidMetodo) override;
    HRESULT setPorta(INT __porta) override;
    HRESULT setTipoArqSaida(INT __tipoArqSaida) override;
    HRESULT setOperacao(INT __operacao) override;
    HRESULT setExtrairSobreescrevendo(INT __sobreescrever) override;
    HRESULT protocolaArquivo(BSTR __arquivo, INT* __retorno) override;
    HRESULT verificaTSPK(BSTR __recibo, INT* __retorno) override;
    HRESULT verificaTSR(BSTR __protocolo, BSTR __arqOriginal, INT* __retorno) override;
    HRESULT mostrarCertificadoTSA(INT* __retorno) override;
    HRESULT getServidor(BSTR* __retorno) override;
    HRESULT getCaminhoArqSaida(BSTR* __retorno) override;
    HRESULT getPoliticaRequisicao(BSTR* __retorno) override;
    HRESULT getNomeArqSaida(BSTR* __retorno) override;
    HRESULT getPorta(INT* __retorno) override;
    HRESULT getTipoArqSaida(INT* __retorno) override;
    HRESULT getOperacao(INT* __retorno) override;
    HRESULT getExtrairSobreescrevendo(INT* __retorno) override;
    HRESULT getVersaoRecibo(BSTR* __retorno) override;
    HRESULT getPoliticaRecibo(BSTR* __retorno) override;
    HRESULT getHashRecibo(BSTR* __retorno) override;
    HRESULT getNumeroSerieRecibo(BSTR* __retorno) override;
    HRESULT getDataRecibo(BSTR* __retorno) override;
    HRESULT getPrecisaoSegundosRecibo(BSTR* __retorno) override;
    HRESULT getPrecisaoMilisegundosRecibo(BSTR* __retorno) override;
    HRESULT getPrecisaoMicrosegundosRecibo(BSTR* __retorno) override;
    HRESULT getOrderingRecibo(BSTR* __retorno) override;
    HRESULT getNonceRecibo(BSTR* __retorno) override;
    HRESULT getTSACN(BSTR* __retorno) override;
    HRESULT getTSAOU(BSTR* __retorno) override;
    HRESULT getTSAO(BSTR* __retorno) override;
    HRESULT getTSAL(BSTR* __retorno) override;
    HRESULT getTSAS(BSTR* __retorno) override;
    HRESULT getTSAC(BSTR* __retorno) override;
    HRESULT getTSAE(BSTR* __retorno) override;
    HRESULT getTSAHash(BSTR* __retorno) override;
    HRESULT getStatusRecibo(BSTR* __retorno) override;
    HRESULT getFailureInfoRecibo(BSTR* __retorno) override;
    HRESULT getOIDExtensaoAlvara(BSTR* __retorno) override;
    HRESULT getValorExtensaoAlvara(BSTR* __retorno) override;
    HRESULT getCriticaExtensaoAlvara(BSTR* __retorno) override;
    HRESULT protocolaMemoria(BSTR __blocoMemoria, INT __tamBlocoMemoria, INT* __retorno) override;
    HRESULT verificaProtocolacaoMemoria(BSTR __blocoTSR, INT __tamBlocoTSR, BSTR __blocoOriginal,
                                        INT __tamBlocoOriginal, INT* __retorno) override;
    HRESULT getMemoriaProtocolada(BSTR* __retorno) override;
    HRESULT setVerificaOIDTimestamp(INT __verifica) override;
    HRESULT setCertificadoAutenticacao(BSTR __certificado) override;
    HRESULT protocolaHash(BSTR __hash, INT* __retorno) override;
    HRESULT CarimbarArquivoPkcs7(BSTR __arquivo, INT* __intRetorno) override;
    HRESULT CarimbarMemoriaPkcs7(BSTR __blocoMemoria, INT __tamBlocoMemoria, INT* __retorno) override;
    HRESULT setReqAutenticada(INT __reqAutenticada) override;
    HRESULT getReqAutenticada(INT* __reqAutenticada) override;
    HRESULT getMemCarimbada(BSTR* __memCarimbada) override;
    HRESULT verificaTST(BSTR __bloco, BSTR __BlocoAssinatura, INT* __retorno) override;
    HRESULT getCountAssinaturas(INT* _retorno) override;
    HRESULT getStatusCarimbo(INT __indice, INT* __retorno) override;
    HRESULT getTSAAssunto(BSTR* __retorno) override;
    HRESULT setAlgoritmo(INT __alg) override;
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
