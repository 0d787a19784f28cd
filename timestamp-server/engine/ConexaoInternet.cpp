/*
 * Sends an RFC 3161 query by HTTP POST and reads the answer. abrir builds a session and keeps an
 * HttpRequest in requisicao_. adicionarCabecalhos, enviarRequisicao and lerResposta work on that
 * request in this order, and fechar drops it. trocar chains all four and closes the request on
 * every way out. confianca_ and the optional receive time-out are read only when abrir builds the
 * session, so set them before opening.
 */
#include "timestamp-server/engine/ConexaoInternet.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/net/HttpConnection.h"
#include "platform/net/NetOptions.h"
#include "platform/net/Url.h"
#include "platform/net/store/RootStoreTrustSource.h"
#include "timestamp-server/engine/CodigosTSPK.h"

namespace orv::tspk {

ConexaoInternet::ConexaoInternet() : confianca_(std::make_shared<orv::net::RootStoreTrustSource>()) {
    // The connect time-out is process-wide and is set again each time a transport is constructed.
    orv::net::NetOptions::setConnectTimeout(TEMPO_LIMITE_CONEXAO);
}

ConexaoInternet::~ConexaoInternet() = default;

void ConexaoInternet::setFonteConfianca(std::shared_ptr<const orv::net::TrustSource> fonte) {
    // A null argument restores the default root-store source, so confianca_ is never left empty.
    confianca_ = fonte ? std::move(fonte) : std::make_shared<orv::net::RootStoreTrustSource>();
}

bool ConexaoInternet::isURLHttp(const std::string& endereco) {
    std::string maiusculo(endereco);
    std::transform(maiusculo.begin(), maiusculo.end(), maiusculo.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return maiusculo.find("HTTP") != std::string::npos;
}

int ConexaoInternet::abrir(const std::string& url) {
    // Any request left open from before is closed first, so each abrir starts fresh.
    fechar();
    const auto partes = orv::net::crackUrl(url);
    // Only the schemes "http" and "https", as crackUrl reports them, are taken, and the host must
    // not be empty.
    if (!partes || (partes->scheme != "http" && partes->scheme != "https") || partes->host.empty())
        return CodigosTSPK::HTTP_URL_INVALIDA;

    // The trust source, receive time-out and response cap go on the session before the request is
    // built from it.
    orv::net::HttpSession sessao(AGENTE, orv::net::ProxySettings::fromEnvironment());
    sessao.setTrustSource(confianca_);
    // Without a value set by setTempoLimiteRecebimento, the session keeps its default receive
    // time-out.
    if (tempoLimiteRecebimento_) sessao.setReceiveTimeout(*tempoLimiteRecebimento_);
    sessao.setMaxResponseBytes(TAMANHO_MAXIMO_RESPOSTA);

    try {
        requisicao_ = std::make_unique<orv::net::HttpRequest>(sessao, orv::net::HttpConnection::fromUrl(*partes));
    } catch (const std::exception&) {
        // Any failure while building the connection leaves no request behind, so later steps
        // report that none is open.
        requisicao_.reset();
        return CodigosTSPK::HTTP_ABERTURA_CONEXAO;
    }
    // The request is opened on the URL's object name with the POST method.
    if (requisicao_->open("POST", partes->objectName()) != orv::net::error::kSuccess) {
        requisicao_.reset();
        return CodigosTSPK::HTTP_ABERTURA_REQUISICAO;
    }
    return CodigosTSPK::SUCESSO;
}

int ConexaoInternet::adicionarCabecalhos(std::size_t) {
    if (!requisicao_) return CodigosTSPK::HTTP_CABECALHO_SEM_REQUISICAO;
    if (requisicao_->addHeader(std::string("Content-Type: ") + TIPO_CONTEUDO) != orv::net::error::kSuccess)
        return CodigosTSPK::HTTP_CABECALHO_TIPO;
    return CodigosTSPK::SUCESSO;
}

int ConexaoInternet::enviarRequisicao(std::span<const std::uint8_t> corpo) {
    if (!requisicao_) return CodigosTSPK::HTTP_SEM_TAMANHO;
    const std::string_view bytes(reinterpret_cast<const char*>(corpo.data()), corpo.size());
    if (requisicao_->send(bytes) != orv::net::error::kSuccess) {
        fechar();
        return CodigosTSPK::HTTP_ENVIO_FALHOU;
    }
    // Only status 200 keeps the request open. Any other status closes it, so a later lerResposta
    // fails for want of a request.
    const int codigo = codigoDoStatusHttp(requisicao_->statusCode());
    if (codigo != CodigosTSPK::SUCESSO) fechar();
    return codigo;
}

int ConexaoInternet::lerResposta(std::vector<std::uint8_t>& resposta) {
    resposta.clear();
    if (!requisicao_) return CodigosTSPK::HTTP_LEITURA_SEM_REQUISICAO;
    const auto cabecalho = requisicao_->responseHeader("Content-Length");
    if (!cabecalho) return CodigosTSPK::HTTP_SEM_TAMANHO;
    std::uint64_t anunciado = 0;
    const char* fim = cabecalho->data() + cabecalho->size();
    const char* inicio = cabecalho->data();
    while (inicio < fim && (*inicio == ' ' || *inicio == '\t')) ++inicio;
    while (fim > inicio && (fim[-1] == ' ' || fim[-1] == '\t')) --fim;
    const auto [p, erro] = std::from_chars(inicio, fim, anunciado);
    if (erro != std::errc() || p != fim || inicio == fim) return CodigosTSPK::HTTP_SEM_TAMANHO;
    // The size is checked before resize, so an announced 300000 is refused without allocating.
    if (anunciado > TAMANHO_MAXIMO_RESPOSTA) return CodigosTSPK::HTTP_LEITURA_FALHOU;

    resposta.resize(static_cast<std::size_t>(anunciado));
    std::size_t lidos = 0;
    // read may return fewer bytes than asked, hence the loop. A return of 0 bytes before the
    // buffer is full means the body ended early.
    while (lidos < resposta.size()) {
        std::size_t n = 0;
        if (requisicao_->read(resposta.data() + lidos, resposta.size() - lidos, &n) != orv::net::error::kSuccess ||
            n == 0) {
            resposta.clear();
            return CodigosTSPK::HTTP_LEITURA_FALHOU;
        }
        lidos += n;
    }
    // The body must have arrived whole: a connection cut after the announced
    // bytes arrived still counts as complete, one cut before does not.
    if (!requisicao_->bodyComplete()) {
        resposta.clear();
        return CodigosTSPK::HTTP_LEITURA_FALHOU;
    }
    return CodigosTSPK::SUCESSO;
}

int ConexaoInternet::fechar() {
    if (requisicao_) requisicao_->close();
    requisicao_.reset();
    return CodigosTSPK::SUCESSO;
}

int ConexaoInternet::trocar(const std::string& url, std::span<const std::uint8_t> requisicao,
                            std::vector<std::uint8_t>& resposta) {
    resposta.clear();
    int r = abrir(url);
    if (r != CodigosTSPK::SUCESSO) return r;
    // The chain stops at the first failing step, and r keeps that step's code.
    if ((r = adicionarCabecalhos(requisicao.size())) != CodigosTSPK::SUCESSO ||
        (r = enviarRequisicao(requisicao)) != CodigosTSPK::SUCESSO || (r = lerResposta(resposta)) != CodigosTSPK::SUCESSO) {
        resposta.clear();
        fechar();
        return r;
    }
    // The success path closes the request too.
    fechar();
    return CodigosTSPK::SUCESSO;
}

}  // namespace orv::tspk
