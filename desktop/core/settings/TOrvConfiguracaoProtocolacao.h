#pragma once
// The time-stamping settings of OrvSigner.ini: the list of twenty servers,
// the authentication mode and certificate, the pre-selected server, the
// digest of the stamps.
//
// Reads the file when created and on `recarregar`; a value that is not a
// whole number where one is expected raises orv::ini::ConvertError to the
// caller.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "desktop/core/settings/RegistrosConfiguracao.h"

namespace orv::configuracao {

class TOrvConfiguracaoProtocolacao {
public:
    static constexpr int kServidores = 20;
    static constexpr std::int32_t kPortaPadrao = 318;

    // Nothing read: every field at zero, false or empty.
    TOrvConfiguracaoProtocolacao() = default;
    explicit TOrvConfiguracaoProtocolacao(std::filesystem::path caminhoIni);

    // Server i (0-19) of section TSPK<i+1>; std::out_of_range outside.
    TServidorProtocolacao getServidor(int i) const;
    TServidorProtocolacao getServidorPadrao() const { return servidorPadrao_; }
    bool isServidorPadrao() const { return usarServidorPadrao_; }
    // 0 no certificate, 1 chosen at stamping time, 2 the fixed one.
    std::uint8_t getEscolherCertificado() const { return escolherCertificado_; }
    // The fixed authentication certificate's thumbprint (mode 2), else empty.
    const std::string& getHashCertificadoAutenticacao() const { return hashCertificadoAutenticacao_; }
    // The stamps' digest ([ServidorTSPK] AlgoritmoHash): 1 SHA-1, 256
    // SHA-256, 512 SHA-512.
    int getAlgoritmoHash() const { return algoritmoHash_; }
    // The digest a stored value names: "256" and "512" (blanks around
    // allowed) name theirs; "1", empty or anything else SHA-1.
    static int algoritmoHash(const std::string& valor);
    const std::filesystem::path& getCaminhoIni() const { return caminhoIni_; }

    int recarregar();

private:
    void carregar();

    std::array<TServidorProtocolacao, kServidores> servidores_{};
    std::uint8_t escolherCertificado_ = 0;
    std::string hashCertificadoAutenticacao_;
    std::filesystem::path caminhoIni_;
    bool usarServidorPadrao_ = false;
    TServidorProtocolacao servidorPadrao_{};
    int algoritmoHash_ = 1;
};

}  // namespace orv::configuracao
