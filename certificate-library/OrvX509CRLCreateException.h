#pragma once
// Raised when bytes, a context or a file do not make a CRL. The code is the
// error number the failing platform call left (orv::os::lastError()).

#include <cstdint>
#include <stdexcept>

namespace orv::certlib {

class OrvX509CRLCreateException : public std::runtime_error {
public:
    explicit OrvX509CRLCreateException(std::int32_t codigo)
        : std::runtime_error("Erro ao criar objeto CRL"), codigo_(codigo) {}
    std::int32_t getCodigo() const noexcept { return codigo_; }

private:
    std::int32_t codigo_;
};

}  // namespace orv::certlib
