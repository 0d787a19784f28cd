#include "web-client/com/COrvHTTP.h"

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include <openssl/crypto.h>

#include "platform/com/Bstr.h"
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
    if (const auto zero = t.find('\0'); zero != std::string::npos) t.resize(zero);
    return t;
}

// A secret's temporary copy is wiped once used.
struct TextoSecreto {
    std::string valor;
    ~TextoSecreto() {
        if (!valor.empty()) OPENSSL_cleanse(valor.data(), valor.size());
    }
};

// Runs `operacao` and reports a failure of the runtime itself (memory) as a
// failed HRESULT: no exception crosses the interface and no failure reads as
// a status.
template <class Operacao>
HRESULT semExcecao(Operacao&& operacao) noexcept {
    try {
        std::forward<Operacao>(operacao)();
        return orv::com::S_OK;
    } catch (const std::bad_alloc&) {
        return orv::com::E_OUTOFMEMORY;
    } catch (...) {
        return orv::com::E_FAIL;
    }
}

}  // namespace

COrvHTTP::COrvHTTP() = default;
COrvHTTP::~COrvHTTP() = default;

HRESULT COrvHTTP::abrirConexao(BSTR __URL, INT* __retorno) {
    if (!__retorno) return orv::com::E_POINTER;
    return semExcecao([&] { *__retorno = conexao_ ? conexao_->abrir(texto(__URL)) : C::NAO_INICIALIZADO; });
}

HRESULT COrvHTTP::setCertificado(BSTR __idCertificado, INT* __retorno) {
    if (!__retorno) return orv::com::E_POINTER;
    return semExcecao([&] {
        *__retorno = conexao_ ? conexao_->anexarCertificado(texto(__idCertificado)) : C::NAO_INICIALIZADO;
    });
}

HRESULT COrvHTTP::inicializar(INT /*_segundos: never used*/, INT __milisegundos, INT* __retorno) {
    if (!__retorno) return orv::com::E_POINTER;
    return semExcecao([&] {
        if (conexao_) {
            *__retorno = C::NAO_INICIALIZADO;  // already initialised: nothing changes
            return;
        }
        conexao_ = std::make_unique<CConexaoHTTP>(__milisegundos);
        *__retorno = C::SUCESSO;
    });
}

HRESULT COrvHTTP::enviarDados(BSTR __dado, INT __tamanho, INT* __retorno) {
    if (!__retorno) return orv::com::E_POINTER;
    return semExcecao([&] {
        if (!conexao_) {
            *__retorno = C::NAO_INICIALIZADO;
            return;
        }
        conexao_->adicionarCabecalhos(__tamanho);
        *__retorno = conexao_->enviarRequisicao(textoAteZero(__dado), __tamanho);
    });
}

HRESULT COrvHTTP::reEnviarDados(BSTR __dado, INT __tamanho, INT* __retorno) {
    if (!__retorno) return orv::com::E_POINTER;
    return semExcecao([&] {
        *__retorno =
            conexao_ ? conexao_->enviarRequisicao(textoAteZero(__dado), __tamanho) : C::NAO_INICIALIZADO;
    });
}

HRESULT COrvHTTP::finalizarConexao(INT* __retorno) {
    if (!__retorno) return orv::com::E_POINTER;
    return semExcecao([&] { *__retorno = conexao_ ? conexao_->fecharConexao() : C::NAO_INICIALIZADO; });
}

HRESULT COrvHTTP::setTipoConteudo(BSTR __tipoConteudo) {
    return semExcecao([&] {
        if (conexao_) conexao_->definirTipoConteudo(texto(__tipoConteudo));
    });
}

HRESULT COrvHTTP::receberDados(BSTR* __conteudo, INT* __tamanho, INT* __retorno) {
    if (!__conteudo || !__tamanho || !__retorno) return orv::com::E_POINTER;
    *__conteudo = nullptr;
    return semExcecao([&] {
        if (!conexao_) {
            *__retorno = C::NAO_INICIALIZADO;
            return;
        }
        std::optional<std::string> corpo;
        int lidos = 0;
        const int status = conexao_->lerResposta(corpo, lidos);
        if (corpo) {
            // The body is read as text up to its first zero byte.
            std::string textoCorpo = std::move(*corpo);
            if (const auto zero = textoCorpo.find('\0'); zero != std::string::npos) textoCorpo.resize(zero);
            *__conteudo = orv::com::bstrFromUtf8(textoCorpo);
            if (!*__conteudo) throw std::bad_alloc();
        }
        if (status == C::SUCESSO) *__tamanho = lidos;
        *__retorno = status;
    });
}

HRESULT COrvHTTP::setUsuario(BSTR __usuario, INT* __retorno) {
    if (!__retorno) return orv::com::E_POINTER;
    return semExcecao([&] { *__retorno = conexao_ ? conexao_->definirUsuario(texto(__usuario)) : C::NAO_INICIALIZADO; });
}

HRESULT COrvHTTP::setSenha(BSTR __senha, INT* __retorno) {
    if (!__retorno) return orv::com::E_POINTER;
    return semExcecao([&] {
        if (!conexao_) {
            *__retorno = C::NAO_INICIALIZADO;
            return;
        }
        TextoSecreto senha{texto(__senha)};
        *__retorno = conexao_->definirSenha(senha.valor);
    });
}

HRESULT COrvHTTP::setInterfaceGrafica(INT __inteface) {
    return semExcecao([&] {
        if (conexao_) conexao_->definirInterfaceGrafica(__inteface != 0);
    });
}

HRESULT COrvHTTP::setMetodoRequisicao(BSTR __metodo) {
    return semExcecao([&] {
        if (conexao_) conexao_->definirMetodo(texto(__metodo));
    });
}

HRESULT COrvHTTP::setAgente(BSTR __agente) {
    return semExcecao([&] {
        if (conexao_) conexao_->definirAgente(texto(__agente));
    });
}

HRESULT COrvHTTP::verificarConectividade(INT* __conectividade) {
    if (!__conectividade) return orv::com::E_POINTER;
    return semExcecao([&] { *__conectividade = conexao_ && CConexaoHTTP::estaConectado() ? 1 : 0; });
}

}  // namespace orv::webclient
