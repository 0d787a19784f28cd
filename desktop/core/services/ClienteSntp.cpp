/*
 * Converts between system_clock instants and 64-bit NTP stamps, builds the client request and vets
 * replies; ClienteSntpUdp joins these in one exchange. consultar connects a UDP socket, sends a
 * request whose transmit stamp carries random low bits, and polls until the time-out, dropping the
 * replies analisarResposta rejects. The first valid reply's T2 and T3, with the local T1 and T4,
 * give the offset.
 */
#include "desktop/core/services/ClienteSntp.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <netdb.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orv::desktop {

namespace {

using namespace std::chrono;

// Seconds from 1900-01-01 (NTP era 0) to 1970-01-01.
constexpr std::int64_t kSegundos1900a1970 = 2208988800LL;
// 2^32 seconds, the length of one NTP era, added when a stamp's seconds fall in the era after
// 2036.
constexpr std::int64_t kSegundosPorEra = 1LL << 32;
constexpr std::size_t kTamanhoPacote = 48;

// Big-endian read of eight bytes, the byte order of NTP timestamps; gravarU64 is its inverse.
std::uint64_t lerU64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

void gravarU64(unsigned char* p, std::uint64_t v) {
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<unsigned char>(v & 0xff);
        v >>= 8;
    }
}

// Closes the socket on every return path of consultar; fd -1 means there is nothing to close.
struct Descritor {
    int fd = -1;
    ~Descritor() {
        if (fd >= 0) ::close(fd);
    }
};

struct ListaEnderecos {
    addrinfo* lista = nullptr;
    ~ListaEnderecos() {
        if (lista) ::freeaddrinfo(lista);
    }
};

}  // namespace

