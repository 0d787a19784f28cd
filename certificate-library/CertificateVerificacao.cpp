// The checks a certificate runs on itself: validity at the verification
// moment, the issuer's CRL and revocation, the chain with each element's trust
// bits, and the attaching of an outside CRL.

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>

#include "certificate-library/Certificate.h"
#include "certificate-library/Codificacao.h"
#include "certificate-library/StatusCertificado.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/ChainEngine.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/TrustStatus.h"

namespace orv::certlib {

namespace {

using orv::crypt::CertificateContext;
using orv::crypt::CertificateStore;
using orv::crypt::CrlContext;
using orv::crypt::CryptErrc;
using orv::crypt::CryptError;
using orv::crypt::StoreScope;
using orv::os::FileTime;

constexpr std::string_view OID_MOTIVO_REVOGACAO = "2.5.29.21";

// CertVerifyCRLTimeValidity at `momento`: 0 inside, -703 before thisUpdate,
// -704 after nextUpdate.
int validadeTemporalCRL(const CrlContext& crl, FileTime momento) {
    const int c = crl.compareTimeValidity(momento);
    if (c < 0) return StatusCertificado::CRL_AINDA_NAO_VALIDA;
    if (c > 0) return StatusCertificado::CRL_EXPIRADA;
    return StatusCertificado::OK;
}

// The issuer's certificate among candidates: its subject names the
// certificate's issuer and its key verifies the certificate's signature.
bool emiteCertificado(const CertificateContext& candidato, const CertificateContext& certificado) {
    try {
        return candidato.subject().equalsCanonical(certificado.issuer()) &&
               certificado.isSignedBy(candidato);
    } catch (const std::exception&) {
        return false;
    }
}


// The issuer's CRL in the user's "CA" store (which also shows the machine's):
// among the CRLs whose signature verifies with `emissor`'s key, that name
// `certificado`'s issuer and that are complete proof for it (crlCovers), one
// valid at `agora` is preferred, then the newest.
// The store gives only CRLs that verify; that is checked again here because a
// "not revoked" read from an unverified list would be a false verdict.
struct CrlDoEmissor {
    int status = StatusCertificado::OK;
    std::optional<CrlContext> crl;
};

CrlDoEmissor buscarCrlDoEmissor(const CertificateContext& emissor, const CertificateContext& certificado,
                                FileTime agora) {
    CrlDoEmissor r;
    std::vector<CrlContext> crls;
    try {
        crls = CertificateStore::open(StoreScope::CurrentUser, "CA").findCrlsIssuedBy(emissor);
    } catch (const std::exception&) {
        r.status = StatusCertificado::REPOSITORIO_NAO_ABRE;
        return r;
    }
    for (const auto& crl : crls) {
        try {
            // A list that is not complete proof for the certificate (a delta,
            // a list for another part of the issuer's certificates, one with
            // a critical extension we do not understand) would call a revoked
            // certificate it does not speak for "not revoked".
            if (!orv::crypt::crlCovers(crl, certificado) || !crl.isSignedBy(emissor) ||
                !(crl.issuer() == certificado.issuer()))
                continue;
            if (!r.crl) {
                r.crl = crl;
                continue;
            }
            const bool valida = crl.compareTimeValidity(agora) == 0;
            const bool escolhidaValida = r.crl->compareTimeValidity(agora) == 0;
            if ((valida && !escolhidaValida) ||
                (valida == escolhidaValida && crl.thisUpdate() > r.crl->thisUpdate()))
                r.crl = crl;
        } catch (const std::exception&) {
            continue;
        }
    }
    return r;
}
}  // namespace

struct Certificate::Emissor {
    int status = StatusCertificado::OK;
    CertificateContext certificado;
};

std::optional<FileTime> Certificate::momentoVerificacao() const {
    if (dataVerifica_.empty()) return FileTime::now();
    // Callers write the verification date in UTC; it is read as UTC by every
    // check, validity included.
    return FileTime::fromText(dataVerifica_);
}

// ---- validity --------------------------------------------------------------

int Certificate::verificarValidade() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    const auto momento = momentoVerificacao();
    if (!momento) return StatusCertificado::DATAS_ILEGIVEIS;
    if (contexto_.notBefore() > *momento) return StatusCertificado::AINDA_NAO_VALIDO;
    if (*momento > contexto_.notAfter()) return StatusCertificado::EXPIRADO;
    return StatusCertificado::OK;
}

int Certificate::status() {
    const int validade = verificarValidade();
    if (validade < 0) return validade;
    const int revogacao = verificarCRL();
    if (revogacao < 0) return revogacao;
    return StatusCertificado::OK;
}

// ---- issuer and CRL lookup -------------------------------------------------

