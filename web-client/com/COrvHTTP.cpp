/*
 * Implements the methods of COrvHTTP by forwarding each one to the CConexaoHTTP in conexao_,
 * turning BSTR arguments into UTF-8 text and writing the engine's status into the out parameter.
 * inicializar must come first because it creates the connection. Until then, status methods report
 * NAO_INICIALIZADO, the setters without a status are ignored, and verificarConectividade gives 0.
 * Null out pointers give E_POINTER before any work. Each body runs inside semExcecao, so a runtime
 * failure returns as a failed HRESULT instead of an exception.
 */
#include "web-client/com/COrvHTTP.h"

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include <openssl/crypto.h>

#include "platform/com/Bstr.h"
#include "platform/com/Guarded.h"
#include "platform/com/HResult.h"
#include "web-client/engine/CodigosOrvHTTP.h"

namespace orv::webclient {

namespace {

using C = CodigoOrvHTTP;

// A BSTR argument as narrow (UTF-8) text; null is no text.
std::string texto(BSTR b) { return orv::com::utf8FromBstr(b); }

// Narrow text ends at its first zero character, as a converted C string does.
std::string textoAteZero(BSTR b) {
    std::string t = texto(b);
    // A BSTR may hold zero characters inside it; "ab\0cd" becomes "ab".
    if (const auto zero = t.find('\0'); zero != std::string::npos) t.resize(zero);
    return t;
}

// A secret's temporary copy is wiped once used.
struct TextoSecreto {
    std::string valor;
    ~TextoSecreto() {
        // OPENSSL_cleanse overwrites the bytes in a way the compiler may not drop; an empty value
        // has nothing to wipe.
        if (!valor.empty()) OPENSSL_cleanse(valor.data(), valor.size());
    }
};

// Runs `operacao` and reports a failure of the runtime itself (memory) as a
// failed HRESULT: no exception crosses the interface and no failure reads as
// a status.
template <class Operacao>
HRESULT semExcecao(Operacao&& operacao) noexcept {
    // The lambda yields S_OK once operacao returns; E_FAIL and E_OUTOFMEMORY are the failure codes
    // passed to guarded.
    return orv::com::guarded(
        [&] {
            std::forward<Operacao>(operacao)();
            return orv::com::S_OK;
        },
        orv::com::E_FAIL, orv::com::E_OUTOFMEMORY);
}

}  // namespace

COrvHTTP::COrvHTTP() = default;
COrvHTTP::~COrvHTTP() = default;

HRESULT COrvHTTP::abrirConexao(BSTR URL, INT* retorno) {
    if (!retorno) return orv::com::E_POINTER;
    return semExcecao([&] { *retorno = conexao_ ? conexao_->abrir(texto(URL)) : C::NAO_INICIALIZADO; });
}

HRESULT COrvHTTP::setCertificado(BSTR idCertificado, INT* retorno) {
    if (!retorno) return orv::com::E_POINTER;
    return semExcecao([&] {
        *retorno = conexao_ ? conexao_->anexarCertificado(texto(idCertificado)) : C::NAO_INICIALIZADO;
    });
}

// Only milisegundos reaches the engine, where it becomes the connect timeout.
HRESULT COrvHTTP::inicializar(INT /*_segundos: never used*/, INT milisegundos, INT* retorno) {
    if (!retorno) return orv::com::E_POINTER;
    return semExcecao([&] {
        if (conexao_) {
            *retorno = C::NAO_INICIALIZADO;  // already initialised: nothing changes
            return;
        }
        // If the allocation throws, *retorno is never written and the call returns a failed
        // HRESULT.
        conexao_ = std::make_unique<CConexaoHTTP>(milisegundos);
        *retorno = C::SUCESSO;
    });
}

HRESULT COrvHTTP::enviarDados(BSTR dado, INT tamanho, INT* retorno) {
    if (!retorno) return orv::com::E_POINTER;
    return semExcecao([&] {
        if (!conexao_) {
            *retorno = C::NAO_INICIALIZADO;
            return;
        }
        conexao_->adicionarCabecalhos(tamanho);
        *retorno = conexao_->enviarRequisicao(textoAteZero(dado), tamanho);
    });
}

HRESULT COrvHTTP::reEnviarDados(BSTR dado, INT tamanho, INT* retorno) {
    if (!retorno) return orv::com::E_POINTER;
    // Unlike enviarDados, this sends without adding the Content-Length and content-type headers
    // again.
    return semExcecao([&] {
        *retorno =
            conexao_ ? conexao_->enviarRequisicao(textoAteZero(dado), tamanho) : C::NAO_INICIALIZADO;
    });
}

HRESULT COrvHTTP::finalizarConexao(INT* retorno) {
    if (!retorno) return orv::com::E_POINTER;
    return semExcecao([&] { *retorno = conexao_ ? conexao_->fecharConexao() : C::NAO_INICIALIZADO; });
}

HRESULT COrvHTTP::setTipoConteudo(BSTR tipoConteudo) {
    return semExcecao([&] {
        if (conexao_) conexao_->definirTipoConteudo(texto(tipoConteudo));
    });
}

HRESULT COrvHTTP::receberDados(BSTR* conteudo, INT* tamanho, INT* retorno) {
    if (!conteudo || !tamanho || !retorno) return orv::com::E_POINTER;
    *conteudo = nullptr;
    return semExcecao([&] {
        if (!conexao_) {
            *retorno = C::NAO_INICIALIZADO;
            return;
        }
        std::optional<std::string> corpo;
        int lidos = 0;
        const int status = conexao_->lerResposta(corpo, lidos);
        // The engine also gives an empty body when the body breaks off, so LEITURA_FALHOU can come
        // with an empty BSTR.
        if (corpo) {
            // The body is read as text up to its first zero byte.
            std::string textoCorpo = std::move(*corpo);
            if (const auto zero = textoCorpo.find('\0'); zero != std::string::npos) textoCorpo.resize(zero);
            *conteudo = orv::com::bstrFromUtf8(textoCorpo);
            // A null result is taken as out of memory and thrown, so semExcecao reports it as a
            // failed HRESULT.
            if (!*conteudo) throw std::bad_alloc();
        }
        // tamanho is written only on success and counts the bytes read before the text is cut at
        // its first zero, so it can exceed the BSTR's length.
        if (status == C::SUCESSO) *tamanho = lidos;
        *retorno = status;
    });
}

HRESULT COrvHTTP::setUsuario(BSTR usuario, INT* retorno) {
    if (!retorno) return orv::com::E_POINTER;
    return semExcecao([&] { *retorno = conexao_ ? conexao_->definirUsuario(texto(usuario)) : C::NAO_INICIALIZADO; });
}

HRESULT COrvHTTP::setSenha(BSTR senhaArg, INT* retorno) {
    if (!retorno) return orv::com::E_POINTER;
    return semExcecao([&] {
        if (!conexao_) {
            *retorno = C::NAO_INICIALIZADO;
            return;
        }
        // The converted copy is wiped when the lambda ends, after definirSenha has taken its own
        // copy.
        TextoSecreto senha{texto(senhaArg)};
        *retorno = conexao_->definirSenha(senha.valor);
    });
}

HRESULT COrvHTTP::setInterfaceGrafica(INT inteface) {
    return semExcecao([&] {
        if (conexao_) conexao_->definirInterfaceGrafica(inteface != 0);
    });
}

HRESULT COrvHTTP::setMetodoRequisicao(BSTR metodo) {
    return semExcecao([&] {
        if (conexao_) conexao_->definirMetodo(texto(metodo));
    });
}

HRESULT COrvHTTP::setAgente(BSTR agente) {
    return semExcecao([&] {
        if (conexao_) conexao_->definirAgente(texto(agente));
    });
}

HRESULT COrvHTTP::verificarConectividade(INT* conectividade) {
    if (!conectividade) return orv::com::E_POINTER;
    // Gives 1 only when inicializar has run and the system reports a connection.
    return semExcecao([&] { *conectividade = conexao_ && CConexaoHTTP::estaConectado() ? 1 : 0; });
}

}  // namespace orv::webclient
