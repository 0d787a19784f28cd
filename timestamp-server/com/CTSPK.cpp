#include "timestamp-server/com/CTSPK.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "platform/com/Bstr.h"
#include "platform/com/Guarded.h"
#include "timestamp-server/engine/CodigosTSPK.h"

namespace orv::tspk::com {

namespace {

// A BSTR argument as UTF-8, its whole prefixed length (null gives "").
std::string textoDe(BSTR texto) { return orv::com::utf8FromBstr(texto); }

// The first `caracteres` UTF-16 units of a BSTR as UTF-8, never reading past
// the string: a count larger than the string takes the whole string, a
// negative one takes nothing. A count that splits a surrogate pair leaves
// U+FFFD in its place.
std::string prefixoDe(BSTR texto, INT caracteres) {
    const orv::com::UINT tamanho = orv::com::SysStringLen(texto);
    if (!texto || caracteres <= 0 || tamanho >= orv::com::kMaxConvertibleBstrLength) return {};
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(caracteres), tamanho);
    return orv::com::utf8FromUtf16(std::u16string_view(texto, n));
}

// The status an exception that escaped an operation stands for.
INT statusDaExcecao(std::exception_ptr excecao) noexcept {
    try {
        std::rethrow_exception(std::move(excecao));
    } catch (const std::bad_alloc&) {
        return CodigosTSPK::SEM_MEMORIA;
    } catch (...) {
        return CodigosTSPK::FALHA_INTERNA;
    }
}

}  // namespace

template <class Operacao>
HRESULT CTSPK::status(INT* resultado, Operacao&& operacao) noexcept {
    if (!resultado) return orv::com::E_POINTER;
    if (!motor_) {
        *resultado = CodigosTSPK::NAO_INICIALIZADO;
        return orv::com::S_OK;
    }
    return orv::com::guardedOut(
        resultado, [&] { return std::forward<Operacao>(operacao)(*motor_); }, statusDaExcecao);
}

template <class Operacao>
HRESULT CTSPK::texto(BSTR* resultado, Operacao&& operacao) noexcept {
    if (!resultado) return orv::com::E_POINTER;
    *resultado = nullptr;
    const std::string valor = orv::com::guarded(
        [&]() -> std::string {
            if (!motor_) return {};
            return std::forward<Operacao>(operacao)(static_cast<const Protocolador&>(*motor_));
        },
        [](std::exception_ptr) noexcept { return std::string(); });
    // An empty BSTR rather than null: some clients read the length prefix.
    *resultado = orv::com::bstrFromUtf8(valor);  // null when memory runs out, read as ""
    return orv::com::S_OK;
}

template <class Operacao>
HRESULT CTSPK::ajuste(Operacao&& operacao) noexcept {
    if (!motor_) return orv::com::S_OK;
    // A setter reports nothing; the setting keeps its earlier value.
    return orv::com::guarded(
        [&] {
            std::forward<Operacao>(operacao)(*motor_);
            return orv::com::S_OK;
        },
        orv::com::S_OK);
}

// ---- lifecycle -----------------------------------------------------------------

HRESULT CTSPK::inicialize() {
    // The engine an earlier call made is destroyed first, so that a failed
    // allocation never leaves it in use.
    motor_.reset();
    return orv::com::guarded(
        [&] {
            motor_ = std::make_unique<Protocolador>();
            return orv::com::S_OK;
        },
        orv::com::S_OK);
}

HRESULT CTSPK::finalize() {
    motor_.reset();
    return orv::com::S_OK;
}

// ---- settings ------------------------------------------------------------------

HRESULT CTSPK::setServidor(BSTR url) {
    return ajuste([&](Protocolador& m) { m.setServidor(textoDe(url)); });
}

HRESULT CTSPK::setCaminhoArqSaida(BSTR caminhoArqSaida) {
    return ajuste([&](Protocolador& m) { m.setCaminhoArqSaida(textoDe(caminhoArqSaida)); });
}

HRESULT CTSPK::setPoliticaRequisicao(BSTR oidMetodo) {
    return ajuste([&](Protocolador& m) { m.setPoliticaRequisicao(textoDe(oidMetodo)); });
}

HRESULT CTSPK::setPorta(INT porta) {
    return ajuste([&](Protocolador& m) { m.setPorta(porta); });
}

HRESULT CTSPK::setTipoArqSaida(INT tipoArqSaida) {
    return ajuste([&](Protocolador& m) { m.setTipoArqSaida(tipoArqSaida); });
}

