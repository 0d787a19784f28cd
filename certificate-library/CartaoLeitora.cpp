#include "certificate-library/CartaoLeitora.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <winscard.h>  // pcsc-lite

namespace orv::certlib {

namespace {

// Long enough for a card to power up and answer; short enough that a caller
// on the user's thread never seems to hang.
constexpr std::chrono::milliseconds TEMPO_LIMITE_PADRAO{5000};

int consultarLeitoras() {
    SCARDCONTEXT contexto = 0;
    if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &contexto) != SCARD_S_SUCCESS) return 0;
    int resultado = 0;
    DWORD tamanho = 0;
    if (SCardListReaders(contexto, nullptr, nullptr, &tamanho) == SCARD_S_SUCCESS && tamanho > 0) {
        // Two zero bytes more than asked for: the list always ends, whatever
        // the service wrote.
        std::vector<char> lista(static_cast<std::size_t>(tamanho) + 2, '\0');
        if (SCardListReaders(contexto, nullptr, lista.data(), &tamanho) == SCARD_S_SUCCESS) {
            // A sequence of zero-terminated names ended by an empty one.
            for (const char* nome = lista.data(); *nome && nome < lista.data() + lista.size();
                 nome += std::char_traits<char>::length(nome) + 1) {
                SCARDHANDLE cartao = 0;
                DWORD protocolo = 0;
                if (SCardConnect(contexto, nome, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                                 &cartao, &protocolo) == SCARD_S_SUCCESS) {
                    SCardDisconnect(cartao, SCARD_LEAVE_CARD);
                    resultado = 1;
                    break;
                }
            }
        }
    }
    SCardReleaseContext(contexto);
    return resultado;
}

struct Consulta {
    std::mutex mutex;
    std::condition_variable pronta;
    bool feita = false;
    int resultado = 0;
};

}  // namespace

int existeCartaoLeitora() { return existeCartaoLeitora(TEMPO_LIMITE_PADRAO); }

int existeCartaoLeitora(std::chrono::milliseconds tempoLimite) {
    // PC/SC calls have no time-out of their own: a service that accepts the
    // connection but never answers would block the caller for good. The
    // calls run on a worker that owns its share of the state, so it may
    // outlive this call.
    auto consulta = std::make_shared<Consulta>();
    try {
        std::thread([consulta] {
            const int r = consultarLeitoras();
            std::lock_guard trava(consulta->mutex);
            consulta->resultado = r;
            consulta->feita = true;
            consulta->pronta.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return 0;
    }
    std::unique_lock trava(consulta->mutex);
    if (!consulta->pronta.wait_for(trava, tempoLimite, [&] { return consulta->feita; })) return 0;
    return consulta->resultado;
}

}  // namespace orv::certlib