CarimboNtp carimboDe(system_clock::time_point t) {
    const auto desde1970 = duration_cast<nanoseconds>(t.time_since_epoch()).count();
    // Example: 1.5 s after 1970 gives desde1970 1,500,000,000, seconds 2208988801 and remainder
    // 500,000,000.
    std::int64_t segundos = desde1970 / 1'000'000'000 + kSegundos1900a1970;
    std::int64_t resto = desde1970 % 1'000'000'000;
    // Division truncates toward zero, so -0.25 s gives 0 and -250,000,000, corrected here to
    // 2208988799 s and 750,000,000 ns.
    if (resto < 0) {
        resto += 1'000'000'000;
        --segundos;
    }
    // The fraction is remainder × 2^32 / 10^9 in 128 bits so the product cannot overflow;
    // 500,000,000 ns gives 0x80000000.
    const auto fracao = static_cast<std::uint64_t>((static_cast<unsigned __int128>(resto) << 32) / 1'000'000'000);
    // Modulo 2^32: era 1 (from 2036) wraps to small seconds, as on the wire.
    return (static_cast<std::uint64_t>(segundos) << 32) | fracao;
}

system_clock::time_point instanteDe(CarimboNtp c) {
    std::int64_t segundos = static_cast<std::int64_t>(c >> 32);
    // RFC 4330, section 3: with the most significant bit clear the time is in
    // the era that began on 2036-02-07 06:28:16 UTC.
    if ((segundos & 0x80000000LL) == 0) segundos += kSegundosPorEra;
    const std::uint64_t fracao = c & 0xffffffffULL;
    const auto nanos = static_cast<std::int64_t>((static_cast<unsigned __int128>(fracao) * 1'000'000'000) >> 32);
    return system_clock::time_point(duration_cast<system_clock::duration>(
        seconds(segundos - kSegundos1900a1970) + nanoseconds(nanos)));
}

void montarPedido(unsigned char (&pacote)[48], CarimboNtp transmissao) {
    std::memset(pacote, 0, sizeof pacote);
    pacote[0] = (0 << 6) | (4 << 3) | 3;  // no leap warning, version 4, client mode
    // Bytes 40 to 47 are the transmit timestamp, which the server copies back into its originate
    // field.
    gravarU64(pacote + 40, transmissao);
}

RespostaAnalisada analisarResposta(const unsigned char* dados, std::size_t tamanho, CarimboNtp enviado) {
    RespostaAnalisada r;
    if (tamanho < kTamanhoPacote) {
        r.veredicto = VeredictoSntp::Curta;
        return r;
    }
    // Byte 0 holds the leap indicator in its top two bits and the mode in its low three; byte 1 is
    // the stratum.
    const unsigned indicador = dados[0] >> 6;
    const unsigned modo = dados[0] & 0x7;
    const unsigned estrato = dados[1];
    // Only the first failing check names the verdict, in the order mode, stratum, leap indicator,
    // transmit, originate.
    if (modo != 4 && modo != 5) r.veredicto = VeredictoSntp::ModoErrado;
    else if (estrato == 0 || estrato > 15) r.veredicto = VeredictoSntp::EstratoInvalido;
    else if (indicador == 3) r.veredicto = VeredictoSntp::NaoSincronizado;
    else if (lerU64(dados + 40) == 0) r.veredicto = VeredictoSntp::TransmissaoZero;
    else if (lerU64(dados + 24) != enviado) r.veredicto = VeredictoSntp::OrigemDiferente;
    else {
        r.veredicto = VeredictoSntp::Valida;
        // Bytes 32 and 40 hold the server's receive and transmit stamps, T2 and T3.
        r.recepcao = lerU64(dados + 32);
        r.transmissao = lerU64(dados + 40);
    }
    return r;
}

RespostaHora ClienteSntpUdp::consultar(const std::string& host, std::uint16_t porta, milliseconds tempoLimite) {
    RespostaHora resposta;
    // ErroSocket until the request is sent, so an empty host, a failed lookup, no connectable
    // address or a short send all report it.
    resposta.tipo = RespostaHora::Tipo::ErroSocket;
    if (host.empty()) return resposta;

    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_DGRAM;
    ListaEnderecos enderecos;
    const std::string servico = std::to_string(porta);
    if (::getaddrinfo(host.c_str(), servico.c_str(), &dica, &enderecos.lista) != 0 || !enderecos.lista)
        return resposta;

    Descritor sock;
    // Addresses are tried in getaddrinfo order; the first that takes both a socket and a connect
    // is kept.
    for (addrinfo* a = enderecos.lista; a; a = a->ai_next) {
        Descritor tentativa;
        tentativa.fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (tentativa.fd < 0) continue;
        // Connected: the kernel then delivers only the peer's datagrams and
        // reports an ICMP refusal as ECONNREFUSED.
        if (::connect(tentativa.fd, a->ai_addr, a->ai_addrlen) != 0) continue;
        // Swapping leaves -1 in tentativa so its destructor does not close the chosen socket.
        std::swap(sock.fd, tentativa.fd);
        break;
    }
    if (sock.fd < 0) return resposta;

    // Random low bits in the fraction: the originate check then proves that
    // the answer is to this request.
    CarimboNtp enviado = carimboDe(system_clock::now());
    std::uint32_t aleatorio = 0;
    // Only the low 16 bits of the fraction change, about 15 µs at most; if getrandom fails the
    // stamp stays plain clock time.
    if (::getrandom(&aleatorio, sizeof aleatorio, 0) == sizeof aleatorio) enviado ^= (aleatorio & 0xffffu);
    unsigned char pedido[48];
    montarPedido(pedido, enviado);
    const auto t1 = system_clock::now();
    if (::send(sock.fd, pedido, sizeof pedido, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof pedido)) return resposta;

    // From here on, a time-out without a valid reply is SemHora.
    resposta.tipo = RespostaHora::Tipo::SemHora;
    const auto prazo = steady_clock::now() + tempoLimite;
    for (;;) {
        // The remaining time is recomputed from the steady deadline on each pass, so interrupted
        // polls and discarded replies do not extend the wait.
        const auto restante = duration_cast<milliseconds>(prazo - steady_clock::now());
        if (restante.count() <= 0) return resposta;
        pollfd p{sock.fd, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(restante.count()));
        if (n < 0) {
            if (errno == EINTR) continue;
            resposta.tipo = RespostaHora::Tipo::ErroSocket;
            return resposta;
        }
        if (n == 0) return resposta;
        // 512 bytes admits replies longer than 48, which analisarResposta accepts since it reads
        // only the first 48.
        unsigned char buffer[512];
        const ssize_t lidos = ::recv(sock.fd, buffer, sizeof buffer, 0);
        const auto t4 = system_clock::now();
        if (lidos < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            resposta.tipo = RespostaHora::Tipo::ErroSocket;
            return resposta;
        }
        const RespostaAnalisada a = analisarResposta(buffer, static_cast<std::size_t>(lidos), enviado);
        resposta.ultimoVeredicto = a.veredicto;
        // Rejected replies leave the wait running; ultimoVeredicto keeps the reason of the latest
        // one.
        if (a.veredicto != VeredictoSntp::Valida) continue;
        // offset = ((T2 - T1) + (T3 - T4)) / 2, RFC 4330 section 5.
        const auto t2 = instanteDe(a.recepcao);
        const auto t3 = instanteDe(a.transmissao);
        // Example: T1 0 s, T2 10.1 s, T3 10.2 s, T4 0.3 s give (10.1 + 9.9) / 2 = 10 s, and hora
        // 10.3 s.
        const auto desloc = (duration_cast<nanoseconds>(t2 - t1) + duration_cast<nanoseconds>(t3 - t4)) / 2;
        resposta.tipo = RespostaHora::Tipo::Hora;
        resposta.deslocamento = desloc;
        resposta.hora = t4 + duration_cast<system_clock::duration>(desloc);
        resposta.ultimoVeredicto = VeredictoSntp::Valida;
        return resposta;
    }
}

}  // namespace orv::desktop
