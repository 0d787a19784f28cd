#pragma once
// One key usage bit that is set, named by the decimal value of its bit in
// the KeyUsage BIT STRING's first byte ("128" digitalSignature ... "1"
// encipherOnly), and "256" for decipherOnly (second byte 0x80).

#include <string>
#include <utility>

namespace orv::certlib {

class UsoChave {
public:
    explicit UsoChave(std::string texto) : texto_(std::move(texto)) {}
    virtual ~UsoChave() = default;

    // The bit's name, "128".
    const std::string& getTexto() const { return texto_; }

private:
    std::string texto_;
};

}  // namespace orv::certlib
