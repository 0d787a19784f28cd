#pragma once
// The general settings of OrvSigner.ini: signature folder, proxy, fixed
// signing certificate, update type, CRL download and the ICP-Brasil checker
// options, with the time-stamping settings of the same file.
//
// Reads the file when created and on `recarregar`. Reading never raises: a
// value that does not convert ends the reading there and leaves the fields
// not yet read at their start values (zero, false, empty), so a damaged file
// still lets the program run with safe values.

#include <cstdint>
#include <filesystem>
#include <string>

#include "desktop/core/settings/RegistrosConfiguracao.h"
#include "desktop/core/settings/TOrvConfiguracaoProtocolacao.h"

namespace orv::configuracao {

class TOrvConfiguracaoGeral {
public:
    static constexpr std::int32_t kPortaProxyPadrao = 8080;

    explicit TOrvConfiguracaoGeral(std::filesystem::path caminhoIni);

    const TOrvConfiguracaoProtocolacao& getConfiguracaoProtocolacao() const { return protocolacao_; }
    TConfigProxy getConfigProxy() const { return proxy_; }
    TConfigDiretorioDocumento getConfigDiretorioDocumento() const { return diretorio_; }
    bool isCertificadoFixo() const { return certificadoFixo_; }
    // The fixed signing certificate's thumbprint ([Seguranca] HashCertificado
    // with EscolherCertificado "0"), else empty.
    const std::string& getHashCertificado() const { return hashCertificado_; }
    std::uint8_t getTipoAtualizacao() const { return tipoAtualizacao_; }
    bool isNaoBaixarLCR() const { return naoBaixarLCR_; }
    TConfigVerificacaoCertificado getConfigVerificacaoCertificado() const { return verificacao_; }
    const std::filesystem::path& getCaminhoIni() const { return caminhoIni_; }

    // Reads the file again from the start values; never raises.
    void recarregar();

private:
    void carregar();

    TConfigDiretorioDocumento diretorio_{};
    TConfigProxy proxy_{};
    TOrvConfiguracaoProtocolacao protocolacao_{};
    bool certificadoFixo_ = false;
    std::uint8_t tipoAtualizacao_ = 0;
    std::string hashCertificado_;
    std::filesystem::path caminhoIni_;
    bool naoBaixarLCR_ = false;
    TConfigVerificacaoCertificado verificacao_{};
};

// The ICP-Brasil checker's options as the user's settings file holds them
// now (zeros without the file): the one source for every window that judges
// a certificate, so the certificate chooser, the signatures panel and the
// verification details never give one certificate two verdicts.
TConfigVerificacaoCertificado lerConfigVerificacaoCertificado();

}  // namespace orv::configuracao
