/*
 * Builds an extension from its type, critical flag and value, taking a copy of the value that the
 * object then owns.
 */
#include "certificate-library/OrvX509Extensao.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace orv::certlib {

OrvX509Extensao::OrvX509Extensao(std::string oid, bool critica, std::span<const std::uint8_t> valor)
    : critica_(critica ? 1 : 0), oid_(std::move(oid)) {
    // The check runs before the copy, so the int32 cast in getTamanhoValor can never wrap.
    if (valor.size() > static_cast<std::size_t>(INT32_MAX))
        throw std::length_error("extension value longer than a 32-bit length");
    valor_.assign(valor.begin(), valor.end());
}

OrvX509Extensao::~OrvX509Extensao() = default;

}  // namespace orv::certlib
