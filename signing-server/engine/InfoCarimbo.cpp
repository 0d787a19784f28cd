#include "signing-server/engine/InfoCarimbo.h"

#include <string_view>

#include "certificate-library/Codificacao.h"
#include "platform/cms/TstInfo.h"
#include "signing-server/engine/CodigosVerificacao.h"

namespace orv::signing {

namespace {

// Largest serial number or nonce accepted: RFC 3161 authorities commonly
// write 64- to 160-bit values. For the serial number these are significant
// bytes (a leading zero sign byte is not counted); for the nonce, content bytes.
constexpr std::size_t kMaxInteiro = 20;

struct AlgoritmoImprint {
    std::string_view hex;
    int codigo;
};
// The AlgorithmIdentifier contents (OID and NULL parameters) recognised;
// anything else reads as SHA-1.
constexpr AlgoritmoImprint kAlgoritmos[] = {
    {"06052B0E03021A0500", 0},
    {"06096086480165030402040500", 2},
    {"06096086480165030402010500", 1},
    {"06096086480165030402030500", 3},
};

}  // namespace

InfoCarimbo::InfoCarimbo(const std::uint8_t* dados, std::int32_t tamanho) {
    if (dados && tamanho > 0) dados_ = std::span<const std::uint8_t>(dados, static_cast<std::size_t>(tamanho));
    try {
        status_ = interpretar();
    } catch (...) {
        status_ = status::ERRO_INFO_CARIMBO;
    }
    if (status_ != 1) liberar();
    dados_ = {};
}

void InfoCarimbo::liberar() {
    politica_.reset();
    imprint_.reset();
    hora_.reset();
    versao_ = -1;
    serial_.assign(4, 0xFF);
    nonce_ = 0xFFFFFFFFu;
    ordering_ = 1;
}

int InfoCarimbo::interpretar() {
    const orv::cms::TstInfo t =
        orv::cms::readTstInfo(dados_, {.maxSerialBytes = kMaxInteiro, .maxNonceBytes = kMaxInteiro});
    if (t.version) versao_ = *t.version;
    switch (t.fault) {
    case orv::cms::TstInfoFault::None: break;
    case orv::cms::TstInfoFault::Version: return status::ERRO_VERSAO_CARIMBO;
    case orv::cms::TstInfoFault::SerialTooLong: return status::ERRO_SERIAL_LONGO;
    case orv::cms::TstInfoFault::NonceTooLong: return status::ERRO_NONCE_LONGO;
    case orv::cms::TstInfoFault::Malformed: return status::ERRO_INFO_CARIMBO;
    }
    politica_ = orv::certlib::oidParaTexto(*t.policy);
    const std::string hex = orv::certlib::binarioParaHex(*t.imprintAlgorithm);
    algoritmo_ = 0;
    for (const AlgoritmoImprint& a : kAlgoritmos)
        if (hex == a.hex) algoritmo_ = a.codigo;
    imprint_ = *t.imprint;
    serial_ = *t.serial;
    hora_ = *t.genTime;
    if (t.accuracy) {
        segundos_ = static_cast<std::int32_t>(t.accuracy->seconds);
        milisegundos_ = static_cast<std::int32_t>(t.accuracy->millis);
        microsegundos_ = static_cast<std::int32_t>(t.accuracy->micros);
    }
    // An absent ordering reads as 1 here (DEFAULT FALSE in RFC 3161).
    if (t.ordering) ordering_ = *t.ordering ? 1 : 0;
    // An absent nonce (the request carried none) reads as all bits set.
    if (t.nonce) nonce_ = orv::cms::low32(*t.nonce);
    return 1;
}

std::string InfoCarimbo::getNumeroSerial() const {
    // A serial number of 0 (or no content bytes) reads as no text.
    return orv::certlib::binarioParaDecimal(serial_);
}

std::string InfoCarimbo::getImprint() const {
    if (!imprint_) return std::string();
    return orv::certlib::binarioParaHex(*imprint_);
}

}  // namespace orv::signing
