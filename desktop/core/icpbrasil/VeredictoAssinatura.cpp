#include "desktop/core/icpbrasil/VeredictoAssinatura.h"

#include <exception>

namespace orv::desktop {

void julgarNaDataDoCarimbo(TOrvCertificado& signatario, const std::string& dataUTC, int quantidadeLCRs,
                           const FonteLCR& lcr) {
    // The date goes on as the UTC text it is; the server reads it as UTC.
    signatario.setDataVerifica(dataUTC);
    for (const auto& elemento : signatario.getCadeia()) {
        elemento->setDataVerifica(dataUTC);
        for (int k = 0; k < quantidadeLCRs; ++k) {
            const std::unique_ptr<TOrvCRL> crl = lcr(k);
            if (!crl) continue;
            // The server keeps a CRL that fits the certificate for its checks
            // at the set date; the new answer is read by the checker later.
            if (signatario.setCRL(*crl) == 1) signatario.status();
            if (elemento->setCRL(*crl) == 1) elemento->status();
        }
    }
}

VeredictoAssinatura::VeredictoAssinatura(TOrvCertificado* signatario, std::int32_t statusAssinatura,
                                         std::optional<std::int32_t> statusCarimbo, const OpcoesICPBrasil& opcoes)
    : integra_(statusAssinatura == 1), checador_(std::make_unique<TVerificaICPBrasil>()) {
    if (statusCarimbo) carimbo_ = *statusCarimbo == 1 ? EstadoCarimbo::Valido : EstadoCarimbo::Invalido;
    // Without a certificate nothing can be said of it or its path: both stay errors.
    if (signatario == nullptr) return;
    checador_->setConfigVerificacao(opcoes);
    checador_->setCertificado(signatario);
    checador_->verificar();
    if (const TCertificadoStatus* s = checador_->getStatusAssinante()) nivelCertificado_ = s->getNivel();
    nivelCaminho_ = checador_->getResultado();
    try {
        raizICPBrasil_ = signatario->isRaizICPBrasil();
    } catch (const std::exception&) {
        raizICPBrasil_ = false;
    }
}

std::vector<std::string> VeredictoAssinatura::motivosCertificado() const {
    if (nivelCertificado_ == ncConforme) return {};
    if (const TCertificadoStatus* s = checador_->getStatusAssinante(); s && s->getNivel() != ncConforme)
        return s->getMensagensErro();
    return {};
}

std::vector<std::string> VeredictoAssinatura::motivosCaminho() const {
    if (nivelCaminho_ == ncConforme) return {};
    if (const TCertificadoStatus* s = checador_->getStatusAssinante(); s && s->getNivel() != ncConforme)
        return s->getMensagensErro();
    for (const auto& s : checador_->getStatusCaminho())
        if (s->getNivel() != ncConforme) return s->getMensagensErro();
    return {};
}

}  // namespace orv::desktop
