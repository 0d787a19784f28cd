#pragma once
// A loopback SNTP server for tests: a UDP socket on 127.0.0.x (ephemeral port
// unless one is given) answered by a thread; each request gets the reply the
// test chose. Stopped and joined by the destructor.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace orv::desktop::testing {

enum class TipoResposta {
    Boa,               // server mode, stratum 2, our originate time, transmit time set
    ModoErrado,        // mode 3 (client) instead of 4
    EstratoZero,       // kiss-o'-death
    TransmissaoZero,   // transmit time 0
    OrigemDiferente,   // originate time not ours
    Curta,             // 47 bytes
    NaoSincronizado,   // leap indicator 3
    Silencio,          // no reply at all
};

class ServidorSntpTeste {
public:
    explicit ServidorSntpTeste(const std::string& endereco = "127.0.0.1", std::uint16_t porta = 0);
    ~ServidorSntpTeste();
    ServidorSntpTeste(const ServidorSntpTeste&) = delete;
    ServidorSntpTeste& operator=(const ServidorSntpTeste&) = delete;

    std::uint16_t porta() const { return porta_; }
    // The reply and the time it carries (as receive and transmit time).
    void responder(TipoResposta tipo, std::chrono::system_clock::time_point hora);
    int pedidos() const { return pedidos_.load(); }

private:
    void executar();

    int fd_ = -1;
    int parar_[2] = {-1, -1};
    std::uint16_t porta_ = 0;
    std::mutex mutex_;
    TipoResposta tipo_ = TipoResposta::Boa;
    std::chrono::system_clock::time_point hora_{};
    std::atomic<int> pedidos_{0};
    std::thread thread_;
};

}  // namespace orv::desktop::testing
