#pragma once
// The verdict on one verified signature, worked out in one place for every
// window that shows it (the signatures panel, the details window, the
// report): integrity from the server's signature status, the signer and its
// certification path by the ICP-Brasil checker, whether the path is
// ICP-Brasil, and the state of the time stamp. The windows only turn these
// values into pictures and texts, so two windows can never disagree on one
// signature.
//
// Beside it, the second look at a time-stamped signature: its signer and
// path judged again at the stamp's time, against the CRLs the signature
// carries. The verification driver runs it once per verification; every
// verdict read afterwards sees the certificates as it left them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/core/icpbrasil/TVerificaICPBrasil.h"
#include "desktop/core/wrappers/TOrvCRL.h"
#include "desktop/core/wrappers/TOrvCertificado.h"

namespace orv::desktop {

// Hands out CRL k of the signature (0 <= k < count), a new wrapper each
// time; null when the server has none at that index.
using FonteLCR = std::function<std::unique_ptr<TOrvCRL>(int k)>;

// Gives the signer and every element of its path the stamp's UTC time as
// their verification date and offers each CRL to both; where a CRL is taken,
// the server's checks run again at that date. Raises what the wrappers raise.
void julgarNaDataDoCarimbo(TOrvCertificado& signatario, const std::string& dataUTC, int quantidadeLCRs,
                           const FonteLCR& lcr);

// The checker's two options; the same for every window that judges a
// signature, so a signature never gets two verdicts.
struct OpcoesICPBrasil {
    std::int32_t CPFeCNPJ = 0;
    std::int32_t CaracteresEspeciaisAssunto = 0;

    // From any record with these two fields (the settings' TConfigVerificacaoCertificado).
    template <class Config>
    static OpcoesICPBrasil de(const Config& c) {
        return {c.CPFeCNPJ, c.CaracteresEspeciaisAssunto};
    }
};

enum class EstadoCarimbo { Ausente, Valido, Invalido };

class VeredictoAssinatura {
public:
    // `statusCarimbo`: none when the signature carries no time stamp.
    // Never raises: what cannot be judged is an error, never "conforming".
    VeredictoAssinatura(TOrvCertificado* signatario, std::int32_t statusAssinatura,
                        std::optional<std::int32_t> statusCarimbo, const OpcoesICPBrasil& opcoes);
    VeredictoAssinatura(VeredictoAssinatura&&) noexcept = default;
    VeredictoAssinatura& operator=(VeredictoAssinatura&&) noexcept = default;

    // The signed content matches the signature (status 1).
    bool integra() const { return integra_; }
    // The signer's own level, and the overall level of signer and path.
    TNivelConformidade nivelCertificado() const { return nivelCertificado_; }
    TNivelConformidade nivelCaminho() const { return nivelCaminho_; }
    // The signer's path ends at an ICP-Brasil root.
    bool raizICPBrasil() const { return raizICPBrasil_; }
    // An ICP-Brasil signature: an ICP-Brasil root and a conforming path.
    bool icpBrasil() const { return raizICPBrasil_ && nivelCaminho_ == ncConforme; }
    EstadoCarimbo carimbo() const { return carimbo_; }
    // Why a level is not conforming, in the checker's words: the signer's
    // findings for nivelCertificado(); for nivelCaminho() the findings of the
    // certificate that gave the overall level (the signer's when it has any,
    // else the first path element's that has). Empty when conforming.
    std::vector<std::string> motivosCertificado() const;
    std::vector<std::string> motivosCaminho() const;
    // The checker's statuses per certificate (messages, path levels); they
    // name certificates of the verified result and live no longer than it.
    const TVerificaICPBrasil& checador() const { return *checador_; }

private:
    bool integra_ = false;
    TNivelConformidade nivelCertificado_ = ncErro;
    TNivelConformidade nivelCaminho_ = ncErro;
    bool raizICPBrasil_ = false;
    EstadoCarimbo carimbo_ = EstadoCarimbo::Ausente;
    std::unique_ptr<TVerificaICPBrasil> checador_;
};

}  // namespace orv::desktop
