// The certificate's extension readers (purposes, key usages, CRL distribution
// points, the extension list with basic constraints and the authority key
// identifier, the ICP-Brasil other-names) and the getters over them.

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

#include "certificate-library/Certificate.h"
#include "certificate-library/Codificacao.h"
#include "certificate-library/StatusCertificado.h"
#include "certificate-library/TipoIcpBrasil.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"
#include "platform/crypt/PropertyBag.h"

namespace orv::certlib {

namespace {

using orv::crypt::ExtensionDecoder;
using orv::crypt::KeyUsage;

constexpr std::string_view OID_RESTRICOES_BASICAS = "2.5.29.19";
constexpr std::string_view OID_AKI = "2.5.29.35";
constexpr std::string_view OID_PONTOS_CRL = "2.5.29.31";
constexpr std::string_view OID_NOME_ALTERNATIVO = "2.5.29.17";
constexpr std::string_view OID_USO_CHAVE = "2.5.29.15";
constexpr std::string_view OID_USO_EXTENDIDO = "2.5.29.37";
constexpr std::string_view OID_POLITICAS = "2.5.29.32";
constexpr std::string_view OID_QUALIFICADOR_CPS = "1.3.6.1.5.5.7.2.1";

struct BitUso {
    int byte;  // 0 first byte, 1 second byte of the BIT STRING
    std::uint8_t mascara;
    const char* nome;
};

// One name per bit, in the order they are listed; decipherOnly is "256".
constexpr std::array<BitUso, 9> kBitsUso{{
    {0, KeyUsage::DigitalSignature, "128"},
    {0, KeyUsage::NonRepudiation, "64"},
    {0, KeyUsage::KeyEncipherment, "32"},
    {0, KeyUsage::DataEncipherment, "16"},
    {0, KeyUsage::KeyAgreement, "8"},
    {0, KeyUsage::KeyCertSign, "4"},
    {0, KeyUsage::CrlSign, "2"},
    {0, KeyUsage::EncipherOnly, "1"},
    {1, KeyUsage::DecipherOnlySecondByte, "256"},
}};

template <typename Lista>
std::string textoDe(const Lista& lista, std::size_t i) {
    return i < lista.size() ? lista[i].getTexto() : std::string();
}

template <typename Lista>
int existeTexto(const Lista& lista, const std::string& texto) {
    for (const auto& e : lista)
        if (e.getTexto() == texto) return 1;
    return 0;
}

// The text of a CPS qualifier value: a DER OCTET STRING (4), PrintableString
// (19), UTF8String (12) or IA5String (22); short or long length, bounded by
// the bytes held. nullopt for anything else.
std::optional<std::string> textoQualificador(const std::vector<std::uint8_t>& v) {
    if (!v.empty() && v[0] == 22) {
        std::vector<std::uint8_t> comoOcteto(v);
        comoOcteto[0] = 4;
        return CamposIcpBrasil::conteudoTexto(comoOcteto);
    }
    return CamposIcpBrasil::conteudoTexto(v);
}

}  // namespace

// ---- load steps ------------------------------------------------------------

int Certificate::carregarFinalidades() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    finalidades_.clear();
    try {
        // The usage-restricting property, when the certificate carries one in
        // its store, else the extension; neither means every usage (an empty
        // list), as on Windows.
        std::vector<std::string> oids;
        if (auto prop = contexto_.properties().get(orv::crypt::EnhancedKeyUsageProperty))
            oids = ExtensionDecoder::enhancedKeyUsage(*prop);
        else if (auto ext = contexto_.findExtension(OID_USO_EXTENDIDO))
            oids = ExtensionDecoder::enhancedKeyUsage(ext->value);
        for (auto& oid : oids) finalidades_.emplace_back(std::move(oid));
    } catch (const orv::crypt::CryptError&) {
        finalidades_.clear();
        return StatusCertificado::FINALIDADES_ILEGIVEIS;
    }
    return StatusCertificado::OK;
}

int Certificate::carregarUsoExtendidoChaves() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    usosExtendidos_.clear();
    try {
        if (auto ext = contexto_.findExtension(OID_USO_EXTENDIDO))
            for (auto& oid : ExtensionDecoder::enhancedKeyUsage(ext->value))
                usosExtendidos_.emplace_back(std::move(oid));
    } catch (const orv::crypt::CryptError&) {
        usosExtendidos_.clear();
        return StatusCertificado::USO_EXTENDIDO_ILEGIVEL;
    }
    return StatusCertificado::OK;
}

