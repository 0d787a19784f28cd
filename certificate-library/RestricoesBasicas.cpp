/*
 * Keeps a basic constraints value and, when decodificar is called, decodes it into the cA flag and
 * an optional path length. The outcome is reported with StatusCertificado codes.
 */
#include "certificate-library/RestricoesBasicas.h"

#include <climits>
#include <stdexcept>
#include <utility>

#include "certificate-library/StatusCertificado.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"

namespace orv::certlib {

RestricoesBasicas::RestricoesBasicas(std::string oid, bool critica, std::span<const std::uint8_t> valor)
    : oid_(std::move(oid)), critica_(critica ? 1 : 0) {
    // Values longer than UINT32_MAX bytes are refused so the 32-bit cast in getTamanho cannot
    // wrap.
    if (valor.size() > UINT32_MAX) throw std::length_error("extension value too long");
    valor_.assign(valor.begin(), valor.end());
}

int RestricoesBasicas::decodificar() {
    try {
        const auto bc = orv::crypt::ExtensionDecoder::basicConstraints(valor_);
        // A path length that does not fit the signed 32-bit field is refused
        // as undecodable rather than wrapped.
        if (bc.pathLength && (*bc.pathLength < 0 || *bc.pathLength > INT32_MAX))
            return StatusCertificado::RESTRICOES_BASICAS_ILEGIVEIS;
        // The fields are set only after the range check, so a refused or undecodable value leaves
        // their earlier contents unchanged.
        ca_ = bc.ca;
        temRestricaoCaminho_ = bc.pathLength.has_value();
        if (bc.pathLength) tamanhoRestricaoCaminho_ = static_cast<std::int32_t>(*bc.pathLength);
        return StatusCertificado::OK;
    } catch (const orv::crypt::CryptError&) {
        return StatusCertificado::RESTRICOES_BASICAS_ILEGIVEIS;
    }
}

}  // namespace orv::certlib
