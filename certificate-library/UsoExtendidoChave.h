#pragma once
// One extended key usage OID taken from the certificate's extension only
// (never from a usage-restricting property).

#include <string>
#include <utility>

namespace orv::certlib {

class UsoExtendidoChave {
public:
    explicit UsoExtendidoChave(std::string texto) : texto_(std::move(texto)) {}
    virtual ~UsoExtendidoChave() = default;

    // The usage OID.
    const std::string& getTexto() const { return texto_; }

private:
    std::string texto_;
};

}  // namespace orv::certlib
