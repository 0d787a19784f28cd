// The extension records the CRL object keeps, and the signature algorithm
// name table.

#include "certificate-library/ExtensoesCRL.h"

#include <algorithm>
#include <array>

#include "certificate-library/Codificacao.h"
#include "certificate-library/ConstantesOidDer.h"
#include "certificate-library/OrvX509AlgoritmoAssinatura.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"

namespace orv::certlib {

namespace {

// Only these two OIDs are kept by oferecer; any other extension of the CRL is dropped there.
constexpr std::string_view OID_AUTHORITY_KEY_IDENTIFIER = "2.5.29.35";
constexpr std::string_view OID_CRL_NUMBER = "2.5.29.20";

struct NomeAlgoritmo {
    std::string_view oid;
    std::string_view nome;
};

// Names are found by exact comparison of the OID text, so an OID missing from this table, any
// other RSA signature OID included, gets an empty name rather than a near match.
constexpr std::array<NomeAlgoritmo, 3> TABELA_ALGORITMOS{{
    {OID_RSA, "RSA"},
    {OID_RSA_SHA1RSA, "SHA1RSA"},
    {OID_RSA_RSA, "RSARSA"},
}};

}  // namespace

// ---- OrvX509AlgoritmoAssinatura ------------------------------------------

std::string OrvX509AlgoritmoAssinatura::nomeDoAlgoritmo(std::string_view oid) {
    for (const auto& a : TABELA_ALGORITMOS)
        if (a.oid == oid) return std::string(a.nome);
    return {};
}

// oid_ is declared before nome_, so nome_ is computed from the member that has just received the
// text, not from the moved-from parameter.
OrvX509AlgoritmoAssinatura::OrvX509AlgoritmoAssinatura(std::string oid)
    : oid_(std::move(oid)), nome_(nomeDoAlgoritmo(oid_)) {}

// ---- OrvX509CrlNumber ------------------------------------------------------

OrvX509CrlNumber::OrvX509CrlNumber(bool critica, std::span<const std::uint8_t> valor)
    : OrvX509Extensao(std::string(OID_CRL_NUMBER), critica, valor) {
    // The base record keeping the raw value is built before decoding, so a number that does not
    // decode, or does not fit, still leaves the extension listed with its bytes.
    std::vector<std::uint8_t> conteudo;
    try {
        conteudo = orv::crypt::ExtensionDecoder::crlNumber(valor);
    } catch (const orv::crypt::CryptError&) {
        return;
    }
    if (conteudo.empty()) return;
    // DER keeps the shortest two's complement form; a 5-byte form that only
    // carries a leading 00 is a value above INT32_MAX, which does not fit.
    if (conteudo.size() > 4) return;
    // The sign of the first byte fills the word first, and each byte then shifts in from the
    // right. So {0xFF} gives 0xFFFFFFFF, which is -1; {0x01,0x00} gives 0x100, which is 256; and
    // with four bytes the fill is shifted out entirely.
    std::uint32_t v = (conteudo[0] & 0x80) ? 0xFFFFFFFFu : 0u;
    for (std::uint8_t b : conteudo) v = (v << 8) | b;
    numero_ = static_cast<std::int32_t>(v);
}

// ---- ExtensoesCRL ----------------------------------------------------------

void ExtensoesCRL::oferecer(const orv::crypt::Extension& extensao) {
    // antiga stays null on the first occurrence, and erasing null finds nothing, because the list
    // only holds records that exist. A replaced record's address is only compared here, never
    // read.
    const OrvX509Extensao* antiga = nullptr;
    const OrvX509Extensao* nova = nullptr;
    if (extensao.oid == OID_AUTHORITY_KEY_IDENTIFIER) {
        antiga = aki_.get();
        aki_ = std::make_unique<OrvX509AuthorityKeyIdentifier>(extensao.critical, extensao.value);
        nova = aki_.get();
    } else if (extensao.oid == OID_CRL_NUMBER) {
        antiga = numero_.get();
        numero_ = std::make_unique<OrvX509CrlNumber>(extensao.critical, extensao.value);
        nova = numero_.get();
    } else {
        return;
    }
    // The list never points at a record that has been replaced.
    std::erase(lista_, antiga);
    lista_.push_back(nova);
}

const OrvX509Extensao* ExtensoesCRL::buscar(std::string_view oid) const {
    // This is a linear search returning the first match. Each OID is kept at most once, so the
    // list never holds more than two entries.
    auto it = std::find_if(lista_.begin(), lista_.end(), [&](const OrvX509Extensao* e) { return e->getOID() == oid; });
    return it == lista_.end() ? nullptr : *it;
}

}  // namespace orv::certlib
