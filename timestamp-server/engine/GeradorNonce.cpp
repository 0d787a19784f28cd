#include "timestamp-server/engine/GeradorNonce.h"

#include <openssl/rand.h>

namespace orv::tspk {

std::optional<std::int32_t> GeradorNonce::gerar() const {
    if (fonte_) return fonte_();
    constexpr std::uint32_t faixa = static_cast<std::uint32_t>(MAXIMO - MINIMO) + 1;
    // Rejection sampling: only the largest multiple of the range is used, so
    // every value in it is equally likely.
    constexpr std::uint32_t limite = UINT32_MAX - (UINT32_MAX % faixa) - 1;
    for (int tentativa = 0; tentativa < 64; ++tentativa) {
        unsigned char b[4];
        if (RAND_bytes(b, sizeof b) != 1) return std::nullopt;
        const std::uint32_t r = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
        if (r > limite) continue;
        return static_cast<std::int32_t>(MINIMO + r % faixa);
    }
    return std::nullopt;
}

}  // namespace orv::tspk
