#include "certificate-library/CartaoLeitora.h"

#include <string>
#include <system_error>
#include <vector>

#include <pthread.h>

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

}  // namespace

SondaLeitoras::SondaLeitoras(std::function<int()> consulta) : consulta_(std::move(consulta)) {}

SondaLeitoras::~SondaLeitoras() {
    std::unique_lock trava(mutex_);
    if (!trabalhador_.joinable()) return;
    if (emCurso_) {
        // The worker is still blocked inside the PC/SC client, which offers no
        // other way out (its socket reads wait in poll, a cancellation point)
        // and which no one will ask again: the owner is going away.
        cancelado_ = true;
        ::pthread_cancel(trabalhador_.native_handle());
    }
    trava.unlock();
    trabalhador_.join();
}

int SondaLeitoras::consultar(std::chrono::milliseconds tempoLimite) {
    std::unique_lock trava(mutex_);
    if (!emCurso_) {
        // The previous worker has said its answer and is ending: joined here,
        // so there is never more than one.
        if (trabalhador_.joinable()) trabalhador_.join();
        emCurso_ = true;
        try {
            trabalhador_ = std::thread([this] {
                int r = 0;
                try {
                    r = consulta_();
                } catch (...) {
                    // Cancelled by the owner: the unwinding must go on. (Told
                    // by the flag rather than by catching abi::__forced_unwind,
                    // which has no object to bind a reference to.)
                    if (cancelado_) throw;
                    r = 0;
                }
                std::lock_guard fim(mutex_);
                resultado_ = r;
                emCurso_ = false;
                ++rodadas_;
                pronta_.notify_all();
            });
        } catch (const std::system_error&) {
            emCurso_ = false;
            return 0;
        }
    }
    // A call that finds a probe under way waits for that same probe: a PC/SC
    // service that never answers holds one worker, not one per call.
    const std::uint64_t alvo = rodadas_ + 1;
    if (!pronta_.wait_for(trava, tempoLimite, [&] { return rodadas_ >= alvo; })) return 0;
    return resultado_;
}

namespace {

SondaLeitoras& sondaDoProcesso() {
    static SondaLeitoras sonda(consultarLeitoras);
    return sonda;
}

}  // namespace

int existeCartaoLeitora() { return existeCartaoLeitora(TEMPO_LIMITE_PADRAO); }

int existeCartaoLeitora(std::chrono::milliseconds tempoLimite) {
    // PC/SC calls have no time-out of their own: a service that accepts the
    // connection but never answers would block the caller for good, so they
    // run on the process's probe worker and the caller waits at most
    // `tempoLimite`.
    return sondaDoProcesso().consultar(tempoLimite);
}

}  // namespace orv::certlib