Certificate::Emissor Certificate::buscarEmissor(const std::vector<CertificateContext>& candidatos) const {
    Emissor r;
    for (const auto& c : candidatos)
        if (c && emiteCertificado(c, contexto_)) {
            r.certificado = c;
            return r;
        }
    for (std::size_t i = 1; i < cadeiaContextos_.size(); ++i)
        if (emiteCertificado(cadeiaContextos_[i], contexto_)) {
            r.certificado = cadeiaContextos_[i];
            return r;
        }
    for (const char* nome : {"CA", "Root"}) {
        std::optional<CertificateStore> repositorio;
        try {
            repositorio = CertificateStore::open(StoreScope::CurrentUser, nome);
        } catch (const std::exception&) {
            r.status = StatusCertificado::REPOSITORIO_NAO_ABRE;
            return r;
        }
        try {
            if (auto e = repositorio->findIssuerOf(contexto_)) {
                r.certificado = *e;
                return r;
            }
        } catch (const std::exception&) {
            r.status = StatusCertificado::EMISSOR_NAO_ENCONTRADO;
            return r;
        }
    }
    // Not found anywhere: the certificate stands as its own issuer, as on
    // Windows. A CRL found through it must still name the certificate's issuer
    // (buscarCrlDoEmissor), so a certificate that is not self-signed gets no
    // CRL here.
    r.certificado = contexto_;
    return r;
}

bool Certificate::crlServe(const OrvX509CRL& crl) const {
    if (crl.vazia()) return false;
    try {
        // A list that is complete proof for this certificate only (see
        // buscarCrlDoEmissor), whose issuer name has the same encoding as the
        // certificate's (CertCompareCertificateName).
        if (!orv::crypt::crlCovers(crl.getContexto(), contexto_)) return false;
        return crl.getContexto().issuer() == contexto_.issuer();
    } catch (const std::exception&) {
        return false;
    }
}

int Certificate::crlDoRepositorio(std::optional<CrlContext>* crl) const {
    const auto emissor = buscarEmissor({});
    if (emissor.status != StatusCertificado::OK) return emissor.status;
    const FileTime agora = FileTime::now();
    auto achada = buscarCrlDoEmissor(emissor.certificado, contexto_, agora);
    if (achada.status != StatusCertificado::OK) return achada.status;
    if (!achada.crl) return StatusCertificado::SEM_CRL;
    const int tempo = validadeTemporalCRL(*achada.crl, agora);
    if (tempo != StatusCertificado::OK) return tempo;
    *crl = std::move(achada.crl);
    return StatusCertificado::OK;
}

int Certificate::existeCRL() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    std::optional<CrlContext> crl;
    return crlDoRepositorio(&crl);
}

// ---- revocation ------------------------------------------------------------

void Certificate::limparRevogacao() {
    motivoRevogacao_.clear();
    dataRevogacao_.reset();
}

int Certificate::testeRevogacao(const OrvX509CRL& crl) {
    const auto entrada = crl.buscarRevogacao(contexto_);
    if (!entrada) return StatusCertificado::OK;
    dataRevogacao_ = entrada->dataRevogacao;
    for (const auto& ext : entrada->extensoes) {
        if (ext.oid != OID_MOTIVO_REVOGACAO) continue;
        // The reason is the last two hexadecimal digits of the extension's
        // value (ENUMERATED 0A 01 01 gives "01" for keyCompromise).
        const std::string hex = binarioParaHex(ext.value);
        motivoRevogacao_ = hex.size() >= 2 ? hex.substr(hex.size() - 2) : hex;
    }
    return StatusCertificado::REVOGADO;
}

int Certificate::verificarCRL() {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    limparRevogacao();

    if (!dataVerifica_.empty()) {
        // At a given date only a CRL attached by setCRL counts.
        if (!crl_) return StatusCertificado::SEM_CRL;
        const auto momento = momentoVerificacao();
        if (!momento) return StatusCertificado::DATA_INVALIDA;
        const int tempo = validadeTemporalCRL(crl_->getContexto(), *momento);
        if (tempo != StatusCertificado::OK) return tempo;
        if (!crlServe(*crl_)) return StatusCertificado::SEM_CRL;
        return testeRevogacao(*crl_);
    }

    if (crl_) {
        // Attached or found earlier: its signature was checked then.
        const int tempo = validadeTemporalCRL(crl_->getContexto(), FileTime::now());
        if (tempo != StatusCertificado::OK) return tempo;
        if (!crlServe(*crl_)) return StatusCertificado::SEM_CRL;
        return testeRevogacao(*crl_);
    }

    std::optional<CrlContext> escolhida;
    if (const int achada = crlDoRepositorio(&escolhida); achada != StatusCertificado::OK) return achada;
    try {
        crl_ = std::make_unique<OrvX509CRL>(*escolhida);
    } catch (const std::exception&) {
        crl_.reset();
        return StatusCertificado::SEM_CRL;
    }
    return testeRevogacao(*crl_);
}

