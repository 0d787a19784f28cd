/*
 * Exchanges one length-framed RFC 3161 message over TCP. trocar connects, sets an overall deadline
 * and a minimum rate on conexao_, lets trocarConectado send the framed request and read the framed
 * answer, then closes. tempoLimite_ bounds the connect, every send and every receive. Each
 * exchange uses a new connection.
 */
#include "timestamp-server/engine/ConexaoSocket.h"

#include "platform/net/NetError.h"
#include "platform/net/NetOptions.h"
#include "timestamp-server/engine/CodigosTSPK.h"

namespace orv::tspk {

int ConexaoSocket::conectar(const std::string& host, int porta) {
    fechar();
    // The port is checked before it is narrowed to 16 bits, so 70000 is refused rather than
    // wrapping to 4464.
    if (porta <= 0 || porta > 65535) return CodigosTSPK::TCP_CONEXAO_FALHOU;
    const orv::net::NetError e = conexao_.connect(host, static_cast<std::uint16_t>(porta), tempoLimite_);
    // Success here is 0, not 50001. trocar only tests for a negative result.
    if (e == orv::net::error::kSuccess) return 0;
    if (e == orv::net::error::kNameNotResolved) return CodigosTSPK::TCP_HOST_DESCONHECIDO;
    return CodigosTSPK::TCP_CONEXAO_FALHOU;
}

int ConexaoSocket::enviar(std::span<const std::uint8_t> bytes) {
    if (!conexao_.isOpen()) return CodigosTSPK::TCP_ENVIO_INCOMPLETO;
    return conexao_.sendAll(bytes.data(), bytes.size(), tempoLimite_) == orv::net::error::kSuccess
               ? CodigosTSPK::SUCESSO
               : CodigosTSPK::TCP_ENVIO_INCOMPLETO;
}

int ConexaoSocket::receber(std::uint8_t* buffer, std::size_t tamanho) {
    if (!conexao_.isOpen()) return CodigosTSPK::TCP_RECEBIMENTO_FALHOU;
    // A zero-length read succeeds without touching the connection.
    if (tamanho == 0) return CodigosTSPK::SUCESSO;
    return conexao_.receiveExact(buffer, tamanho, tempoLimite_) == orv::net::error::kSuccess
               ? CodigosTSPK::SUCESSO
               : CodigosTSPK::TCP_RECEBIMENTO_FALHOU;
}

int ConexaoSocket::fechar() {
    conexao_.close();
    return CodigosTSPK::SUCESSO;
}

int ConexaoSocket::trocar(const std::string& host, int porta, std::span<const std::uint8_t> requisicao,
                          std::vector<std::uint8_t>& resposta) {
    resposta.clear();
    // The length field counts the flag byte too, so the size plus 1 must fit in 32 bits. A request
    // of 0xFFFFFFFF bytes would wrap the field to 0.
    if (requisicao.size() >= 0xFFFFFFFFu) return CodigosTSPK::TCP_ENVIO_INCOMPLETO;
    int r = conectar(host, porta);
    if (r < 0) return r;
    // The whole exchange has an overall deadline besides each wait's time-out,
    // and a rate floor over each time-out's span: an authority dripping a
    // byte at a time ends with -50206 within about one time-out.
    conexao_.setDeadline(std::chrono::steady_clock::now() + orv::net::NetOptions::transferDeadline(tempoLimite_));
    conexao_.setRateFloor(orv::net::NetOptions::kMinimumTransferRate, tempoLimite_);

    const int resultado = trocarConectado(requisicao, resposta);
    // The connection is closed whatever trocarConectado returns.
    fechar();
    return resultado;
}

int ConexaoSocket::trocarConectado(std::span<const std::uint8_t> requisicao, std::vector<std::uint8_t>& resposta) {
    int r = CodigosTSPK::SUCESSO;
    // A 59-byte request gives a total of 60, sent as 00 00 00 3C.
    const auto total = static_cast<std::uint32_t>(requisicao.size() + 1);  // the flag byte counts
    std::vector<std::uint8_t> mensagem;
    mensagem.reserve(requisicao.size() + 5);
    mensagem.push_back(static_cast<std::uint8_t>(total >> 24));
    mensagem.push_back(static_cast<std::uint8_t>(total >> 16));
    mensagem.push_back(static_cast<std::uint8_t>(total >> 8));
    mensagem.push_back(static_cast<std::uint8_t>(total));
    mensagem.push_back(0x00);  // tsaMsg
    mensagem.insert(mensagem.end(), requisicao.begin(), requisicao.end());
    if ((r = enviar(mensagem)) != CodigosTSPK::SUCESSO) return r;

    std::uint8_t cabecalho[5];
    if ((r = receber(cabecalho, sizeof cabecalho)) != CodigosTSPK::SUCESSO) return r;
    // The first four header bytes are read as a big-endian length. The fifth is the flag byte and
    // is ignored.
    const std::uint32_t tamanho = (std::uint32_t{cabecalho[0]} << 24) | (std::uint32_t{cabecalho[1]} << 16) |
                                  (std::uint32_t{cabecalho[2]} << 8) | std::uint32_t{cabecalho[3]};
    // The length counts the flag byte: 0 is impossible, and a body beyond the
    // buffer is refused before it is read.
    if (tamanho == 0 || tamanho - 1 > TAMANHO_MAXIMO_RESPOSTA) return CodigosTSPK::TCP_RECEBIMENTO_FALHOU;
    // The answer's body is the length minus the flag byte already read.
    resposta.resize(tamanho - 1);
    // receiveExact returns only when the whole body has arrived, or fails within the time-out,
    // deadline or rate floor.
    if ((r = receber(resposta.data(), resposta.size())) != CodigosTSPK::SUCESSO) {
        resposta.clear();
        return r;
    }
    return CodigosTSPK::SUCESSO;
}

}  // namespace orv::tspk