HRESULT CTSPK::setOperacao(INT operacaoArg) {
    return ajuste([&](Protocolador& m) { m.setOperacao(operacaoArg); });
}

HRESULT CTSPK::setExtrairSobreescrevendo(INT sobreescrever) {
    return ajuste([&](Protocolador& m) { m.setExtrairSobreescrevendo(sobreescrever); });
}

HRESULT CTSPK::setVerificaOIDTimestamp(INT verifica) {
    return ajuste([&](Protocolador& m) { m.setVerificaOIDTimestamp(verifica); });
}

HRESULT CTSPK::setCertificadoAutenticacao(BSTR certificado) {
    return ajuste([&](Protocolador& m) { m.setCertificadoAutenticacao(textoDe(certificado)); });
}

HRESULT CTSPK::setReqAutenticada(INT reqAutenticada) {
    return ajuste([&](Protocolador& m) { m.setReqAutenticada(reqAutenticada); });
}

HRESULT CTSPK::setAlgoritmo(INT alg) {
    return ajuste([&](Protocolador& m) { m.setAlgoritmo(alg); });
}

HRESULT CTSPK::incluirCertificado(INT _incluir) {
    return ajuste([&](Protocolador& m) { m.incluirCertificado(_incluir); });
}

// ---- settings read back ----------------------------------------------------------

HRESULT CTSPK::getServidor(BSTR* retorno) {
    return texto(retorno, [](const Protocolador& m) { return m.getServidor(); });
}

HRESULT CTSPK::getCaminhoArqSaida(BSTR* retorno) {
    return texto(retorno, [](const Protocolador& m) { return m.getCaminhoArqSaida(); });
}

HRESULT CTSPK::getPoliticaRequisicao(BSTR* retorno) {
    return texto(retorno, [](const Protocolador& m) { return m.getPoliticaRequisicao(); });
}

HRESULT CTSPK::getNomeArqSaida(BSTR* retorno) {
    return texto(retorno, [](const Protocolador& m) { return m.getNomeArqSaida(); });
}

HRESULT CTSPK::getPorta(INT* retorno) {
    return status(retorno, [](const Protocolador& m) { return m.getPorta(); });
}

HRESULT CTSPK::getTipoArqSaida(INT* retorno) {
    return status(retorno, [](const Protocolador& m) { return m.getTipoArqSaida(); });
}

HRESULT CTSPK::getOperacao(INT* retorno) {
    return status(retorno, [](const Protocolador& m) { return m.getOperacao(); });
}

HRESULT CTSPK::getExtrairSobreescrevendo(INT* retorno) {
    return status(retorno, [](const Protocolador& m) { return m.getExtrairSobreescrevendo(); });
}

HRESULT CTSPK::getReqAutenticada(INT* reqAutenticada) {
    return status(reqAutenticada, [](const Protocolador& m) { return m.getReqAutenticada(); });
}

HRESULT CTSPK::getMemoriaProtocolada(BSTR* retorno) {
    return texto(retorno, [](const Protocolador& m) { return m.getMemoriaProtocolada(); });
}

HRESULT CTSPK::getMemCarimbada(BSTR* memCarimbada) {
    return texto(memCarimbada, [](const Protocolador& m) { return m.getMemCarimbada(); });
}

HRESULT CTSPK::getCountAssinaturas(INT* _retorno) {
    return status(_retorno, [](const Protocolador& m) { return m.getCountAssinaturas(); });
}

// The engine checks the index against its list (-50111 outside it).
HRESULT CTSPK::getStatusCarimbo(INT indice, INT* retorno) {
    return status(retorno, [&](const Protocolador& m) { return m.getStatusCarimbo(indice); });
}

// ---- operations ------------------------------------------------------------------

HRESULT CTSPK::protocolaArquivo(BSTR arquivo, INT* retorno) {
    return status(retorno, [&](Protocolador& m) { return m.protocolaArquivo(textoDe(arquivo)); });
}

HRESULT CTSPK::verificaTSPK(BSTR recibo, INT* retorno) {
    return status(retorno, [&](Protocolador& m) { return m.verificaTSPK(textoDe(recibo)); });
}

HRESULT CTSPK::verificaTSR(BSTR protocolo, BSTR arqOriginal, INT* retorno) {
    return status(retorno,
                  [&](Protocolador& m) { return m.verificaTSR(textoDe(protocolo), textoDe(arqOriginal)); });
}

HRESULT CTSPK::mostrarCertificadoTSA(INT* retorno) {
    return status(retorno, [](Protocolador& m) { return m.mostrarCertificadoTSA(); });
}

