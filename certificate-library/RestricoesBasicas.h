#pragma once
// The basic constraints extension (2.5.29.19) of a certificate: its encoded
// form and the decoded cA flag and path length.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orv::certlib {

class RestricoesBasicas {
public:
    // Keeps the value; decoding is a separate step (decodificar).
    RestricoesBasicas(std::string oid, bool critica, std::span<const std::uint8_t> valor);

    // Decodes the kept value: 1, or -613 when it does not decode, in which
    // case cA, path-length-present and path length keep false, false, -1.
    int decodificar();

    const std::string& getOID() const { return oid_; }
    std::uint8_t getCritica() const { return critica_; }
    std::uint32_t getTamanho() const { return static_cast<std::uint32_t>(valor_.size()); }
    const std::vector<std::uint8_t>& getValor() const { return valor_; }
    bool isAC() const { return ca_; }
    bool isRestricaoCaminho() const { return temRestricaoCaminho_; }
    // -1 until decoded, and when no path length is given.
    std::int32_t getTamanhoRestricaoCaminho() const { return tamanhoRestricaoCaminho_; }

private:
    std::string oid_;
    std::uint8_t critica_ = 0;
    std::vector<std::uint8_t> valor_;
    bool ca_ = false;
    bool temRestricaoCaminho_ = false;
    std::int32_t tamanhoRestricaoCaminho_ = -1;
};

}  // namespace orv::certlib
