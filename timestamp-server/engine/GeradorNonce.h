#pragma once
// The nonce of every request. It comes from OpenSSL's cryptographic random
// generator (RAND_bytes), uniform over 16777216 .. 1073676289, so that it is
// always written as four big-endian bytes of a positive INTEGER and no two
// requests made in the same second share it (a nonce derived from the clock
// would let a recorded response be replayed).
//
// Tests give a source of their own to get fixed, golden request bytes.

#include <cstdint>
#include <functional>
#include <optional>

namespace orv::tspk {

class GeradorNonce {
public:
    static constexpr std::int32_t MINIMO = 16777216;     // 0x01000000
    static constexpr std::int32_t MAXIMO = 1073676289;   // 32767 x 32767

    using Fonte = std::function<std::int32_t()>;

    // The cryptographic source.
    GeradorNonce() = default;
    // A fixed source (tests): its values are used as given.
    explicit GeradorNonce(Fonte fonte) : fonte_(std::move(fonte)) {}

    // nullopt only when the random generator fails.
    std::optional<std::int32_t> gerar() const;

private:
    Fonte fonte_;
};

}  // namespace orv::tspk
