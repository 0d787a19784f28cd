#pragma once
// One CRL distribution point of a certificate: the URL that is the point's
// first full name.

#include <string>
#include <utility>

namespace orv::certlib {

class EndCRL {
public:
    explicit EndCRL(std::string texto) : texto_(std::move(texto)) {}
    virtual ~EndCRL() = default;

    // The URL.
    const std::string& getTexto() const { return texto_; }

private:
    std::string texto_;
};

}  // namespace orv::certlib