int Certificate::carregarUsoChaves() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    usosChave_.clear();
    const auto ext = contexto_.findExtension(OID_USO_CHAVE);
    if (!ext) return StatusCertificado::USO_CHAVE_ILEGIVEL;
    KeyUsage ku;
    try {
        ku = ExtensionDecoder::keyUsage(ext->value);
    } catch (const orv::crypt::CryptError&) {
        return StatusCertificado::USO_CHAVE_ILEGIVEL;
    }
    for (const auto& bit : kBitsUso) {
        const std::uint8_t byte = bit.byte == 0 ? ku.firstByte : ku.secondByte;
        if (byte & bit.mascara) usosChave_.emplace_back(bit.nome);
    }
    return StatusCertificado::OK;
}

int Certificate::carregarEndCRL() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    enderecosCRL_.clear();
    const auto ext = contexto_.findExtension(OID_PONTOS_CRL);
    if (!ext) return StatusCertificado::SEM_ENDERECO_CRL;
    try {
        for (const auto& ponto : ExtensionDecoder::crlDistributionPoints(ext->value)) {
            // Only a point whose first full name is a URL gives an address.
            if (!ponto.fullName.empty() &&
                ponto.fullName.front().kind == orv::crypt::GeneralName::Kind::Url)
                enderecosCRL_.emplace_back(ponto.fullName.front().text);
        }
    } catch (const orv::crypt::CryptError&) {
        enderecosCRL_.clear();
        return StatusCertificado::SEM_ENDERECO_CRL;
    }
    return enderecosCRL_.empty() ? StatusCertificado::SEM_ENDERECO_CRL : StatusCertificado::OK;
}

int Certificate::carregarExtensoes() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    extensoes_.clear();
    restricoes_.reset();
    aki_.reset();
    for (const auto& ext : contexto_.extensions()) {
        if (ext.oid == OID_RESTRICOES_BASICAS) {
            restricoes_ = std::make_unique<RestricoesBasicas>(ext.oid, ext.critical, ext.value);
            // -613 leaves cA, path-length-present and length at false, false, -1;
            // the load does not count it.
            restricoes_->decodificar();
        } else if (ext.oid == OID_AKI) {
            aki_ = std::make_unique<OrvX509AuthorityKeyIdentifier>(ext.critical, ext.value);
        } else {
            extensoes_.emplace_back(ext.oid, ext.critical, ext.value);
        }
    }
    return StatusCertificado::OK;
}

int Certificate::carregarAltName() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    oidsOutrosNomes_.clear();
    icp_.limpar();
    const auto ext = contexto_.findExtension(OID_NOME_ALTERNATIVO);
    if (!ext) return StatusCertificado::SEM_CAMPO_ICP_BRASIL;
    std::vector<orv::crypt::GeneralName> nomes;
    try {
        nomes = ExtensionDecoder::alternativeNames(ext->value);
    } catch (const orv::crypt::CryptError&) {
        return StatusCertificado::SEM_CAMPO_ICP_BRASIL;
    }
    bool algumCampo = false;
    for (const auto& nome : nomes) {
        if (nome.kind != orv::crypt::GeneralName::Kind::OtherName || !nome.otherName) continue;
        // Each OID goes to the front: index 0 is the last other-name.
        oidsOutrosNomes_.insert(oidsOutrosNomes_.begin(), nome.otherName->typeOid);
        // A later .3.1 or .3.4 overwrites the five fields an earlier one set.
        if (icp_.aplicar(nome.otherName->typeOid, nome.otherName->rawValue)) algumCampo = true;
    }
    return algumCampo ? StatusCertificado::OK : StatusCertificado::SEM_CAMPO_ICP_BRASIL;
}

// ---- getters ---------------------------------------------------------------

std::string Certificate::getFinalidades(std::size_t i) const { return textoDe(finalidades_, i); }
std::string Certificate::getUsoChaves(std::size_t i) const { return textoDe(usosChave_, i); }
std::string Certificate::getUsoExtendidoChaves(std::size_t i) const { return textoDe(usosExtendidos_, i); }
std::string Certificate::getEndCRL(std::size_t i) const { return textoDe(enderecosCRL_, i); }

