#include "web-client/engine/CConexaoHTTP.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include <openssl/crypto.h>

#include "certificate-library/Codificacao.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/net/Connectivity.h"
#include "platform/net/ErrorDialog.h"
#include "platform/net/HttpConnection.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpSession.h"
#include "platform/net/NetError.h"
#include "platform/net/NetOptions.h"
#include "platform/net/ProxySettings.h"
#include "platform/net/Url.h"
#include "platform/net/store/RootStoreTrustSource.h"
#include "platform/crypt/CryptError.h"
#include "platform/net/store/StoreClientCredential.h"
#include "web-client/engine/CodigosOrvHTTP.h"

namespace orv::webclient {

namespace {

namespace net = orv::net;
using orv::crypt::CertificateContext;
using orv::crypt::CertificateStore;
using orv::crypt::StoreScope;
using C = CodigoOrvHTTP;

// The URL parts have always been cracked into fixed buffers: 100 characters
// for the scheme, 255 for host, path and extra information, each with its
// terminating zero. A longer part does not split.
constexpr std::size_t kMaxEsquema = 99;
constexpr std::size_t kMaxParte = 254;

// The error dialog's flags: filter for errors, change options, generate data.
constexpr unsigned kFlagsDialogo =
    net::ErrorDialog::kFilterForErrors | net::ErrorDialog::kChangeOptions | net::ErrorDialog::kGenerateData;

// Where a client certificate is looked for, in order.
struct RepositorioBusca {
    StoreScope escopo;
    const char* nome;
};
constexpr std::array kRepositoriosBusca = {
    RepositorioBusca{StoreScope::CurrentUser, "MY"},
    RepositorioBusca{StoreScope::LocalMachine, "MY"},
    RepositorioBusca{StoreScope::CurrentUser, "AddressBook"},
    RepositorioBusca{StoreScope::CurrentUser, "CA"},
    RepositorioBusca{StoreScope::CurrentUser, "Root"},
};

void apagar(std::string& segredo) {
    if (!segredo.empty()) OPENSSL_cleanse(segredo.data(), segredo.size());
    segredo.clear();
}

// The connection a URL names: its host, its own port when it gives one (else
// 80 for http and 443 for any other scheme), TLS for every scheme but http.
net::HttpConnection conexaoDe(const net::UrlParts& url) {
    net::HttpConnection c;
    c.host = url.host;
    c.secure = url.scheme != "http";
    c.port = url.explicitPort ? url.port : static_cast<std::uint16_t>(c.secure ? 443 : 80);
    return c;
}

}  // namespace

CConexaoHTTP::CConexaoHTTP(int milisegundos) {
    net::NetOptions::setConnectTimeout(std::chrono::milliseconds(static_cast<std::uint32_t>(milisegundos)));
}

CConexaoHTTP::~CConexaoHTTP() { fecharConexao(); }

bool CConexaoHTTP::requisicaoAberta() const { return requisicao_ && requisicao_->isOpen(); }

void CConexaoHTTP::apagarCredenciais() {
    apagar(usuario_);
    apagar(senha_);
}

void CConexaoHTTP::fecharRequisicao() {
    requisicao_.reset();
    // The credentials belonged to the request.
    apagarCredenciais();
}

int CConexaoHTTP::abrir(const std::string& url) {
    // A request of an earlier call is closed, not left behind.
    fecharRequisicao();

    const auto partes = net::crackUrl(url);
    if (!partes || partes->scheme.size() > kMaxEsquema || partes->host.size() > kMaxParte ||
        partes->path.size() > kMaxParte || partes->extra.size() > kMaxParte)
        return C::URL_INVALIDA;

    // The session stands for the Internet handle: this agent, the system's
    // proxy, and TLS trusting our ROOT stores beside the system bundle.
    net::HttpSession sessao(agente_, net::ProxySettings::fromEnvironment());
    sessao.setTrustSource(std::make_shared<net::RootStoreTrustSource>());

    auto requisicao = std::make_unique<net::HttpRequest>(std::move(sessao), conexaoDe(*partes));
    if (requisicao->open(metodo_, partes->objectName()) != net::error::kSuccess) return C::REQUISICAO_FALHOU;
    requisicao_ = std::move(requisicao);
    return C::SUCESSO;
}

std::optional<net::ClientCredential> CConexaoHTTP::buscarCertificadoCliente(const std::string& idCertificado,
                                                                          bool* semChave, int* statusChave) {
    if (semChave) *semChave = false;
    if (statusChave) *statusChave = 0;
    try {
        if (idCertificado.size() != 40) return std::nullopt;
        std::vector<std::uint8_t> bytes;
        if (orv::certlib::hexParaBinario(idCertificado, bytes) <= 0) return std::nullopt;
        // The first 20 bytes, zero-filled, as the fixed buffer held them.
        orv::crypt::Sha1Hash sha1{};
        std::copy_n(bytes.begin(), std::min(bytes.size(), sha1.size()), sha1.begin());

        for (const auto& r : kRepositoriosBusca) {
            std::optional<CertificateContext> achado;
            try {
                orv::crypt::StoreOpenOptions opcoes;
                opcoes.readOnly = true;
                opcoes.openExisting = true;  // a lookup creates no store
                achado = CertificateStore::open(r.escopo, r.nome, opcoes).findBySha1(sha1);
            } catch (const std::exception&) {
                continue;  // a store that is not there holds nothing
            }
            if (!achado) continue;
            // The copy kept is independent of the store: the certificate and
            // its key, loaded now through the store's key link.
            try {
                return net::StoreClientCredential::load(*achado);
            } catch (const orv::crypt::CryptError& e) {
                if (semChave) *semChave = true;
                // A wrong PIN and a PIN nothing can ask are told apart from a missing key.
                if (statusChave && e.code() == orv::crypt::CryptErrc::BadPassphrase) *statusChave = C::PIN_INCORRETO;
                if (statusChave && e.code() == orv::crypt::CryptErrc::PromptUnavailable)
                    *statusChave = C::PIN_SEM_PROMPT;
                return std::nullopt;
            } catch (const std::exception&) {
                if (semChave) *semChave = true;
                return std::nullopt;
            }
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

int CConexaoHTTP::anexarCertificado(const std::string& idCertificado) {
    bool semChave = false;
    int statusChave = 0;
    certificado_ = buscarCertificadoCliente(idCertificado, &semChave, &statusChave);
    if (!requisicaoAberta()) return C::NADA;
    if (semChave) return statusChave != 0 ? statusChave : C::CERTIFICADO_RECUSADO;
    if (!certificado_) return C::NADA;
    if (requisicao_->setClientCredential(*certificado_) != net::error::kSuccess) return C::CERTIFICADO_RECUSADO;
    return C::SUCESSO;
}

void CConexaoHTTP::adicionarCabecalhos(int tamanho) {
    if (!requisicaoAberta()) return;
    // The network layer states the real length whatever this line says.
    requisicao_->addHeader("Content-Length: " + std::to_string(tamanho));
    if (!tipoConteudo_.empty()) requisicao_->addHeader(tipoConteudo_);
}

int CConexaoHTTP::enviarRequisicao(const std::string& dados, int tamanho) {
    if (!requisicaoAberta()) return C::SEM_REQUISICAO_OU_TAMANHO;
    const std::size_t n = std::min<std::size_t>(dados.size(), static_cast<std::size_t>(std::max(tamanho, 0)));
    const net::NetError erro = requisicao_->send(std::string_view(dados).substr(0, n));
    if (erro != net::error::kSuccess) {
        // The dialog's answer is not acted on: nothing is sent again.
        if (dialogos_) net::ErrorDialog::show(requisicao_.get(), erro, kFlagsDialogo);
        return static_cast<int>(erro);
    }
    const int http = requisicao_->statusCode();
    if (http == 407 && dialogos_) net::ErrorDialog::show(requisicao_.get(), 407, kFlagsDialogo);
    return statusDaResposta(http);
}

int CConexaoHTTP::lerResposta(std::optional<std::string>& conteudo, int& tamanho) {
    conteudo.reset();
    if (!requisicaoAberta()) return C::SEM_REQUISICAO_LEITURA;
    const auto declarado = requisicao_->responseHeader("Content-Length");
    const auto disponivel = requisicao_->contentLength();  // clamped to the bytes that arrived
    if (!declarado || !disponivel) return C::SEM_REQUISICAO_OU_TAMANHO;
    std::uint64_t anunciado = 0;
    std::from_chars(declarado->data(), declarado->data() + declarado->size(), anunciado);
    // The result length is a signed 32-bit count.
    if (*disponivel > static_cast<std::uint64_t>(INT32_MAX)) return C::LEITURA_FALHOU;

    std::string corpo(static_cast<std::size_t>(*disponivel), '\0');
    std::size_t lidos = 0;
    const bool leu = requisicao_->read(corpo.data(), corpo.size(), &lidos) == net::error::kSuccess;
    // Fewer bytes than announced while the transfer did not end cleanly: the
    // body broke off (the peer closed, or fell silent).
    if (!leu || (anunciado > lidos && !requisicao_->bodyComplete())) {
        // The body buffer was made; it gives an empty text.
        conteudo.emplace();
        return C::LEITURA_FALHOU;
    }
    corpo.resize(lidos);
    tamanho = static_cast<int>(lidos);
    conteudo = std::move(corpo);
    return C::SUCESSO;
}

int CConexaoHTTP::fecharConexao() {
    fecharRequisicao();
    certificado_.reset();
    return C::SUCESSO;
}

int CConexaoHTTP::definirUsuario(const std::string& usuario) {
    if (!requisicaoAberta()) return C::NADA;
    usuario_ = usuario;
    return requisicao_->setCredentials(usuario_, senha_) == net::error::kSuccess ? C::SUCESSO : C::NADA;
}

int CConexaoHTTP::definirSenha(const std::string& senha) {
    if (!requisicaoAberta()) return C::NADA;
    apagar(senha_);
    senha_ = senha;
    return requisicao_->setCredentials(usuario_, senha_) == net::error::kSuccess ? C::SUCESSO : C::NADA;
}

bool CConexaoHTTP::estaConectado() { return net::Connectivity::isConnected(); }

}  // namespace orv::webclient
