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


// CRL numbers are non-negative INTEGERs: compared by value.
int compararNumero(const orv::crypt::Bytes& a, const orv::crypt::Bytes& b) {
    auto semZeros = [](const orv::crypt::Bytes& v) {
        std::size_t i = 0;
        while (i + 1 < v.size() && v[i] == 0) ++i;
        return orv::crypt::Bytes(v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    };
    const auto x = semZeros(a), y = semZeros(b);
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    if (x == y) return 0;
    return x < y ? -1 : 1;
}

// The error bits of name constraints. RFC 5280 (6.1.3 (b), (c)) does not
// apply name constraints to a self-issued certificate inside a path, so a
// self-issued CA (a key rollover) judged as an issuer is not held to them.
constexpr std::uint32_t BITS_RESTRICAO_NOMES =
    orv::crypt::trust::InvalidNameConstraints | orv::crypt::trust::NotSupportedNameConstraint |
    orv::crypt::trust::NotDefinedNameConstraint | orv::crypt::trust::NotPermittedNameConstraint |
    orv::crypt::trust::ExcludedNameConstraint;

// The chain of `certificado` at `momento` (no revocation looked at).
std::optional<orv::crypt::ChainResult> cadeiaEm(const CertificateContext& certificado, FileTime momento,
                                                const std::vector<CertificateContext>& extras) {
    try {
        orv::crypt::ChainParameters parametros;
        parametros.time = momento;
        parametros.revocation = orv::crypt::RevocationCheck::None;
        parametros.extraCertificates = extras;
        auto r = orv::crypt::ChainEngine::build(certificado, parametros);
        if (r.elements.empty()) return std::nullopt;
        return r;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether a built chain has no fault; `comoEmissor` when its first element is
// judged as the issuer of another certificate (an element inside a path).
bool cadeiaSemFalha(const orv::crypt::ChainResult& r, bool comoEmissor) {
    if (r.errorStatus == 0) return true;
    const auto& primeiro = r.elements.front().certificate;
    bool autoEmitido = false;
    try {
        autoEmitido = comoEmissor && primeiro.subject().equalsCanonical(primeiro.issuer());
    } catch (const std::exception&) {
    }
    if (!autoEmitido) return false;
    for (std::size_t i = 1; i < r.elements.size(); ++i)
        if (r.elements[i].errorStatus & BITS_RESTRICAO_NOMES) return false;
    return (r.errorStatus & ~BITS_RESTRICAO_NOMES) == 0;
}

// The trust anchor at the top of `certificado`'s chain at `momento`, when the
// chain has no fault (`comoEmissor`: see cadeiaSemFalha); nullopt otherwise.
std::optional<orv::crypt::Sha1Hash> ancoraConfiavel(const CertificateContext& certificado, FileTime momento,
                                                    const std::vector<CertificateContext>& extras,
                                                    bool comoEmissor) {
    const auto r = cadeiaEm(certificado, momento, extras);
    if (!r || !cadeiaSemFalha(*r, comoEmissor)) return std::nullopt;
    return r->elements.back().certificate.sha1();
}

// The CRL signers whose own paths are being checked on this thread: a
// signer's check that needs, further down, the check of a signer already on
// the way (or that nests deeper than any real hierarchy) fails, so that no
// list ever vouches for itself.
thread_local std::vector<orv::crypt::Sha1Hash> assinantesEmExame;
constexpr std::size_t PROFUNDIDADE_MAXIMA_ASSINANTES = 4;

class ExameDeAssinante {
public:
    explicit ExameDeAssinante(const orv::crypt::Sha1Hash& sha1) {
        if (assinantesEmExame.size() >= PROFUNDIDADE_MAXIMA_ASSINANTES) return;
        if (std::find(assinantesEmExame.begin(), assinantesEmExame.end(), sha1) != assinantesEmExame.end()) return;
        assinantesEmExame.push_back(sha1);
        aceito_ = true;
    }
    ~ExameDeAssinante() {
        if (aceito_) assinantesEmExame.pop_back();
    }
    ExameDeAssinante(const ExameDeAssinante&) = delete;
    ExameDeAssinante& operator=(const ExameDeAssinante&) = delete;
    bool aceito() const { return aceito_; }

private:
    bool aceito_ = false;
};

// The trust anchor of the path of a CRL signer that is not the certificate's
// issuer (another key or a separate CRL-signing certificate of the issuer),
// when that path holds at the moment, revocation included (RFC 5280 6.3.3
// (f)): the chain without fault, and every element below the anchor not
// revoked by its own issuer's CRL and with that CRL at hand. nullopt
// otherwise, and always for a check nested in itself.
std::optional<orv::crypt::Sha1Hash> ancoraDoAssinante(const CertificateContext& assinante, FileTime momento,
                                                      const std::vector<CertificateContext>& extras,
                                                      const std::string& dataVerifica) {
    ExameDeAssinante exame(assinante.sha1());
    if (!exame.aceito()) return std::nullopt;
    const auto r = cadeiaEm(assinante, momento, extras);
    if (!r || !cadeiaSemFalha(*r, false)) return std::nullopt;
    for (std::size_t i = 0; i + 1 < r->elements.size(); ++i) {
        try {
            Certificate elemento(r->elements[i].certificate);
            elemento.setDataVerifica(dataVerifica);
            if (elemento.verificarCRL() != StatusCertificado::OK) return std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return r->elements.back().certificate.sha1();
}

// Every certificate named as the certificate's issuer that may have signed
// its issuer's CRLs: the ones given (carried in a signature) and those of the
// user's "CA" and "Root" stores.
std::vector<CertificateContext> certificadosDoNomeEmissor(const CertificateContext& certificado,
                                                          const std::vector<CertificateContext>& dados) {
    std::vector<CertificateContext> r;
    for (const auto& c : dados)
        if (c && c.subject().equalsCanonical(certificado.issuer())) r.push_back(c);
    for (const char* nome : {"CA", "Root"}) {
        try {
            auto achados = CertificateStore::open(StoreScope::CurrentUser, nome, {.readOnly = true})
                               .findBySubject(certificado.issuer());
            r.insert(r.end(), achados.begin(), achados.end());
        } catch (const std::exception&) {
        }
    }
    return r;
}

// Whether `crl` is the issuer's word on `certificado`: it names the
// certificate's issuer (canonical comparison, as chains are built) and its
// signature verifies with a key that may sign CRLs (CrlContext::isSignedBy):
// the issuer's own, or that of another certificate of the issuer's name (a
// rolled-over key, a separate CRL signing certificate) whose own path holds,
// its revocation included, and ends at the issuer's trust anchor. A list
// signed by a revoked or unusable signer proves nothing.
bool crlDoEmissor(const CrlContext& crl, const CertificateContext& certificado, const CertificateContext& emissor,
                  const std::vector<CertificateContext>& dados, FileTime momento, const std::string& dataVerifica) {
    try {
        if (!crl.issuer().equalsCanonical(certificado.issuer())) return false;
        if (emissor && crl.isSignedBy(emissor)) return true;
        std::optional<std::optional<orv::crypt::Sha1Hash>> ancoraEmissor;
        for (const auto& outro : certificadosDoNomeEmissor(certificado, dados)) {
            if (emissor && outro.sha1() == emissor.sha1()) continue;
            if (!crl.isSignedBy(outro)) continue;
            if (!ancoraEmissor)
                ancoraEmissor = emissor ? ancoraConfiavel(emissor, momento, dados, true) : std::nullopt;
            if (!*ancoraEmissor) return false;
            const auto ancoraOutro = ancoraDoAssinante(outro, momento, dados, dataVerifica);
            if (ancoraOutro && *ancoraOutro == **ancoraEmissor) return true;
        }
    } catch (const std::exception&) {
    }
    return false;
}

// Whether list `a` is more recent than `b`: a later thisUpdate, or on the
// same thisUpdate a higher CRL number (a list with a number over one
// without). The newest list at hand decides, whatever order the lists were
// gathered in.
bool maisRecente(const CrlContext& a, const CrlContext& b) {
    if (b.thisUpdate() < a.thisUpdate()) return true;
    if (a.thisUpdate() < b.thisUpdate()) return false;
    const auto na = a.crlNumber(), nb = b.crlNumber();
    if (!na) return false;
    if (!nb) return true;
    return compararNumero(*na, *nb) > 0;
}

// Whether a list tells the certificate's state at `momento`. Now: it must be
// current (thisUpdate <= now <= nextUpdate). At a date in the past: current
// then, or issued after it (a later list still lists what was revoked
// before; entries dated after the moment are passed over when read).
bool provaEstadoEm(const CrlContext& crl, FileTime momento, bool naData) {
    const int c = crl.compareTimeValidity(momento);
    if (c == 0) return true;
    return naData && c < 0;
}

}  // namespace

// The lists that decide a revocation check: a complete base and, when one is
// at hand, a delta to apply over it.
struct Certificate::CrlsEscolhidas {
    int status = StatusCertificado::SEM_CRL;
    std::optional<CrlContext> base;
    std::optional<CrlContext> delta;
};

Certificate::CrlsEscolhidas Certificate::escolherCrls(const std::vector<CrlOfertada>& ofertadas,
                                                      const CertificateContext& emissor,
                                                      const std::vector<CertificateContext>& dados, FileTime momento,
                                                      bool naData) const {
    CrlsEscolhidas r;
    auto confere = [&](const CrlOfertada& o) {
        return o.verificada || crlDoEmissor(o.crl, contexto_, emissor, dados, momento, dataVerifica_);
    };
    // Bases: complete proof for this certificate (crlCovers: no delta, no
    // list for another part of the issuer's certificates, no critical
    // extension we do not understand). The newest that tells the state at the
    // moment wins; without one, the best of the rest gives the time fault.
    std::optional<CrlContext> foraDoTempo;
    for (const auto& o : ofertadas) {
        try {
            if (!orv::crypt::crlCovers(o.crl, contexto_) || !confere(o)) continue;
            if (provaEstadoEm(o.crl, momento, naData)) {
                if (!r.base || maisRecente(o.crl, *r.base)) r.base = o.crl;
            } else if (!foraDoTempo || foraDoTempo->thisUpdate() < o.crl.thisUpdate()) {
                foraDoTempo = o.crl;
            }
        } catch (const std::exception&) {
        }
    }
    if (!r.base) {
        if (foraDoTempo) r.status = validadeTemporalCRL(*foraDoTempo, momento);
        return r;
    }
    r.status = StatusCertificado::OK;
    // A delta over that base (same scope, BaseCRLNumber not after the base's
    // number, a later number than the base's). Without a number on the base
    // no delta can be placed over it.
    const auto numeroBase = r.base->crlNumber();
    if (!numeroBase) return r;
    for (const auto& o : ofertadas) {
        try {
            if (!o.crl.isDelta()) continue;
            if (o.crl.deltaCoverageOf(contexto_) != orv::crypt::CrlCoverage::Covers) continue;
            const auto baseDoDelta = o.crl.baseCrlNumber();
            const auto numeroDelta = o.crl.crlNumber();
            if (!baseDoDelta || !numeroDelta) continue;
            if (compararNumero(*baseDoDelta, *numeroBase) > 0 || compararNumero(*numeroDelta, *numeroBase) <= 0) continue;
            if (!provaEstadoEm(o.crl, momento, naData) || !confere(o)) continue;
            if (!r.delta || maisRecente(o.crl, *r.delta)) r.delta = o.crl;
        } catch (const std::exception&) {
        }
    }
    return r;
}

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
        // escolherCrls), naming the certificate's issuer by the rule chains
        // are built with (case and blanks folded, RFC 5280 section 7.1).
        if (!orv::crypt::crlCovers(crl.getContexto(), contexto_)) return false;
        return crl.getContexto().issuer().equalsCanonical(contexto_.issuer());
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<Certificate::CrlOfertada> Certificate::crlsDoRepositorio(int* status) const {
    std::vector<CrlOfertada> r;
    try {
        for (auto& crl : CertificateStore::open(StoreScope::CurrentUser, "CA").findCrlsNamingIssuerOf(contexto_))
            r.push_back({std::move(crl), false});
    } catch (const std::exception&) {
        *status = StatusCertificado::REPOSITORIO_NAO_ABRE;
    }
    return r;
}

int Certificate::crlDoRepositorio(std::optional<CrlContext>* crl) const {
    const auto emissor = buscarEmissor({});
    if (emissor.status != StatusCertificado::OK) return emissor.status;
    int status = StatusCertificado::OK;
    const auto ofertadas = crlsDoRepositorio(&status);
    if (status != StatusCertificado::OK) return status;
    const FileTime agora = FileTime::now();
    auto escolha = escolherCrls(ofertadas, emissor.certificado, {}, agora, false);
    if (escolha.status != StatusCertificado::OK) return escolha.status;
    *crl = std::move(escolha.base);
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

int Certificate::testeRevogacao(const OrvX509CRL& crl, const std::optional<CrlContext>& delta,
                                std::optional<FileTime> momento) {
    std::optional<OrvX509CRL::EntradaRevogada> entrada = crl.buscarRevogacao(contexto_);
    if (delta) {
        // The delta's word is the newer one: its entry revokes, and
        // removeFromCRL (8) lifts a hold that the base lists.
        const OrvX509CRL lista(*delta);
        if (auto nova = lista.buscarRevogacao(contexto_)) {
            if (nova->motivo && *nova->motivo == 8) return StatusCertificado::OK;
            entrada = std::move(nova);
        }
    }
    if (!entrada) return StatusCertificado::OK;
    if (entrada->motivo && *entrada->motivo == 8) return StatusCertificado::OK;
    // At a date in the past, a revocation dated after it did not yet hold.
    if (momento && *momento < entrada->dataRevogacao.getFileTime()) return StatusCertificado::OK;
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
    const bool naData = !dataVerifica_.empty();
    const auto momento = momentoVerificacao();
    // An unreadable date with nothing attached is still "no CRL", as it was.
    if (!momento) return crl_ ? StatusCertificado::DATA_INVALIDA : StatusCertificado::SEM_CRL;

    std::vector<CrlOfertada> ofertadas;
    // Attached lists (and one found before) had their signature checked then.
    for (const auto& anexada : crlsAnexadas_) ofertadas.push_back({anexada, true});
    if (crl_) ofertadas.push_back({crl_->getContexto(), true});

    const auto emissor = buscarEmissor({});
    if (!naData && !crl_ && emissor.status != StatusCertificado::OK) return emissor.status;
    if (emissor.status == StatusCertificado::OK) {
        int status = StatusCertificado::OK;
        auto daLoja = crlsDoRepositorio(&status);
        if (status != StatusCertificado::OK && !naData && !crl_) return status;
        // The store's lists stand beside the attached ones: the newest that
        // tells the state at the moment decides (a signature may carry an
        // older list, still current, than the one that revokes its signer).
        for (auto& o : daLoja) ofertadas.push_back(std::move(o));
    }
    const CertificateContext assinante = emissor.status == StatusCertificado::OK ? emissor.certificado
                                                                                  : CertificateContext();
    auto escolha = escolherCrls(ofertadas, assinante, {}, *momento, naData);
    if (escolha.status != StatusCertificado::OK) {
        if (naData && escolha.status == StatusCertificado::CRL_AINDA_NAO_VALIDA) return StatusCertificado::SEM_CRL;
        return escolha.status;
    }
    if (!crl_ || !(crl_->getContexto() == *escolha.base)) {
        try {
            crl_ = std::make_unique<OrvX509CRL>(*escolha.base);
        } catch (const std::exception&) {
            crl_.reset();
            return StatusCertificado::SEM_CRL;
        }
    }
    return testeRevogacao(*crl_, escolha.delta, naData ? momento : std::nullopt);
}

std::string Certificate::getDataRevogacao() const {
    return dataRevogacao_ ? OrvX509CRL::formatarData(*dataRevogacao_) : std::string();
}

int Certificate::setCRL(const OrvX509CRL& crl, const std::vector<CertificateContext>& emissoresPossiveis) {
    if (!contexto_) return StatusCertificado::SEM_CONTEXTO;
    if (!crlServe(crl)) return StatusCertificado::CRL_NAO_SERVE;
    const auto momento = momentoVerificacao();
    if (!momento) return StatusCertificado::CRL_NAO_SERVE;
    // Only a CRL whose signature verifies with a key of the issuer that may
    // sign CRLs is attached.
    const auto emissor = buscarEmissor(emissoresPossiveis);
    if (emissor.status != StatusCertificado::OK) return StatusCertificado::CRL_NAO_SERVE;
    if (!crlDoEmissor(crl.getContexto(), contexto_, emissor.certificado, emissoresPossiveis, *momento, dataVerifica_))
        return StatusCertificado::CRL_NAO_SERVE;
    // Now the list must be current; at a date it must tell the state then.
    if (!provaEstadoEm(crl.getContexto(), *momento, !dataVerifica_.empty())) return StatusCertificado::CRL_NAO_SERVE;
    try {
        crl_ = std::make_unique<OrvX509CRL>(crl.getContexto());
        const auto& novo = crl.getContexto();
        if (std::none_of(crlsAnexadas_.begin(), crlsAnexadas_.end(),
                         [&](const CrlContext& c) { return c.sha1() == novo.sha1(); }))
            crlsAnexadas_.push_back(novo);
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
