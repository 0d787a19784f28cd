#pragma once
// TVerificaICPBrasil: judges a signer's certificate and every certificate of
// its certification path against the ICP-Brasil policy and RFC 5280, giving
// each a TCertificadoStatus. Created once by its window and reused:
// setCertificado, verificar, then the getters.
//
// A rule that cannot be completed (the server failed) is an error finding on
// the certificate it was judging, never a silent "conforming". The overall
// result is the signer's level when the signer is not conforming, else the
// first path element's that is not: a signer with a warning gives a warning
// even where a path element has an error (that element's own status still
// says so).
//
// Which roots are ICP-Brasil roots comes from the certificates' own catalogue
// unless the checker is given one (tests, and nobody else: no setting
// relabels a root).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/core/icpbrasil/TCertificadoStatus.h"
#include "desktop/core/wrappers/CatalogoRaizes.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "platform/os/FileTime.h"

namespace orv::desktop {

class TVerificaICPBrasil {
public:
    void setCertificado(TOrvCertificado* signatario) { signatario_ = signatario; }
    // Any record with the two integer fields `CPFeCNPJ` and
    // `CaracteresEspeciaisAssunto` (the settings' TConfigVerificacaoCertificado);
    // a rule that depends on an option runs only when it is 1.
    template <class Config>
    void setConfigVerificacao(const Config& config) {
        CPFeCNPJ = config.CPFeCNPJ;
        CaracteresEspeciaisAssunto = config.CaracteresEspeciaisAssunto;
    }
    void setCatalogo(std::shared_ptr<const CatalogoRaizes> catalogo) { catalogo_ = std::move(catalogo); }
    // The moment the rules that count years from now take (tests); the
    // clock's UTC time, read once per verificar, otherwise.
    void setAgora(std::optional<orv::os::FileTime> agora) { agora_ = agora; }

    // Runs every rule; never raises.
    void verificar();

    // Null before the first verificar.
    const TCertificadoStatus* getStatusAssinante() const { return statusAssinante_.get(); }
    const std::vector<std::unique_ptr<TCertificadoStatus>>& getStatusCaminho() const { return statusCaminho_; }
    // The signer's level when it is an error or a warning; otherwise the level
    // of the first path status, in path order, that is; otherwise conforming.
    TNivelConformidade getResultado() const;
    // The status of the certificate with this identifier; null when none.
    const TCertificadoStatus* getStatusCertificado(const TOrvCertificado& c) const;

    std::int32_t CPFeCNPJ = 0;
    std::int32_t CaracteresEspeciaisAssunto = 0;

private:
    bool raizICPBrasil(TOrvCertificado& c) const;
    void regrasAssinante(TCertificadoStatus& s, TOrvCertificado& c, const orv::os::FileTime& agora);
    void regrasCaminho(TCertificadoStatus& s, TOrvCertificadoCadeia& e, const orv::os::FileTime& agora);

    TOrvCertificado* signatario_ = nullptr;
    TOrvCertificadoCadeia* elementoAssinante_ = nullptr;
    std::vector<TOrvCertificadoCadeia*> caminho_;
    std::unique_ptr<TCertificadoStatus> statusAssinante_;
    std::vector<std::unique_ptr<TCertificadoStatus>> statusCaminho_;
    std::shared_ptr<const CatalogoRaizes> catalogo_;
    std::optional<orv::os::FileTime> agora_;
};

}  // namespace orv::desktop
