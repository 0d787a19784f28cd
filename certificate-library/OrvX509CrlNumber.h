#pragma once
// The CRL number extension (2.5.29.20). The number is read as a signed
// 32-bit integer (DER two's complement of one to four content bytes, so one
// and two bytes are sign-extended). A number that does not fit, or a value
// that does not decode, is absent: getNumero() gives nullopt.

#include <cstdint>
#include <optional>
#include <span>

#include "certificate-library/OrvX509Extensao.h"

namespace orv::certlib {

class OrvX509CrlNumber : public OrvX509Extensao {
public:
    OrvX509CrlNumber(bool critica, std::span<const std::uint8_t> valor);
    ~OrvX509CrlNumber() override = default;

    std::optional<std::int32_t> getNumero() const { return numero_; }

private:
    std::optional<std::int32_t> numero_;
};

}  // namespace orv::certlib
