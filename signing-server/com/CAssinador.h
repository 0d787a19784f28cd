#pragma once
// CAssinador: the COM class Assinador ({D74AA60A-D77B-4482-8850-4768E636AAC7},
// ProgID "OrvSignerCOM.Assinador"). A thin layer over one Signer: each
// IAssinador method converts its strings, calls one engine operation and
// gives back its status or text (ConvencoesCom.h). Besides the engine it
// keeps the path option (off until setAddCrlCaminhoCert(1)). It needs no
// initialisation and never answers -30031.

#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "signing-server/engine/Signer.h"
#include "signing-server/interfaces/IAssinador.h"

namespace orv::signing::com {

class CAssinador : public orv::com::Object<CAssinador, orv::com::DispatchImpl<IAssinador>> {
public:
    HRESULT assineArquivo(BSTR __arq, BSTR __caminho, BSTR __descricao, BSTR __hashCert, INT* __status) override;
    HRESULT coAssineArquivo(BSTR __arq, BSTR __caminho, BSTR __descricao, BSTR __hash, INT* __status) override;
    HRESULT assineMem(BSTR __mem, BSTR __descricao, BSTR __hashCert, BSTR* __assinatura, INT* __status) override;
    HRESULT retorneAssinaturaMem(BSTR* __retorno) override;
    HRESULT coAssineMem(BSTR __mem, BSTR __descricao, BSTR __hashCert, BSTR* __assinatura, INT* __status) override;
    HRESULT setDataHora(INT __dia, INT __mes, INT __ano, INT __hora, INT __minutos, INT __segundos,
                        INT __milisegundos, INT* __retorno) override;
    HRESULT setFormatoDadosMemoria(INT __formato, INT* __retorno) override;
    HRESULT hashDoArquivo(BSTR __arquivo, BSTR* __retorno) override;
    HRESULT hashDados(BSTR __dados, INT __tamanho, BSTR* __retorno) override;
    HRESULT assineArquivoDetached(BSTR __arq, BSTR __caminho, BSTR __descricao, BSTR __hashCert,
                                  INT* __status) override;
    HRESULT assineMemDetached(BSTR __mem, BSTR __descricao, BSTR __hashCert, BSTR* __assinatura,
                              INT* __status) override;
    HRESULT setAddCrlCaminhoCert(INT __intAdicionar, INT* __retorno) override;
    HRESULT coAssineArquivoDetached(BSTR __arq, BSTR __original, BSTR __caminho, BSTR __descricao, BSTR __hashCert,
                                    INT* __status) override;
    HRESULT coAssineMemDetached(BSTR __mem, BSTR __original, BSTR __descricao, BSTR __hashCert,
                                BSTR* __assinatura, INT* __status) override;

private:
    enum class SaidaAssinatura { Saida, EntradaSaida };
    // Runs a memory operation and puts the object's signature text (the
    // last successful signature, whatever this call gave) into __assinatura.
    template <class Operacao>
    HRESULT operacaoMemoria(BSTR* assinatura, SaidaAssinatura tipo, INT* status, Operacao&& operacao) noexcept;
    int opcaoCaminho() const { return opcaoCaminho_ ? 1 : 0; }

    Signer signer_;
    bool opcaoCaminho_ = false;
};

}  // namespace orv::signing::com
