#pragma once
// One purpose of a certificate: an enhanced key usage OID, taken from the
// certificate's usage-restricting property when it has one, else from its
// extended key usage extension.

#include <string>
#include <utility>

namespace orv::certlib {

class Finalidade {
public:
    explicit Finalidade(std::string texto) : texto_(std::move(texto)) {}
    virtual ~Finalidade() = default;

    // The usage OID, "1.3.6.1.5.5.7.3.2".
    const std::string& getTexto() const { return texto_; }

private:
    std::string texto_;
};

}  // namespace orv::certlib
