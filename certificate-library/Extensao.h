#pragma once
// One extension of a certificate other than basic constraints and the
// authority key identifier, which the certificate keeps in objects of their own.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orv::certlib {

class Extensao {
public:
    // Throws std::length_error for a value beyond a 32-bit length.
    Extensao(std::string oid, bool critica, std::span<const std::uint8_t> valor)
        : oid_(std::move(oid)), critica_(critica ? 1 : 0) {
        if (valor.size() > UINT32_MAX) throw std::length_error("extension value too long");
        valor_.assign(valor.begin(), valor.end());
    }
    virtual ~Extensao() = default;

    const std::string& getOID() const { return oid_; }
    // 1 when the extension is marked critical, else 0.
    std::int32_t getCritica() const { return critica_; }
    std::uint32_t getTamanho() const { return static_cast<std::uint32_t>(valor_.size()); }
    // The extnValue content (the DER of the extension's value).
    const std::vector<std::uint8_t>& getValor() const { return valor_; }

private:
    std::string oid_;
    std::int32_t critica_ = 0;
    std::vector<std::uint8_t> valor_;
};

}  // namespace orv::certlib