std::string Certificate::getDataRevogacao() const {
    return dataRevogacao_ ? OrvX509CRL::formatarData(*dataRevogacao_) : std::string();
}

int Certificate::setCRL(const OrvX509CRL& crl, const std::vector<CertificateContext>& emissoresPossiveis) {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    if (!crlServe(crl)) return StatusCertificado::CRL_NAO_SERVE;
    // Only a CRL whose signature verifies with the issuer's key is attached.
    const auto emissor = buscarEmissor(emissoresPossiveis);
    if (emissor.status != StatusCertificado::OK) return StatusCertificado::CRL_NAO_SERVE;
    try {
        if (!crl.getContexto().isSignedBy(emissor.certificado)) return StatusCertificado::CRL_NAO_SERVE;
    } catch (const std::exception&) {
        return StatusCertificado::CRL_NAO_SERVE;
    }
    const auto momento = momentoVerificacao();
    if (!momento) return StatusCertificado::CRL_NAO_SERVE;
    if (validadeTemporalCRL(crl.getContexto(), *momento) != StatusCertificado::OK)
        return StatusCertificado::CRL_NAO_SERVE;
    try {
        crl_ = std::make_unique<OrvX509CRL>(crl.getContexto());
    } catch (const std::exception&) {
        return StatusCertificado::CRL_NAO_SERVE;
    }
    if (dataVerifica_.empty()) {
        // Offered to the user's "CA" store; the outcome does not change the
        // result (an equal or newer CRL may already be there).
        try {
            CertificateStore::open(StoreScope::CurrentUser, "CA")
                .addCrl(crl.getContexto(), orv::crypt::AddDisposition::Newer, &emissor.certificado);
        } catch (const std::exception&) {
        }
    }
    return StatusCertificado::OK;
}

// ---- chain -----------------------------------------------------------------

std::string Certificate::getHashContexto(const CertificateContext& contexto) {
    return contexto ? contexto.thumbprint() : std::string();
}

int Certificate::verificarCadeiaCertificacao() {
    cadeia_.clear();
    cadeiaContextos_.clear();
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    const auto momento = momentoVerificacao();
    if (!momento) return StatusCertificado::DATA_INVALIDA;

    orv::crypt::ChainParameters parametros;
    parametros.time = *momento;
    parametros.revocation = orv::crypt::RevocationCheck::None;
    orv::crypt::ChainResult resultado;
    try {
        resultado = orv::crypt::ChainEngine::build(contexto_, parametros);
    } catch (const std::exception&) {
        return StatusCertificado::CADEIA_NAO_CONSTRUIDA;
    }
    if (resultado.elements.empty()) return StatusCertificado::CADEIA_NAO_CONSTRUIDA;

    for (const auto& e : resultado.elements) {
        cadeia_.emplace_back(e.certificate.thumbprint(), e.infoStatus, e.errorStatus);
        cadeiaContextos_.push_back(e.certificate);
    }

    // Issuers found while building go to the user's stores for later
    // lookups: "CA" for intermediates. A self-signed issuer goes to "Root"
    // only when the engine already trusts it, and then through the
    // confirmation gate; an untrusted root is never added.
    for (std::size_t i = 1; i < resultado.elements.size(); ++i) {
        const auto& e = resultado.elements[i];
        const bool autoAssinado = (e.infoStatus & orv::crypt::trust::IsSelfSigned) != 0;
        try {
            if (!autoAssinado) {
                CertificateStore::open(StoreScope::CurrentUser, "CA")
                    .add(e.certificate, orv::crypt::AddDisposition::New);
                continue;
            }
            if (e.errorStatus & orv::crypt::trust::UntrustedRoot) continue;
            auto raiz = CertificateStore::open(StoreScope::CurrentUser, "Root");
            if (raiz.findBySha1(e.certificate.sha1())) continue;
            raiz.add(e.certificate, orv::crypt::AddDisposition::New);
        } catch (const std::exception&) {
            // Already present, refused by the gate or the store: the chain's
            // result is not affected.
        }
    }
    return static_cast<std::int32_t>(resultado.errorStatus);
}

std::int32_t Certificate::getStatusCadeiaCertificacao(std::size_t i) const {
    if (i >= cadeia_.size()) return StatusCertificado::INDICE_INVALIDO;
    return static_cast<std::int32_t>(cadeia_[i].getStatusInfo());
}

std::int32_t Certificate::getErrorCadeiaCertificacao(std::size_t i) const {
    // 64 (revocation status unknown) for an index past the chain, as the
    // system answers.
    if (i >= cadeia_.size()) return 64;
    return static_cast<std::int32_t>(cadeia_[i].getStatusErro());
}

std::string Certificate::getHashCadeiaCertificacao(std::size_t i) const {
    return i < cadeia_.size() ? cadeia_[i].getHash() : std::string();
}

}  // namespace orv::certlib
