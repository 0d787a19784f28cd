#pragma once
// One extension of a certificate or CRL as the library keeps it: type, critical
// flag and an owned copy of the extnValue content. The authority key identifier
// of certificates and CRLs, and the CRL number, derive from it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orv::certlib {

class OrvX509Extensao {
public:
    // Throws std::length_error when the value would not fit the signed 32-bit
    // length the system keeps: refused, never wrapped.
    OrvX509Extensao(std::string oid, bool critica, std::span<const std::uint8_t> valor);
    virtual ~OrvX509Extensao();

    OrvX509Extensao(const OrvX509Extensao&) = default;
    OrvX509Extensao& operator=(const OrvX509Extensao&) = default;

    const std::string& getOID() const { return oid_; }
    // 1 when critical, else 0 (a byte, as kept).
    std::uint8_t getCritica() const { return critica_; }
    std::int32_t getTamanhoValor() const { return static_cast<std::int32_t>(valor_.size()); }
    const std::vector<std::uint8_t>& getValor() const { return valor_; }

private:
    std::uint8_t critica_ = 0;
    std::string oid_;
    std::vector<std::uint8_t> valor_;
};

}  // namespace orv::certlib
