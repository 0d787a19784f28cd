#include "desktop/core/verification/TOrvAssinaturaDigital.h"

#include <exception>

namespace orv::desktop {

VeredictoAssinatura TOrvAssinaturaDigital::julgar(const OpcoesICPBrasil& opcoes) const {
    std::optional<std::int32_t> statusCarimbo;
    if (carimbo_) {
        // A stamp whose status cannot be read is no valid stamp.
        try {
            statusCarimbo = carimbo_->getStatus();
        } catch (const std::exception&) {
            statusCarimbo = 0;
        }
    }
    return VeredictoAssinatura(certificado_.get(), dados_.statusAssinatura, statusCarimbo, opcoes);
}

}  // namespace orv::desktop
