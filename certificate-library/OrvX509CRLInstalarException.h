#pragma once
// Raised when a CRL cannot be installed into the "CA" store. The code tells
// the three cases apart; the COM layer maps E_INVALIDARG to -712,
// CRYPT_E_EXISTS to -711 and anything else to -713 (codigoStatus()).

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orv::certlib {

class OrvX509CRLInstalarException : public std::runtime_error {
public:
    static constexpr std::int32_t CODIGO_E_INVALIDARG = static_cast<std::int32_t>(0x80070057u);
    static constexpr std::int32_t CODIGO_CRYPT_E_EXISTS = static_cast<std::int32_t>(0x80092005u);

    static constexpr const char* MENSAGEM_CODIFICACAO = "Codificação da LCR com problemas";
    static constexpr const char* MENSAGEM_EXISTE = "CRL já existe no repositório";
    static constexpr const char* MENSAGEM_ERRO = "Erro ao instalar LCR";

    OrvX509CRLInstalarException(const std::string& mensagem, std::int32_t codigo)
        : std::runtime_error(mensagem), codigo_(codigo) {}
    std::int32_t getCodigo() const noexcept { return codigo_; }

    // The status code of the installation refusal: -712 (encoding refused),
    // -711 (the store holds that issuer's CRL, as new or newer), -713 (any
    // other store error, an unverifiable signature included).
    static int codigoStatus(std::int32_t codigo) noexcept {
        if (codigo == CODIGO_E_INVALIDARG) return -712;
        if (codigo == CODIGO_CRYPT_E_EXISTS) return -711;
        return -713;
    }
    int codigoStatus() const noexcept { return codigoStatus(codigo_); }

private:
    std::int32_t codigo_;
};

}  // namespace orv::certlib
