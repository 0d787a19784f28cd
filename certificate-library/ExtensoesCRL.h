#pragma once
// ExtensoesCRL: the two CRL extensions the CRL object keeps, the authority
// key identifier (2.5.29.35) and the CRL number (2.5.29.20), and the list of
// both in the order met. Every other extension is dropped. When an extension
// occurs twice, the later one is kept.

#include <memory>
#include <string_view>
#include <vector>

#include "certificate-library/OrvX509AuthorityKeyIdentifier.h"
#include "certificate-library/OrvX509CrlNumber.h"
#include "platform/crypt/ExtensionValues.h"

namespace orv::certlib {

class ExtensoesCRL {
public:
    ExtensoesCRL() = default;
    ExtensoesCRL(const ExtensoesCRL&) = delete;
    ExtensoesCRL& operator=(const ExtensoesCRL&) = delete;
    ExtensoesCRL(ExtensoesCRL&&) noexcept = default;
    ExtensoesCRL& operator=(ExtensoesCRL&&) noexcept = default;

    // Offers one extension; only the two kinds above are kept.
    void oferecer(const orv::crypt::Extension& extensao);

    const OrvX509AuthorityKeyIdentifier* getAuthorityKeyIdentifier() const { return aki_.get(); }
    const OrvX509CrlNumber* getCrlNumber() const { return numero_.get(); }
    // The kept extensions in the order met (not owning).
    const std::vector<const OrvX509Extensao*>& getLista() const { return lista_; }
    // The kept extension with that OID, or null.
    const OrvX509Extensao* buscar(std::string_view oid) const;

private:
    std::unique_ptr<OrvX509AuthorityKeyIdentifier> aki_;
    std::unique_ptr<OrvX509CrlNumber> numero_;
    std::vector<const OrvX509Extensao*> lista_;
};

}  // namespace orv::certlib
