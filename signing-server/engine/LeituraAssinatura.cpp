#include "signing-server/engine/LeituraAssinatura.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "certificate-library/ArquivoCRL.h"
#include "certificate-library/Codificacao.h"
#include "signing-server/engine/CodigosStatus.h"
#include "signing-server/engine/FalhaAssinatura.h"
#include "platform/os/RegularFile.h"

namespace orv::signing {

namespace {

constexpr std::string_view kInicioArmadura = "-----BEGIN ";
constexpr std::string_view kFimRotulo = "-----";
constexpr std::array<std::string_view, 4> kRotulosAceitos = {"CMS", "PKCS7", "PKCS #7 SIGNED DATA", "X509 CRL"};

}  // namespace

std::vector<std::uint8_t> lerArquivoAssinatura(const std::string& caminho) {
    auto arquivo = orv::os::readRegularFile(caminho, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
    if (!arquivo.ok()) return {};
    return std::move(arquivo.bytes);
}

bool temArmaduraPem(std::string_view texto) { return texto.find(kInicioArmadura) != std::string_view::npos; }

std::vector<std::uint8_t> decodificarTextoAssinatura(std::span<const std::uint8_t> arquivo) {
    // UTF-16 text is narrowed one character per unit, its byte-order mark
    // skipped, as the CRL reader does.
    std::string texto = orv::certlib::isTextoUnicode(arquivo)
                            ? orv::certlib::estreitarTextoUnicode(arquivo)
                            : std::string(reinterpret_cast<const char*>(arquivo.data()), arquivo.size());
    // The text as C strings read it: up to the first zero byte.
    if (const auto zero = texto.find('\0'); zero != std::string::npos) texto.resize(zero);

    const std::size_t inicio = texto.find(kInicioArmadura);
    if (inicio == std::string::npos) return orv::certlib::decodificarBase64(texto);

    const std::size_t inicioRotulo = inicio + kInicioArmadura.size();
    const std::size_t fimRotulo = texto.find(kFimRotulo, inicioRotulo);
    if (fimRotulo == std::string::npos)
        throw FalhaAssinatura(status::ERRO_DECODIFICAR_CMS, "broken PEM armour");
    const std::string rotulo = texto.substr(inicioRotulo, fimRotulo - inicioRotulo);
    bool aceito = false;
    for (std::string_view r : kRotulosAceitos) aceito = aceito || r == rotulo;
    if (!aceito) throw FalhaAssinatura(status::ERRO_DECODIFICAR_CMS, "PEM armour of another kind: " + rotulo);
    const std::size_t corpo = fimRotulo + kFimRotulo.size();
    const std::string fim = "-----END " + rotulo + "-----";
    const std::size_t posFim = texto.find(fim, corpo);
    if (posFim == std::string::npos) throw FalhaAssinatura(status::ERRO_DECODIFICAR_CMS, "PEM armour without its END line");
    return orv::certlib::decodificarBase64(std::string_view(texto).substr(corpo, posFim - corpo));
}

}  // namespace orv::signing
