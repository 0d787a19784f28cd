#pragma once
// An SNTP client (RFC 4330) over UDP: one request, one answer, checked.
//
// The answer is used only when it is at least 48 bytes long, comes in server
// mode (4) or broadcast mode (5), has a stratum from 1 to 15, a leap indicator
// other than 3 (server not synchronised), a non-zero transmit time, and an
// originate time equal to the transmit time we sent (which carries random low
// bits, so that a forged or stale datagram cannot pass). Times whose top bit
// is clear belong to the era that starts in 2036 (RFC 4330, section 3).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orv::desktop {

// A 64-bit NTP timestamp: seconds since 1900 in the high half, fraction in the low half.
using CarimboNtp = std::uint64_t;

CarimboNtp carimboDe(std::chrono::system_clock::time_point t);
// Era-aware: a stamp whose seconds have the top bit clear is after 2036-02-07.
std::chrono::system_clock::time_point instanteDe(CarimboNtp c);

// Why an answer was not used; Valida when it was.
enum class VeredictoSntp {
    Valida,
    Curta,             // fewer than 48 bytes
    ModoErrado,        // neither server nor broadcast mode
    EstratoInvalido,   // 0 (kiss-o'-death) or above 15
    NaoSincronizado,   // leap indicator 3
    TransmissaoZero,   // transmit time is zero
    OrigemDiferente,   // originate time differs from our transmit time
};

struct RespostaAnalisada {
    VeredictoSntp veredicto = VeredictoSntp::Curta;
    CarimboNtp recepcao = 0;     // T2, the server's receive time
    CarimboNtp transmissao = 0;  // T3, the server's transmit time
};

// The 48-byte client request (version 4, mode 3) carrying `transmissao`.
void montarPedido(unsigned char (&pacote)[48], CarimboNtp transmissao);
RespostaAnalisada analisarResposta(const unsigned char* dados, std::size_t tamanho, CarimboNtp enviado);

// What one exchange gave.
struct RespostaHora {
    enum class Tipo {
        Hora,         // a checked answer: `deslocamento` is valid
        SemHora,      // no usable answer before the time-out (none, or only invalid ones)
        ErroSocket,   // the name did not resolve, or the network refused the datagram
    };
    Tipo tipo = Tipo::SemHora;
    // What to add to the local clock to get the server's time.
    std::chrono::nanoseconds deslocamento{0};
    // The server's time when its answer arrived.
    std::chrono::system_clock::time_point hora{};
    VeredictoSntp ultimoVeredicto = VeredictoSntp::Curta;  // of the last answer discarded, for diagnosis
};

// The exchange itself, behind an interface so that the synchroniser's logic
// can be tested without a network.
class ClienteSntp {
public:
    virtual ~ClienteSntp() = default;
    virtual RespostaHora consultar(const std::string& host, std::uint16_t porta,
                                   std::chrono::milliseconds tempoLimite) = 0;
};

// The UDP client. Invalid answers are discarded and the wait goes on until the
// time-out, as RFC 4330 asks, so one bad datagram does not hide a good one.
class ClienteSntpUdp final : public ClienteSntp {
public:
    RespostaHora consultar(const std::string& host, std::uint16_t porta,
                           std::chrono::milliseconds tempoLimite) override;
};

}  // namespace orv::desktop
