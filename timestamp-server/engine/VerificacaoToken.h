#pragma once
// VerificacaoToken: checks of a time-stamp token outside a response.
//
// conferirAutoridade is the trust test every verifying operation of the
// engine applies to a token (or to the authority's detached signature) that
// has already passed its own checks: the signer certificate must carry the
// time-stamping purpose (id-kp-timeStamping) and chain to a "ROOT" store at
// the token's generation time, the token's own certificates serving only as
// intermediates. A token signed by any other key proves no time. The rule
// itself is platform/crypt's (TimeStampAuthority.h), the same one the
// signing server applies; this class reads the token for it and maps its
// answer onto the engine's codes.
//
// verificar checks a bare token given as hexadecimal text against the
// digest it should stamp (for a signature time stamp, the digest of the
// signer's signature value), also hexadecimal.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "certificate-library/Certificate.h"
#include "timestamp-server/engine/RespostaRecibo.h"

namespace orv::tspk {

class VerificacaoToken {
public:
    // 50001 when `certificado` is a trusted time-stamping authority at
    // `dataGeracao` (a GeneralizedTime text; absent: now), with the
    // certificates carried in `mensagemCms` (a CMS SignedData; may be empty)
    // as candidate intermediates; -50454 otherwise (also without a
    // certificate). Never throws.
    static int conferirAutoridade(const orv::certlib::Certificate* certificado, std::span<const std::uint8_t> mensagemCms,
                                  const std::optional<std::string>& dataGeracao);

    // 50001 when the token's signature verifies with its own signer
    // certificate, its signer is a trusted authority and its imprint equals
    // the digest; -50025 a text is empty; -50115 a text is not hexadecimal;
    // -50703 the token does not decode, carries no signer certificate or its
    // signature fails; -50454 an untrusted authority; -50704 the imprint
    // differs or cannot be read; -50707 an exception. Never throws.
    int verificar(const std::string& tokenHex, const std::string& hashHex);

    // The TSTInfo of the last token whose signature verified.
    const std::optional<InfoRecibo>& conteudo() const { return conteudo_; }

private:
    int verificarInterno(const std::string& tokenHex, const std::string& hashHex);

    std::optional<InfoRecibo> conteudo_;
};

}  // namespace orv::tspk
