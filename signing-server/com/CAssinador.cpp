/*
 * Implements each IAssinador method by forwarding it to the single Signer member, signer_.
 * Incoming strings pass through textoDe, integer results go out through comStatus, and text goes
 * out through comTexto. Attached and detached variants differ only in whether they pass kAnexada
 * or kDesanexada and, for memory calls, whether the incoming output string is freed first. Every
 * signing call reads opcaoCaminho() at call time, so setAddCrlCaminhoCert affects only the calls
 * made after it.
 */
#include "signing-server/com/CAssinador.h"

#include "signing-server/com/ConvencoesCom.h"
#include "signing-server/engine/CodigosStatus.h"

namespace orv::signing::com {

template <class Operacao>
HRESULT CAssinador::operacaoMemoria(BSTR* assinatura, SaidaAssinatura tipo, INT* status, Operacao&& operacao) noexcept {
    // Null output pointers are rejected before the operation runs, so the engine is never called
    // without somewhere to put its status.
    if (!assinatura || !status) return orv::com::E_POINTER;
    // An [in,out] string is replaced: the callee frees what came in. Its
    // value is never read.
    if (tipo == SaidaAssinatura::EntradaSaida) orv::com::SysFreeString(*assinatura);
    *assinatura = nullptr;
    comStatus(status, std::forward<Operacao>(operacao));
    // The text is read only after the operation has run. Reading it earlier would hand back the
    // previous call's signature.
    comTexto(assinatura, [&] { return signer_.textoAssinatura(); });
    return orv::com::S_OK;
}

// The path option is read now, not when the object was made, so the latest setAddCrlCaminhoCert
// value applies.
HRESULT CAssinador::assineArquivo(BSTR arq, BSTR caminho, BSTR descricao, BSTR hashCert, INT* statusArg) {
    return comStatus(statusArg, [&] {
        return signer_.assineArquivo(textoDe(arq), textoDe(caminho), textoDe(descricao), textoDe(hashCert),
                                     kAnexada, opcaoCaminho());
    });
}

// An attached co-signature takes no separate original, so an empty string fills that slot.
// coAssineArquivoDetached passes a real one.
HRESULT CAssinador::coAssineArquivo(BSTR arq, BSTR caminho, BSTR descricao, BSTR hash, INT* statusArg) {
    return comStatus(statusArg, [&] {
        return signer_.coAssineArquivo(textoDe(arq), std::string(), textoDe(caminho), textoDe(descricao),
                                       textoDe(hash), kAnexada, opcaoCaminho());
    });
}

HRESULT CAssinador::assineMem(BSTR mem, BSTR descricao, BSTR hashCert, BSTR* assinaturaArg, INT* statusArg) {
    // Saida marks the output as out-only: whatever *assinaturaArg held on entry is overwritten
    // without being freed.
    return operacaoMemoria(assinaturaArg, SaidaAssinatura::Saida, statusArg, [&] {
        return signer_.assineMem(textoDe(mem), textoDe(descricao), textoDe(hashCert), kAnexada, opcaoCaminho());
    });
}

// Signs nothing. It returns the same stored text that the memory operations copy out after they
// run.
HRESULT CAssinador::retorneAssinaturaMem(BSTR* retorno) {
    return comTexto(retorno, [&] { return signer_.textoAssinatura(); });
}

HRESULT CAssinador::coAssineMem(BSTR mem, BSTR descricao, BSTR hashCert, BSTR* assinaturaArg, INT* statusArg) {
    return operacaoMemoria(assinaturaArg, SaidaAssinatura::Saida, statusArg, [&] {
        return signer_.coAssineMem(textoDe(mem), std::string(), textoDe(descricao), textoDe(hashCert), kAnexada,
                                   opcaoCaminho());
    });
}

HRESULT CAssinador::setDataHora(INT dia, INT mes, INT ano, INT hora, INT minutos, INT segundos,
                                INT milisegundos, INT* retorno) {
    // The date fields are forwarded unchanged, with no range checks at this layer.
    return comStatus(retorno, [&] {
        return signer_.setDataHora(dia, mes, ano, hora, minutos, segundos, milisegundos);
    });
}

HRESULT CAssinador::setFormatoDadosMemoria(INT formato, INT* retorno) {
    return comStatus(retorno, [&] { return signer_.setFormatoDadosMemoria(formato); });
}

HRESULT CAssinador::hashDoArquivo(BSTR arquivo, BSTR* retorno) {
    return comTexto(retorno, [&] { return signer_.hashDoArquivo(textoDe(arquivo)); });
}

HRESULT CAssinador::hashDados(BSTR dados, INT tamanho, BSTR* retorno) {
    // tamanho is forwarded alongside the text and is not compared with the text's length here.
    return comTexto(retorno, [&] { return signer_.hashDados(textoDe(dados), tamanho); });
}

HRESULT CAssinador::assineArquivoDetached(BSTR arq, BSTR caminho, BSTR descricao, BSTR hashCert,
                                          INT* statusArg) {
    return comStatus(statusArg, [&] {
        return signer_.assineArquivo(textoDe(arq), textoDe(caminho), textoDe(descricao), textoDe(hashCert),
                                     kDesanexada, opcaoCaminho());
    });
}

HRESULT CAssinador::assineMemDetached(BSTR mem, BSTR descricao, BSTR hashCert, BSTR* assinaturaArg,
                                      INT* statusArg) {
    // EntradaSaida, unlike assineMem, frees the caller's incoming string before it is replaced.
    return operacaoMemoria(assinaturaArg, SaidaAssinatura::EntradaSaida, statusArg, [&] {
        return signer_.assineMem(textoDe(mem), textoDe(descricao), textoDe(hashCert), kDesanexada,
                                 opcaoCaminho());
    });
}

HRESULT CAssinador::setAddCrlCaminhoCert(INT intAdicionar, INT* retorno) {
    return comStatus(retorno, [&] {
        // Only exactly 1 turns the option on. 0, 2 or -1 all turn it off, and the call always
        // reports SUCESSO.
        opcaoCaminho_ = intAdicionar == 1;
        return status::SUCESSO;
    });
}

HRESULT CAssinador::coAssineArquivoDetached(BSTR arq, BSTR original, BSTR caminho, BSTR descricao,
                                            BSTR hashCert, INT* statusArg) {
    return comStatus(statusArg, [&] {
        // The detached form needs the original content, so textoDe(original) goes where the
        // attached variant passes an empty string.
        return signer_.coAssineArquivo(textoDe(arq), textoDe(original), textoDe(caminho), textoDe(descricao),
                                       textoDe(hashCert), kDesanexada, opcaoCaminho());
    });
}

HRESULT CAssinador::coAssineMemDetached(BSTR mem, BSTR original, BSTR descricao, BSTR hashCert,
                                        BSTR* assinaturaArg, INT* statusArg) {
    return operacaoMemoria(assinaturaArg, SaidaAssinatura::EntradaSaida, statusArg, [&] {
        return signer_.coAssineMem(textoDe(mem), textoDe(original), textoDe(descricao), textoDe(hashCert),
                                   kDesanexada, opcaoCaminho());
    });
}

}  // namespace orv::signing::com
