#pragma once
// TOrvAssinaturaDigital: the result of one verified signature: the signer's
// certificate, its time stamp (or none), the files, the dates and digest the
// server read, and the three statuses. It owns its certificate and time
// stamp.

#include <cstdint>
#include <memory>
#include <string>

#include "desktop/core/icpbrasil/VeredictoAssinatura.h"
#include "desktop/core/verification/TOrvCarimboTempo.h"
#include "desktop/core/wrappers/TOrvCertificado.h"

namespace orv::desktop {

struct DadosAssinatura {
    std::string arquivo;           // the signature file (in memory: the signed content as text)
    std::string arquivoExtraido;   // attached: the extracted document; detached: the document; memory: ""
    std::string dataCalculada;     // signing time, local, as the server writes it
    std::string descricao;
    std::string hashDocumentoOriginal;
    std::int32_t statusAssinatura = -2;
    std::int32_t statusCertificado = -2;
    std::int32_t statusCadeia = -2;
    std::string dataUTC;           // signing time, UTC, as the server writes it
};

class TOrvAssinaturaDigital {
public:
    TOrvAssinaturaDigital(std::unique_ptr<TOrvCertificado> certificado, std::unique_ptr<TOrvCarimboTempo> carimbo,
                          DadosAssinatura dados)
        : certificado_(std::move(certificado)), carimbo_(std::move(carimbo)), dados_(std::move(dados)) {}

    TOrvCertificado* getCertificado() const { return certificado_.get(); }
    TOrvCarimboTempo* getCarimboTempo() const { return carimbo_.get(); }
    const std::string& getArquivo() const { return dados_.arquivo; }
    const std::string& getArquivoExtraido() const { return dados_.arquivoExtraido; }
    const std::string& getDataCalculada() const { return dados_.dataCalculada; }
    const std::string& getDataUTC() const { return dados_.dataUTC; }
    const std::string& getDescricao() const { return dados_.descricao; }
    const std::string& getHashDocumentoOriginal() const { return dados_.hashDocumentoOriginal; }
    std::int32_t getStatusAssinatura() const { return dados_.statusAssinatura; }
    // Read directly by the windows.
    std::int32_t statusCertificado() const { return dados_.statusCertificado; }
    std::int32_t statusCadeia() const { return dados_.statusCadeia; }

    // The verdict every window shows for this signature. Never raises; the
    // verdict names this result's certificates and lives no longer than it.
    VeredictoAssinatura julgar(const OpcoesICPBrasil& opcoes) const;

private:
    std::unique_ptr<TOrvCertificado> certificado_;
    std::unique_ptr<TOrvCarimboTempo> carimbo_;
    DadosAssinatura dados_;
};

}  // namespace orv::desktop
