#pragma once
// The HTTP(S) transport to a time-stamping authority (RFC 3161 section 3.4):
// a POST of content type application/timestamp-query over platform/net's
// HTTP client, standing in for WinInet. TLS always checks the chain (system
// bundle plus the user's ROOT stores) and the host name; the proxy comes from
// the environment; an explicit port in the URL is honoured.
//
// Steps keep WinInet's shape and codes: abrir (split the URL, open the
// request), adicionarCabecalhos, enviarRequisicao (status 200 or a code of
// the status table), lerResposta (the body announced by Content-Length),
// fechar. Each exchange opens and closes its own request.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/net/HttpRequest.h"
#include "platform/net/TrustSource.h"

namespace orv::tspk {

class ConexaoInternet {
public:
    static constexpr const char* AGENTE = "OrvTSPKCom";
    static constexpr const char* TIPO_CONTEUDO = "application/timestamp-query";
    // Set for the whole process when a transport is made, as the original
    // sets WinInet's connect time-out with no handle.
    static constexpr std::chrono::milliseconds TEMPO_LIMITE_CONEXAO{60000};
    // The largest body taken: a longer one is refused (-1225) before it is kept.
    static constexpr std::size_t TAMANHO_MAXIMO_RESPOSTA = 200000;

    ConexaoInternet();
    ~ConexaoInternet();
    ConexaoInternet(const ConexaoInternet&) = delete;
    ConexaoInternet& operator=(const ConexaoInternet&) = delete;

    // The longest silence while the answer is awaited (default: the process
    // default of platform/net, 60 s).
    void setTempoLimiteRecebimento(std::chrono::milliseconds t) { tempoLimiteRecebimento_ = t; }
    // Certificate authorities TLS trusts besides the system bundle. Default:
    // the user's ROOT stores (which also show the machine's). Never null.
    void setFonteConfianca(std::shared_ptr<const orv::net::TrustSource> fonte);

    // 50001; -1220 the URL cannot be split or its scheme is neither http nor
    // https; -1223 the request cannot be opened.
    int abrir(const std::string& url);
    // 50001; -1219 without an open request; -1218 the content type is refused.
    // Content-Length is always the length of the body actually sent.
    int adicionarCabecalhos(std::size_t tamanhoCorpo);
    // 50001 for status 200; -1215 without an open request; -1216 when sending
    // fails (refused, unknown host, TLS check, time-out) or for a status
    // outside the table; -1201 .. -1205 (the handles are then closed).
    int enviarRequisicao(std::span<const std::uint8_t> corpo);
    // 50001 with the body; -1224 without a request; -1215 without
    // Content-Length (also a chunked answer); -1225 when the body is longer
    // than TAMANHO_MAXIMO_RESPOSTA, shorter than announced, or cut off.
    int lerResposta(std::vector<std::uint8_t>& resposta);
    int fechar();

    // One whole exchange; the handles are closed on every way out.
    int trocar(const std::string& url, std::span<const std::uint8_t> requisicao, std::vector<std::uint8_t>& resposta);

    // True when an upper-case copy of the address contains "HTTP" (so also "HTTPS").
    static bool isURLHttp(const std::string& endereco);

private:
    std::optional<std::chrono::milliseconds> tempoLimiteRecebimento_;
    std::shared_ptr<const orv::net::TrustSource> confianca_;
    std::unique_ptr<orv::net::HttpRequest> requisicao_;
};

}  // namespace orv::tspk
