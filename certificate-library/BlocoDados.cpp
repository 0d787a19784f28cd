/*
 * Maintains one shape for BlocoDados: buffer_ is either empty with tamanho_ 0, or holds tamanho_
 * bytes followed by one zero byte. Lengths are checked before any state changes, and moves leave
 * the source empty.
 */
#include "certificate-library/BlocoDados.h"

#include <stdexcept>
#include <utility>

namespace orv::certlib {

namespace {
void recusarSeGrande(std::size_t n) {
    if (n > static_cast<std::size_t>(BlocoDados::TAMANHO_MAXIMO))
        throw std::length_error("byte block longer than a signed 32-bit length");
}
}  // namespace

BlocoDados::BlocoDados(std::span<const std::uint8_t> bytes) {
    recusarSeGrande(bytes.size());
    // Empty input keeps buffer_ empty, so dados() falls back to the static zero byte.
    if (bytes.empty()) return;
    // The extra reserved byte lets the terminator go in without reallocating.
    buffer_.reserve(bytes.size() + 1);
    buffer_.assign(bytes.begin(), bytes.end());
    buffer_.push_back(0);
    tamanho_ = static_cast<std::int32_t>(bytes.size());
}

BlocoDados::BlocoDados(std::string_view texto)
    : BlocoDados(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(texto.data()),
                                               texto.size())) {}

BlocoDados::BlocoDados(std::vector<std::uint8_t>&& bytes) { adotar(std::move(bytes)); }

BlocoDados::BlocoDados(BlocoDados&& outro) noexcept
    : buffer_(std::move(outro.buffer_)), tamanho_(std::exchange(outro.tamanho_, 0)) {
    // A moved-from vector is only valid, not guaranteed empty, so it is cleared to match tamanho_
    // 0.
    outro.buffer_.clear();
}

BlocoDados& BlocoDados::operator=(BlocoDados&& outro) noexcept {
    if (this != &outro) {
        buffer_ = std::move(outro.buffer_);
        tamanho_ = std::exchange(outro.tamanho_, 0);
        outro.buffer_.clear();
    }
    return *this;
}

BlocoDados BlocoDados::zerado(std::int32_t tamanho) {
    if (tamanho < 0) throw std::length_error("negative byte block length");
    BlocoDados b;
    if (tamanho > 0) {
        // Casting before adding 1 keeps INT32_MAX from overflowing.
        b.buffer_.assign(static_cast<std::size_t>(tamanho) + 1, 0);
        b.tamanho_ = tamanho;
    }
    return b;
}

void BlocoDados::adotar(std::vector<std::uint8_t>&& bytes) {
    // Checking before liberar leaves this block untouched when the vector is refused.
    recusarSeGrande(bytes.size());
    liberar();
    if (bytes.empty()) return;
    tamanho_ = static_cast<std::int32_t>(bytes.size());
    buffer_ = std::move(bytes);
    buffer_.push_back(0);
}

void BlocoDados::liberar() {
    // Swapping with a temporary frees the capacity, which clear() would keep.
    std::vector<std::uint8_t>().swap(buffer_);
    tamanho_ = 0;
}

void BlocoDados::copiar(const BlocoDados& outro) {
    // Without this guard, liberar would empty the source before it is copied.
    if (this == &outro) return;
    liberar();
    buffer_ = outro.buffer_;
    tamanho_ = outro.tamanho_;
}

}  // namespace orv::certlib
