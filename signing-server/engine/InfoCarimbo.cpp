#include "signing-server/engine/InfoCarimbo.h"

#include <string_view>

#include "certificate-library/Codificacao.h"
#include "signing-server/engine/CodigosVerificacao.h"

namespace orv::signing {

namespace {

// A fault of the walk, carrying its status.
struct FalhaInfo {
    int codigo;
};

// Largest serial number or nonce accepted: RFC 3161 authorities commonly
// write 64- to 160-bit values.
constexpr std::size_t kMaxInteiro = 20;
// Buffers of the walk: OIDs and the generation time, accuracy values.
constexpr std::size_t kMaxTexto = 100;
constexpr std::size_t kMaxAccuracy = 20;

// A position in the TSTInfo bytes that never moves past their end.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> dados) : dados_(dados) {}

    bool fim() const { return pos_ >= dados_.size(); }
    std::size_t restante() const { return dados_.size() - pos_; }
    // The next tag without consuming it; nullopt at the end.
    std::optional<std::uint8_t> espiar() const {
        if (fim()) return std::nullopt;
        return dados_[pos_];
    }
    std::uint8_t tag() {
        if (fim()) throw FalhaInfo{status::ERRO_INFO_CARIMBO};
        return dados_[pos_++];
    }
    void esperarTag(std::uint8_t esperada) {
        if (tag() != esperada) throw FalhaInfo{status::ERRO_INFO_CARIMBO};
    }
    // A DER length: short form, or 0x80 | n followed by n big-endian bytes
    // (n at most 4). The length must fit in the bytes that follow.
    std::size_t tamanho() {
        const std::uint8_t primeiro = tag();
        std::size_t valor = 0;
        if (primeiro < 0x80) {
            valor = primeiro;
        } else {
            const unsigned n = primeiro & 0x7F;
            if (n > 4) throw FalhaInfo{status::ERRO_INFO_CARIMBO};
            for (unsigned i = 0; i < n; ++i) valor = (valor << 8) | tag();
        }
        if (valor > restante()) throw FalhaInfo{status::ERRO_INFO_CARIMBO};
        return valor;
    }
    std::span<const std::uint8_t> bytes(std::size_t n) {
        if (n > restante()) throw FalhaInfo{status::ERRO_INFO_CARIMBO};
        auto trecho = dados_.subspan(pos_, n);
        pos_ += n;
        return trecho;
    }
    void pular(std::size_t n) { bytes(n); }

private:
    std::span<const std::uint8_t> dados_;
    std::size_t pos_ = 0;
};

// Big-endian value of the content bytes; the low 32 bits are kept.
std::uint32_t ultimos32(std::span<const std::uint8_t> valor) {
    std::uint32_t n = 0;
    for (std::uint8_t b : valor) n = (n << 8) | b;
    return n;
}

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

InfoCarimbo::InfoCarimbo(const std::uint8_t* dados, std::int32_t tamanho) : tamanho_(tamanho) {
    if (dados && tamanho > 0) dados_ = std::span<const std::uint8_t>(dados, static_cast<std::size_t>(tamanho));
    try {
        status_ = interpretar();
    } catch (const FalhaInfo& f) {
        status_ = f.codigo;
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
    serial_ = 0xFFFFFFFFu;
    nonce_ = 0xFFFFFFFFu;
    ordering_ = 1;
}

int InfoCarimbo::interpretar() {
    Cursor c(dados_);
    c.esperarTag(0x30);
    c.tamanho();

    // version
    c.esperarTag(0x02);
    if (c.tamanho() != 1) return status::ERRO_INFO_CARIMBO;
    versao_ = c.bytes(1)[0];
    if (versao_ != 1) return status::ERRO_VERSAO_CARIMBO;

    // policy
    c.esperarTag(0x06);
    {
        const std::size_t n = c.tamanho();
        if (n > kMaxTexto) return status::ERRO_INFO_CARIMBO;
        politica_ = orv::certlib::oidParaTexto(c.bytes(n));
    }

    // messageImprint: SEQUENCE { AlgorithmIdentifier, OCTET STRING }
    c.esperarTag(0x30);
    c.tamanho();
    c.esperarTag(0x30);
    {
        const std::size_t n = c.tamanho();
        const std::string hex = orv::certlib::binarioParaHex(c.bytes(n));
        algoritmo_ = 0;
        for (const AlgoritmoImprint& a : kAlgoritmos)
            if (hex == a.hex) algoritmo_ = a.codigo;
    }
    c.esperarTag(0x04);
    {
        const std::size_t m = c.tamanho();
        auto imprint = c.bytes(m);
        imprint_ = std::vector<std::uint8_t>(imprint.begin(), imprint.end());
    }

    // serialNumber
    c.esperarTag(0x02);
    {
        const std::size_t n = c.tamanho();
        if (n > kMaxInteiro) return status::ERRO_SERIAL_LONGO;
        serial_ = ultimos32(c.bytes(n));
    }

    // genTime
    c.esperarTag(0x18);
    {
        const std::size_t n = c.tamanho();
        if (n > kMaxTexto) return status::ERRO_INFO_CARIMBO;
        auto t = c.bytes(n);
        hora_ = std::string(t.begin(), t.end());
    }

    // accuracy (optional): seconds INTEGER, millis [0], micros [1], each optional
    if (c.espiar() == 0x30) {
        c.tag();
        const std::size_t total = c.tamanho();
        std::size_t lido = 0;
        auto valor = [&](std::int32_t& destino) {
            const std::size_t antes = c.restante();
            c.tag();
            const std::size_t n = c.tamanho();
            if (n > kMaxAccuracy) throw FalhaInfo{status::ERRO_INFO_CARIMBO};
            destino = static_cast<std::int32_t>(ultimos32(c.bytes(n)));
            lido += antes - c.restante();
        };
        if (lido < total && c.espiar() == 0x02) valor(segundos_);
        if (lido < total && c.espiar() == 0x80) valor(milisegundos_);
        if (lido < total && c.espiar() == 0x81) valor(microsegundos_);
        if (lido > total) return status::ERRO_INFO_CARIMBO;
    }

    // ordering (optional, DEFAULT FALSE in RFC 3161; absent reads as 1 here)
    if (c.espiar() == 0x01) {
        c.tag();
        if (c.tamanho() != 1) return status::ERRO_INFO_CARIMBO;
        ordering_ = c.bytes(1)[0] != 0 ? 1 : 0;
    }

    // nonce (optional in RFC 3161: absent when the request carried none)
    if (c.espiar() == 0x02) {
        c.tag();
        const std::size_t n = c.tamanho();
        if (n > kMaxInteiro) return status::ERRO_NONCE_LONGO;
        nonce_ = ultimos32(c.bytes(n));
    }

    // tsa (optional): [0] { directoryName [4] { Name } }
    if (c.espiar() == 0xA0) {
        c.tag();
        c.tamanho();
        c.esperarTag(0xA4);
        c.tamanho();
        c.esperarTag(0x30);
        c.pular(c.tamanho());
    }

    // extensions (optional): only the first one is looked at
    if (c.espiar() != 0xA1) return 1;
    c.tag();
    c.tamanho();
    c.esperarTag(0x30);
    c.tamanho();
    c.esperarTag(0x06);
    {
        const std::size_t n = c.tamanho();
        if (n > kMaxTexto) return status::ERRO_INFO_CARIMBO;
        c.pular(n);
    }
    // A critical flag (BOOLEAN) here is refused: the extension is not understood.
    c.esperarTag(0x04);
    if (c.espiar() == 0x80) c.tag();
    c.pular(c.tamanho());
    return 1;
}

std::string InfoCarimbo::getNumeroSerial() const {
    if (serial_ == 0) return std::string();
    return std::to_string(serial_);
}

std::string InfoCarimbo::getImprint() const {
    if (!imprint_) return std::string();
    return orv::certlib::binarioParaHex(*imprint_);
}

}  // namespace orv::signing
