#include "signing-server/engine/LeituraAssinatura.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "certificate-library/ArquivoCRL.h"
#include "certificate-library/Codificacao.h"
#include "platform/cms/PemReader.h"
#include "signing-server/engine/CodigosStatus.h"
#include "signing-server/engine/FalhaAssinatura.h"
#include "platform/os/RegularFile.h"

namespace orv::signing {

namespace {

constexpr std::string_view kInicioArmadura = "-----BEGIN ";

// The armour as it was always found: the first BEGIN marker anywhere in the
// text, which must be of an accepted kind, and its END marker anywhere after
// it. The Base64 between them is decoded by the suite's lenient rule.
orv::cms::PemOptions opcoesArmadura() {
    orv::cms::PemOptions o;
    o.labels = {"CMS", "PKCS7", "PKCS #7 SIGNED DATA", "X509 CRL"};
    o.otherLabels = orv::cms::PemOptions::OtherLabels::Refuse;
    o.maxText = std::numeric_limits<std::size_t>::max();
    o.maxBlocks = 1;
    o.markersAnywhere = true;
    o.decode = false;
    return o;
}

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

    static const orv::cms::PemOptions opcoes = opcoesArmadura();
    const orv::cms::PemResult lido = orv::cms::readPem(texto, opcoes);
    switch (lido.fault) {
    case orv::cms::PemFault::None: return orv::certlib::decodificarBase64(lido.blocks.front().body);
    case orv::cms::PemFault::NoPem: return orv::certlib::decodificarBase64(texto);
    case orv::cms::PemFault::UnwantedLabel:
        throw FalhaAssinatura(status::ERRO_DECODIFICAR_CMS, "PEM armour of another kind: " + lido.faultLabel);
    case orv::cms::PemFault::Unterminated:
        throw FalhaAssinatura(status::ERRO_DECODIFICAR_CMS, "PEM armour without its END line");
    default: throw FalhaAssinatura(status::ERRO_DECODIFICAR_CMS, "broken PEM armour");
    }
}

}  // namespace orv::signing