// The byte count is checked by the engine against the converted text: a
// count beyond it gives -50113 and nothing is read past the text.
HRESULT CTSPK::protocolaMemoria(BSTR blocoMemoria, INT tamBlocoMemoria, INT* retorno) {
    return status(retorno,
                  [&](Protocolador& m) { return m.protocolaMemoria(textoDe(blocoMemoria), tamBlocoMemoria); });
}

// The engine takes at most the text's own characters of the response and
// refuses a document count beyond the converted document (-50113).
HRESULT CTSPK::verificaProtocolacaoMemoria(BSTR blocoTSR, INT tamBlocoTSR, BSTR blocoOriginal,
                                           INT tamBlocoOriginal, INT* retorno) {
    return status(retorno, [&](Protocolador& m) {
        return m.verificaProtocolacaoMemoria(textoDe(blocoTSR), tamBlocoTSR, textoDe(blocoOriginal),
                                             tamBlocoOriginal);
    });
}

HRESULT CTSPK::protocolaHash(BSTR hash, INT* retorno) {
    return status(retorno, [&](Protocolador& m) { return m.protocolaHash(textoDe(hash)); });
}

HRESULT CTSPK::CarimbarArquivoPkcs7(BSTR arquivo, INT* intRetorno) {
    return status(intRetorno, [&](Protocolador& m) { return m.carimbarArquivoPkcs7(textoDe(arquivo)); });
}

// __tamBlocoMemoria counts UTF-16 characters of the BSTR. Only the
// characters the string holds are converted (a larger count takes the whole
// string, a negative one nothing), and the engine gets the converted text
// with its own length: a caller's count never makes anyone read past the
// string.
HRESULT CTSPK::CarimbarMemoriaPkcs7(BSTR blocoMemoria, INT tamBlocoMemoria, INT* retorno) {
    return status(retorno, [&](Protocolador& m) {
        const std::string bloco = prefixoDe(blocoMemoria, tamBlocoMemoria);
        const auto tamanho = static_cast<std::int32_t>(std::min<std::size_t>(bloco.size(), std::size_t{INT32_MAX}));
        return m.carimbarMemoriaPkcs7(bloco, tamanho);
    });
}

HRESULT CTSPK::verificaTST(BSTR blocoArg, BSTR BlocoAssinatura, INT* retorno) {
    return status(retorno,
                  [&](Protocolador& m) { return m.verificaTST(textoDe(blocoArg), textoDe(BlocoAssinatura)); });
}

// ---- field readers of the current response ------------------------------------------

#define ORV_TSPK_LEITOR(nome)                                                         \
    HRESULT CTSPK::nome(BSTR* retorno) {                                            \
        return texto(retorno, [](const Protocolador& m) { return m.nome(); });      \
    }

ORV_TSPK_LEITOR(getVersaoRecibo)
ORV_TSPK_LEITOR(getPoliticaRecibo)
ORV_TSPK_LEITOR(getHashRecibo)
ORV_TSPK_LEITOR(getNumeroSerieRecibo)
ORV_TSPK_LEITOR(getDataRecibo)
ORV_TSPK_LEITOR(getPrecisaoSegundosRecibo)
ORV_TSPK_LEITOR(getPrecisaoMilisegundosRecibo)
ORV_TSPK_LEITOR(getPrecisaoMicrosegundosRecibo)
ORV_TSPK_LEITOR(getOrderingRecibo)
ORV_TSPK_LEITOR(getNonceRecibo)
ORV_TSPK_LEITOR(getTSACN)
ORV_TSPK_LEITOR(getTSAOU)
ORV_TSPK_LEITOR(getTSAO)
ORV_TSPK_LEITOR(getTSAL)
ORV_TSPK_LEITOR(getTSAS)
ORV_TSPK_LEITOR(getTSAC)
ORV_TSPK_LEITOR(getTSAE)
ORV_TSPK_LEITOR(getTSAHash)
ORV_TSPK_LEITOR(getStatusRecibo)
ORV_TSPK_LEITOR(getFailureInfoRecibo)
ORV_TSPK_LEITOR(getOIDExtensaoAlvara)
ORV_TSPK_LEITOR(getValorExtensaoAlvara)
ORV_TSPK_LEITOR(getCriticaExtensaoAlvara)
ORV_TSPK_LEITOR(getTSAAssunto)

#undef ORV_TSPK_LEITOR

}  // namespace orv::tspk::com