std::string Certificate::getExtensaoOID(std::size_t i) const {
    return i < extensoes_.size() ? extensoes_[i].getOID() : std::string();
}

std::string Certificate::getExtensaoValor(std::size_t i) const {
    if (i >= extensoes_.size()) return {};
    const auto& v = extensoes_[i].getValor();
    // Read as zero-terminated text: it ends at the first zero byte.
    const auto* inicio = reinterpret_cast<const char*>(v.data());
    const void* zero = std::memchr(inicio, 0, v.size());
    const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - inicio) : v.size();
    return std::string(inicio, n);
}

int Certificate::getExtensaoCritica(std::size_t i) const {
    if (i >= extensoes_.size()) return StatusCertificado::INDICE_INVALIDO;
    return extensoes_[i].getCritica() == 1 ? 1 : 0;
}

int Certificate::existeExtensao(const std::string& oid) const {
    for (const auto& e : extensoes_)
        if (e.getOID() == oid) return 1;
    return 0;
}

int Certificate::existeFinalidade(const std::string& oid) const { return existeTexto(finalidades_, oid); }
int Certificate::existeUsoChave(const std::string& nome) const { return existeTexto(usosChave_, nome); }

int Certificate::isAC() const { return restricoes_ && restricoes_->isAC() ? 1 : 0; }
int Certificate::isRestricaoCaminho() const { return restricoes_ && restricoes_->isRestricaoCaminho() ? 1 : 0; }
int Certificate::getTamanhoRestricaoCaminho() const {
    // A path length is a value, never a code: without one (no basic
    // constraints, none given, or not decodable) it reads 0, as CryptoAPI's
    // decoded structure holds it; isRestricaoCaminho tells whether there is one.
    if (!restricoes_ || !restricoes_->isRestricaoCaminho()) return 0;
    return std::max(restricoes_->getTamanhoRestricaoCaminho(), 0);
}

std::string Certificate::getHashIdentificadorAutoridade() const {
    return aki_ ? aki_->getIdentificadorChave() : std::string();
}

std::string Certificate::getOIDSubjectAlternativeName(std::size_t i) const {
    return i < oidsOutrosNomes_.size() ? oidsOutrosNomes_[i] : std::string();
}

namespace {
// The decoded policies, or the status that stands for them.
struct Politicas {
    int status = StatusCertificado::OK;
    std::vector<orv::crypt::CertificatePolicy> lista;
};

Politicas lerPoliticas(const orv::crypt::CertificateContext& contexto) {
    Politicas p;
    if (!contexto) {
        p.status = StatusCertificado::SEM_CONTEXTO;
        return p;
    }
    const auto ext = contexto.findExtension(OID_POLITICAS);
    if (!ext) {
        p.status = StatusCertificado::POLITICAS_ILEGIVEIS;
        return p;
    }
    try {
        p.lista = ExtensionDecoder::certificatePolicies(ext->value);
    } catch (const orv::crypt::CryptError&) {
        p.status = StatusCertificado::POLITICAS_ILEGIVEIS;
    }
    return p;
}
}  // namespace

int Certificate::getCountPoliticas() const {
    const auto p = lerPoliticas(contexto_);
    if (p.status != StatusCertificado::OK) return p.status;
    return static_cast<int>(p.lista.size());
}

std::string Certificate::getPoliticaOID(std::size_t i) const {
    const auto p = lerPoliticas(contexto_);
    return i < p.lista.size() ? p.lista[i].oid : std::string();
}

std::string Certificate::getPoliticaCPS(std::size_t i) const {
    const auto p = lerPoliticas(contexto_);
    if (i >= p.lista.size()) return {};
    std::string cps;
    // When several CPS qualifiers stand, the last one wins.
    for (const auto& q : p.lista[i].qualifiers)
        if (q.oid == OID_QUALIFICADOR_CPS)
            if (auto texto = textoQualificador(q.rawValue)) cps = *texto;
    return cps;
}

int Certificate::getTipoICPBrasil() const { return tipoIcpBrasil(getPoliticaOID(0)); }

int Certificate::getTamanhoChave() const {
    if (!contexto_) return 0;
    try {
        return contexto_.publicKey().bits;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace orv::certlib
