#pragma once
// The authority key identifier extension (2.5.29.35) of a certificate or a
// CRL, with its key identifier as upper-case hexadecimal text.

#include <cstdint>
#include <span>
#include <string>

#include "certificate-library/OrvX509Extensao.h"

namespace orv::certlib {

class OrvX509AuthorityKeyIdentifier : public OrvX509Extensao {
public:
    // Decodes the value. A value that does not decode, or that carries no key
    // identifier, leaves the identifier text empty; it never throws for bad
    // bytes.
    OrvX509AuthorityKeyIdentifier(bool critica, std::span<const std::uint8_t> valor);
    ~OrvX509AuthorityKeyIdentifier() override;

    // Upper-case hexadecimal of the keyIdentifier, empty when none.
    const std::string& getIdentificadorChave() const { return identificadorChave_; }

private:
    std::string identificadorChave_;
};

}  // namespace orv::certlib
