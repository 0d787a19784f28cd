#include "signing-server/com/CAssinador.h"

#include "signing-server/com/ConvencoesCom.h"
#include "signing-server/engine/CodigosStatus.h"

namespace orv::signing::com {

namespace {
constexpr int kAnexada = 0;
constexpr int kDesanexada = 1;
}  // namespace

template <class Operacao>
HRESULT CAssinador::operacaoMemoria(BSTR* assinatura, SaidaAssinatura tipo, INT* status, Operacao&& operacao) noexcept {
    if (!assinatura || !status) return orv::com::E_POINTER;
    // An [in,out] string is replaced: the callee frees what came in. Its
    // value is never read.
    if (tipo == SaidaAssinatura::EntradaSaida) orv::com::SysFreeString(*assinatura);
    *assinatura = nullptr;
    comStatus(status, std::forward<Operacao>(operacao));
    comTexto(assinatura, [&] { return signer_.textoAssinatura(); });
    return orv::com::S_OK;
}

HRESULT CAssinador::assineArquivo(BSTR __arq, BSTR __caminho, BSTR __descricao, BSTR __hashCert, INT* __status) {
    return comStatus(__status, [&] {
        return signer_.assineArquivo(textoDe(__arq), textoDe(__caminho), textoDe(__descricao), textoDe(__hashCert),
                                     kAnexada, opcaoCaminho());
    });
}

HRESULT CAssinador::coAssineArquivo(BSTR __arq, BSTR __caminho, BSTR __descricao, BSTR __hash, INT* __status) {
    return comStatus(__status, [&] {
        return signer_.coAssineArquivo(textoDe(__arq), std::string(), textoDe(__caminho), textoDe(__descricao),
                                       textoDe(__hash), kAnexada, opcaoCaminho());
    });
}

HRESULT CAssinador::assineMem(BSTR __mem, BSTR __descricao, BSTR __hashCert, BSTR* __assinatura, INT* __status) {
    return operacaoMemoria(__assinatura, SaidaAssinatura::Saida, __status, [&] {
        return signer_.assineMem(textoDe(__mem), textoDe(__descricao), textoDe(__hashCert), kAnexada, opcaoCaminho());
    });
}

HRESULT CAssinador::retorneAssinaturaMem(BSTR* __retorno) {
    return comTexto(__retorno, [&] { return signer_.textoAssinatura(); });
}

HRESULT CAssinador::coAssineMem(BSTR __mem, BSTR __descricao, BSTR __hashCert, BSTR* __assinatura, INT* __status) {
    return operacaoMemoria(__assinatura, SaidaAssinatura::Saida, __status, [&] {
        return signer_.coAssineMem(textoDe(__mem), std::string(), textoDe(__descricao), textoDe(__hashCert), kAnexada,
                                   opcaoCaminho());
    });
}

HRESULT CAssinador::setDataHora(INT __dia, INT __mes, INT __ano, INT __hora, INT __minutos, INT __segundos,
                                INT __milisegundos, INT* __retorno) {
    return comStatus(__retorno, [&] {
        return signer_.setDataHora(__dia, __mes, __ano, __hora, __minutos, __segundos, __milisegundos);
    });
}

HRESULT CAssinador::setFormatoDadosMemoria(INT __formato, INT* __retorno) {
    return comStatus(__retorno, [&] { return signer_.setFormatoDadosMemoria(__formato); });
}

HRESULT CAssinador::hashDoArquivo(BSTR __arquivo, BSTR* __retorno) {
    return comTexto(__retorno, [&] { return signer_.hashDoArquivo(textoDe(__arquivo)); });
}

HRESULT CAssinador::hashDados(BSTR __dados, INT __tamanho, BSTR* __retorno) {
    return comTexto(__retorno, [&] { return signer_.hashDados(textoDe(__dados), __tamanho); });
}

HRESULT CAssinador::assineArquivoDetached(BSTR __arq, BSTR __caminho, BSTR __descricao, BSTR __hashCert,
                                          INT* __status) {
    return comStatus(__status, [&] {
        return signer_.assineArquivo(textoDe(__arq), textoDe(__caminho), textoDe(__descricao), textoDe(__hashCert),
                                     kDesanexada, opcaoCaminho());
    });
}

HRESULT CAssinador::assineMemDetached(BSTR __mem, BSTR __descricao, BSTR __hashCert, BSTR* __assinatura,
                                      INT* __status) {
    return operacaoMemoria(__assinatura, SaidaAssinatura::EntradaSaida, __status, [&] {
        return signer_.assineMem(textoDe(__mem), textoDe(__descricao), textoDe(__hashCert), kDesanexada,
                                 opcaoCaminho());
    });
}

HRESULT CAssinador::setAddCrlCaminhoCert(INT __intAdicionar, INT* __retorno) {
    return comStatus(__retorno, [&] {
        opcaoCaminho_ = __intAdicionar == 1;
        return status::SUCESSO;
    });
}

HRESULT CAssinador::coAssineArquivoDetached(BSTR __arq, BSTR __original, BSTR __caminho, BSTR __descricao,
                                            BSTR __hashCert, INT* __status) {
    return comStatus(__status, [&] {
        return signer_.coAssineArquivo(textoDe(__arq), textoDe(__original), textoDe(__caminho), textoDe(__descricao),
                                       textoDe(__hashCert), kDesanexada, opcaoCaminho());
    });
}

HRESULT CAssinador::coAssineMemDetached(BSTR __mem, BSTR __original, BSTR __descricao, BSTR __hashCert,
                                        BSTR* __assinatura, INT* __status) {
    return operacaoMemoria(__assinatura, SaidaAssinatura::EntradaSaida, __status, [&] {
        return signer_.coAssineMem(textoDe(__mem), textoDe(__original), textoDe(__descricao), textoDe(__hashCert),
                                   kDesanexada, opcaoCaminho());
    });
}

}  // namespace orv::signing::com
