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
    HRESULT assineArquivo(BSTR arq, BSTR caminho, BSTR descricao, BSTR hashCert, INT* statusArg) override;
    HRESULT coAssineArquivo(BSTR arq, BSTR caminho, BSTR descricao, BSTR hash, INT* statusArg) override;
    HRESULT assineMem(BSTR mem, BSTR descricao, BSTR hashCert, BSTR* assinaturaArg, INT* statusArg) override;
    HRESULT retorneAssinaturaMem(BSTR* retorno) override;
    HRESULT coAssineMem(BSTR mem, BSTR descricao, BSTR hashCert, BSTR* assinaturaArg, INT* statusArg) override;
    HRESULT setDataHora(INT dia, INT mes, INT ano, INT hora, INT minutos, INT segundos,
                        INT milisegundos, INT* retorno) override;
    HRESULT setFormatoDadosMemoria(INT formato, INT* retorno) override;
    HRESULT hashDoArquivo(BSTR arquivo, BSTR* retorno) override;
    HRESULT hashDados(BSTR dados, INT tamanho, BSTR* retorno) override;
    HRESULT assineArquivoDetached(BSTR arq, BSTR caminho, BSTR descricao, BSTR hashCert,
                                  INT* statusArg) override;
    HRESULT assineMemDetached(BSTR mem, BSTR descricao, BSTR hashCert, BSTR* assinaturaArg,
                              INT* statusArg) override;
    HRESULT setAddCrlCaminhoCert(INT intAdicionar, INT* retorno) override;
    HRESULT coAssineArquivoDetached(BSTR arq, BSTR original, BSTR caminho, BSTR descricao, BSTR hashCert,
                                    INT* statusArg) override;
    HRESULT coAssineMemDetached(BSTR mem, BSTR original, BSTR descricao, BSTR hashCert,
                                BSTR* assinaturaArg, INT* statusArg) override;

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
