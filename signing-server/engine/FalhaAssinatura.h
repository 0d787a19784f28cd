#pragma once
// The failure of one step of a signing or co-signing operation, carrying the
// status code the operation reports for it. Steps throw it; the operation
// (and, as a last guard, the COM class) turns it into its status.

#include <stdexcept>
#include <string>

namespace orv::signing {

class FalhaAssinatura : public std::runtime_error {
public:
    FalhaAssinatura(int codigo, const std::string& motivo) : std::runtime_error(motivo), codigo_(codigo) {}
    int codigo() const noexcept { return codigo_; }

private:
    int codigo_;
};

}  // namespace orv::signing
