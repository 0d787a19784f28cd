/*
 * Implements the loopback SNTP server. The constructor binds a UDP socket, reads back the port the
 * kernel picked when 0 was given, opens a stop pipe and starts a thread running executar. That
 * thread waits on the socket and the pipe together. The destructor writes one byte to the pipe to
 * end the loop, then joins the thread before closing the descriptors. The reply kind and time are
 * shared with responder under the mutex, and the request count is atomic so the test can read it
 * at any time.
 */
#include "ServidorSntpTeste.h"

#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "desktop/core/services/ClienteSntp.h"

namespace orv::desktop::testing {

namespace {

// Writes big-endian, so the most significant byte lands first: 0x0102030405060708 becomes bytes 01
// 02 03 04 05 06 07 08.
void gravarU64(unsigned char* p, std::uint64_t v) {
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<unsigned char>(v & 0xff);
        v >>= 8;
    }
}

}  // namespace

ServidorSntpTeste::ServidorSntpTeste(const std::string& endereco, std::uint16_t porta) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(porta);
    if (::inet_pton(AF_INET, endereco.c_str(), &a.sin_addr) != 1) throw std::runtime_error("address");
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd_);
        throw std::runtime_error("bind " + endereco);
    }
    // With port 0 the kernel chooses one, and getsockname reports it for porta().
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    porta_ = ntohs(a.sin_port);
    if (::pipe2(parar_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    thread_ = std::thread([this] { executar(); });
}

// The byte only wakes poll; the result of the write is deliberately discarded.
ServidorSntpTeste::~ServidorSntpTeste() {
    const char c = 'x';
    (void)!::write(parar_[1], &c, 1);
    thread_.join();
    ::close(parar_[0]);
    ::close(parar_[1]);
    ::close(fd_);
}

void ServidorSntpTeste::responder(TipoResposta tipo, std::chrono::system_clock::time_point hora) {
    std::lock_guard<std::mutex> l(mutex_);
    tipo_ = tipo;
    hora_ = hora;
}

void ServidorSntpTeste::executar() {
    for (;;) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {parar_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) continue;
        // The stop pipe is checked first, so requests still queued at shutdown get no reply.
        if (p[1].revents) return;
        unsigned char pedido[512];
        sockaddr_storage origem{};
        socklen_t tamOrigem = sizeof origem;
        const ssize_t n = ::recvfrom(fd_, pedido, sizeof pedido, 0, reinterpret_cast<sockaddr*>(&origem), &tamOrigem);
        // Packets shorter than an SNTP header are dropped and not counted.
        if (n < 48) continue;
        // The count is taken before the Silencio check, so a silent server still reports the
        // requests it received.
        ++pedidos_;
        TipoResposta tipo;
        std::chrono::system_clock::time_point hora;
        {
            std::lock_guard<std::mutex> l(mutex_);
            tipo = tipo_;
            hora = hora_;
        }
        if (tipo == TipoResposta::Silencio) continue;
        unsigned char r[48] = {};
        unsigned modo = tipo == TipoResposta::ModoErrado ? 3 : 4;
        unsigned indicador = tipo == TipoResposta::NaoSincronizado ? 3 : 0;
        // Leap indicator in the top two bits, version 4 in bits 3 to 5, mode in the low three. Boa
        // gives (0<<6)|(4<<3)|4 = 36; NaoSincronizado gives 192+32+4 = 228.
        r[0] = static_cast<unsigned char>((indicador << 6) | (4 << 3) | modo);
        r[1] = tipo == TipoResposta::EstratoZero ? 0 : 2;
        // The client's transmit field (bytes 40 to 47) is echoed as originate. OrigemDiferente
        // flips bits in its last byte so the echo no longer matches.
        std::memcpy(r + 24, pedido + 40, 8);  // originate = the client's transmit time
        if (tipo == TipoResposta::OrigemDiferente) r[31] ^= 0x5a;
        const CarimboNtp c = carimboDe(hora);
        gravarU64(r + 16, c);  // reference time
        gravarU64(r + 32, c);  // receive time
        gravarU64(r + 40, tipo == TipoResposta::TransmissaoZero ? 0 : c);
        // Curta sends a single byte less than the 48-byte header.
        const std::size_t tamanho = tipo == TipoResposta::Curta ? 47 : 48;
        ::sendto(fd_, r, tamanho, 0, reinterpret_cast<sockaddr*>(&origem), tamOrigem);
    }
}

}  // namespace orv::desktop::testing
