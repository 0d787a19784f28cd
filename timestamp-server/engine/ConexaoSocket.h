#pragma once
// The raw TCP transport to a time-stamping authority (RFC 3161 section 3.3),
// over platform/net's TcpConnection: every wait is bounded by the time-out,
// sending never raises SIGPIPE, and a fresh connection is made and closed for
// each exchange.
//
// Framing: the request goes as a 4-byte big-endian length (the request's byte
// count plus 1), the flag byte 00 (tsaMsg) and the request; the answer comes
// as a 4-byte length L, one flag byte (not examined) and L - 1 bytes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/net/TcpConnection.h"

namespace orv::tspk {

class ConexaoSocket {
public:
    // 6 s and 60000 us: the send time-out and the longest wait for each part
    // of the answer; also the connect time-out.
    static constexpr std::chrono::milliseconds TEMPO_LIMITE_PADRAO{6060};
    // The largest answer taken; a length field above it (or of 0) is refused
    // before any byte of the body is read.
    static constexpr std::size_t TAMANHO_MAXIMO_RESPOSTA = 200000;

    explicit ConexaoSocket(std::chrono::milliseconds tempoLimite = TEMPO_LIMITE_PADRAO) : tempoLimite_(tempoLimite) {}

    std::chrono::milliseconds tempoLimite() const { return tempoLimite_; }
    void setTempoLimite(std::chrono::milliseconds t) { tempoLimite_ = t; }

    // 0 when connected; -50204 the name has no address; -50201 refused,
    // unreachable, timed out, or a port outside 1..65535.
    int conectar(const std::string& host, int porta);
    // 50001, or -50205 when not every byte could be sent.
    int enviar(std::span<const std::uint8_t> bytes);
    // Exactly `tamanho` bytes: 50001, or -50206 (closed, reset or silent).
    int receber(std::uint8_t* buffer, std::size_t tamanho);
    int fechar();

    // One whole exchange: 50001 with the answer's bytes, or the code of the
    // step that failed (the connection is closed on every way out). A length
    // field of 0 or above TAMANHO_MAXIMO_RESPOSTA + 1 gives -50206.
    int trocar(const std::string& host, int porta, std::span<const std::uint8_t> requisicao,
               std::vector<std::uint8_t>& resposta);

private:
    // The framed request sent and the answer read over the open connection;
    // the caller closes it whatever the outcome.
    int trocarConectado(std::span<const std::uint8_t> requisicao, std::vector<std::uint8_t>& resposta);

    std::chrono::milliseconds tempoLimite_;
    orv::net::TcpConnection conexao_;
};

}  // namespace orv::tspk
