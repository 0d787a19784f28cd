#pragma once
// BlocoDados: the owned byte block that the signing and co-signing engines and
// the CRL and signature file readers pass around. Its length is a signed
// 32-bit count, and one zero byte is always kept after the data so that the
// content can also be read as zero-terminated text.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orv::certlib {

class BlocoDados {
public:
    // The largest length a block can hold.
    static constexpr std::int32_t TAMANHO_MAXIMO = INT32_MAX;

    BlocoDados() = default;
    BlocoDados(const BlocoDados&) = default;
    BlocoDados& operator=(const BlocoDados&) = default;
    // The moved-from block is left empty.
    BlocoDados(BlocoDados&& outro) noexcept;
    BlocoDados& operator=(BlocoDados&& outro) noexcept;
    // Copies the bytes. Throws std::length_error when there are more than
    // TAMANHO_MAXIMO of them: the length is refused, never wrapped.
    explicit BlocoDados(std::span<const std::uint8_t> bytes);
    explicit BlocoDados(std::string_view texto);
    // Takes the vector's bytes over (same refusal).
    explicit BlocoDados(std::vector<std::uint8_t>&& bytes);
    // A block of `tamanho` zero bytes, for readers that fill it in place.
    // Throws std::length_error for a negative size.
    static BlocoDados zerado(std::int32_t tamanho);

    std::int32_t tamanho() const { return tamanho_; }
    bool vazio() const { return tamanho_ == 0; }
    // Never null: an empty block still points at a zero byte.
    const std::uint8_t* dados() const { return buffer_.empty() ? &kZero : buffer_.data(); }
    // The bytes for filling in place (after zerado); null for an empty block.
    std::uint8_t* paraEscrita() { return buffer_.empty() ? nullptr : buffer_.data(); }
    std::span<const std::uint8_t> bytes() const { return {dados(), static_cast<std::size_t>(tamanho_)}; }
    // The content read as zero-terminated text: up to the first zero byte.
    const char* comoTexto() const { return reinterpret_cast<const char*>(dados()); }

    // Frees the buffer; length 0.
    void liberar();
    // Frees its own buffer, then takes a copy of the other block's bytes.
    void copiar(const BlocoDados& outro);

    friend bool operator==(const BlocoDados& a, const BlocoDados& b) {
        return a.tamanho_ == b.tamanho_ && a.buffer_ == b.buffer_;
    }

private:
    void adotar(std::vector<std::uint8_t>&& bytes);
    static constexpr std::uint8_t kZero = 0;
    std::vector<std::uint8_t> buffer_;  // empty, or tamanho_ bytes and a zero byte
    std::int32_t tamanho_ = 0;
};

}  // namespace orv::certlib
