/*
 * Wraps one signing-server ICertificado for the desktop. Both constructors either make or adopt
 * the server object and then fill the key-usage and purpose wrappers once. Plain getters fall back
 * to a fixed answer when `cert_` is null, while the operations that go through `exigirObjeto`
 * throw `ErroDesktop` instead. The certification path, the root thumbprint with its two flags, and
 * the CRL wrapper are worked out on first request and cached in members. `carregarCadeia` and
 * `verificarRaiz` both count the path through `contarCadeia`, which can run the server's path
 * check first.
 */
#include "desktop/core/wrappers/TOrvCertificado.h"

#include <charconv>
#include <utility>

#include "desktop/core/wrappers/ChamadaCom.h"
#include "platform/com/Bstr.h"
#include "signing-server/interfaces/OrvSignerComIds.h"

namespace orv::desktop {

using orv::signing::ICertificado;
using detalhe::numero;
using detalhe::texto;

TOrvCertificado::TOrvCertificado(const std::string& thumbprint, std::shared_ptr<const ContextoCom> contexto)
    : contexto_(std::move(contexto)) {
    // The object is created and loaded with the thumbprint before `carregarUsos`, because the
    // usage counts are asked of the loaded certificate.
    cert_ = contexto_->criar<ICertificado>(orv::signing::CLSID_Certificado, "CoCertificado");
    const orv::com::Bstr hash(thumbprint);
    detalhe::chamar(cert_.get(), &ICertificado::inicialize, "ICertificado.inicialize", hash.get());
    carregarUsos();
}

TOrvCertificado::TOrvCertificado(orv::com::ComPtr<ICertificado> certificado,
                                 std::shared_ptr<const ContextoCom> contexto)
    : contexto_(std::move(contexto)), cert_(std::move(certificado)) {
    // A null `certificado` is kept as is; `carregarUsos` then gets 0 from both count fallbacks and
    // leaves both usage wrappers null.
    carregarUsos();
}

std::unique_ptr<TOrvCertificado> TOrvCertificado::CreateFromInterface(orv::com::ComPtr<ICertificado> certificado,
                                                                      std::shared_ptr<const ContextoCom> contexto) {
    // Plain `new` is needed because this constructor is protected, so `std::make_unique` could not
    // reach it.
    return std::unique_ptr<TOrvCertificado>(new TOrvCertificado(std::move(certificado), std::move(contexto)));
}

TOrvCertificado::~TOrvCertificado() {
    // The path elements and the CRL wrapper are dropped first, so their own destructors run while
    // this object has not yet been finalized.
    cadeia_.clear();
    crl_.reset();
    if (cert_) cert_->finalize();  // a destructor has nobody to report to
}

// Returns a usable pointer or throws with E_POINTER, for example "ICertificado.isAC: no
// certificate object".
ICertificado* TOrvCertificado::exigirObjeto(const char* operacao) const {
    if (!cert_) throw ErroDesktop(std::string("ICertificado.") + operacao + ": no certificate object", orv::com::E_POINTER);
    return cert_.get();
}

// Forwarders with their "without object" answer.
#define ORV_TEXTO(nome)                                                             \
    std::string TOrvCertificado::nome() const {                                      \
        return cert_ ? texto(cert_.get(), &ICertificado::nome, "ICertificado." #nome) \
                     : std::string();                                                \
    }
// Each expansion defines one getter that returns "" without an object; `#nome` makes the call
// label, e.g. "ICertificado.getAssunto".
ORV_TEXTO(getIdCertificado)
ORV_TEXTO(getNumeroSerial)
ORV_TEXTO(getAssunto)
ORV_TEXTO(getAssuntoCN)
ORV_TEXTO(getAssuntoO)
ORV_TEXTO(getAssuntoOU)
ORV_TEXTO(getAssuntoL)
ORV_TEXTO(getAssuntoS)
ORV_TEXTO(getAssuntoC)
ORV_TEXTO(getAssuntoE)
ORV_TEXTO(getEmissorCN)
ORV_TEXTO(getDataTermino)
ORV_TEXTO(getDataInicio)
ORV_TEXTO(getRFC822Name)
ORV_TEXTO(getCPF)
ORV_TEXTO(getRG)
ORV_TEXTO(getDataNascimentoTitular)
ORV_TEXTO(getNIS)
ORV_TEXTO(getCNPJ)
ORV_TEXTO(getNomeResponsavel)
ORV_TEXTO(getTituloEleitor)
ORV_TEXTO(getZonaEleitoral)
ORV_TEXTO(getSecaoEleitoral)
ORV_TEXTO(getMunicipioUF)
#undef ORV_TEXTO

#define ORV_NUMERO(nome, metodo, semObjeto)                                                   \
    int TOrvCertificado::nome() const {                                                        \
        return cert_ ? numero(cert_.get(), &ICertificado::metodo, "ICertificado." #metodo) : semObjeto; \
    }
ORV_NUMERO(getCountOIDSubjectAlternativeName, getCountOIDSubjectAlternativeName, 0)
ORV_NUMERO(getTamanhoChave, getTamanhoChave, 0)
ORV_NUMERO(status, status, -2)
ORV_NUMERO(getCountUsoChaves, getCountUsoChaves, 0)
ORV_NUMERO(getCountFinalidades, getCountFinalidades, 0)
ORV_NUMERO(getCountEndCRL, getCountEndCRL, 0)
ORV_NUMERO(verificarCadeiaCertificacao, verificarCadeiaCertificacao, -1)
#undef ORV_NUMERO

std::string TOrvCertificado::getOIDSubjectAlternativeName(int indice) const {
    // The index reaches the server unchecked.
    return cert_ ? texto(cert_.get(), &ICertificado::getOIDSubjectAlternativeName,
                         "ICertificado.getOIDSubjectAlternativeName", indice)
                 : std::string();
}

std::string TOrvCertificado::getUsoChaves(int indice) const {
    return cert_ ? texto(cert_.get(), &ICertificado::getUsoChaves, "ICertificado.getUsoChaves", indice) : std::string();
}

std::string TOrvCertificado::getFinalidades(int indice) const {
    return cert_ ? texto(cert_.get(), &ICertificado::getFinalidades, "ICertificado.getFinalidades", indice)
                 : std::string();
}

int TOrvCertificado::setDataVerifica(const std::string& data) const {
    // Without an object this returns 0 and builds no BSTR.
    if (!cert_) return 0;
    const orv::com::Bstr d(data);
    return numero(cert_.get(), &ICertificado::setDataVerifica, "ICertificado.setDataVerifica", d.get());
}

bool TOrvCertificado::isAutoAssinada() const {
    // Only an answer of exactly 1 reads as true; 0, 2 or any negative code all give false.
    return cert_ && numero(cert_.get(), &ICertificado::isAutoAssinada, "ICertificado.isAutoAssinada") == 1;
}

bool TOrvCertificado::isRestricaoCaminho() const {
    // Any non-zero answer, a negative code included, reads as true.
    return cert_ && numero(cert_.get(), &ICertificado::isRestricaoCaminho, "ICertificado.isRestricaoCaminho") != 0;
}

std::string TOrvCertificado::getTipoICPBrasil() const {
    if (!cert_) return std::string();
    static const char* const kTipos[] = {"A1", "A2", "A3", "A4", "S1", "S2", "S3", "S4"};
    const int tipo = numero(cert_.get(), &ICertificado::getTipoICPBrasil, "ICertificado.getTipoICPBrasil");
    // Answers 1 to 8 index the table from zero: 3 gives kTipos[2], "A3", and 8 gives "S4"; 0, 9 or
    // a negative code give "".
    return (tipo >= 1 && tipo <= 8) ? kTipos[tipo - 1] : std::string();
}

bool TOrvCertificado::isAC() const {
    // Unlike the forwarding getters, this throws without an object.
    return numero(exigirObjeto("isAC"), &ICertificado::isAC, "ICertificado.isAC") == 1;
}

bool TOrvCertificado::verificarValidade() const {
    return numero(exigirObjeto("verificarValidade"), &ICertificado::verificarValidade,
                  "ICertificado.verificarValidade") == 1;
}

int TOrvCertificado::baixarCRL() const {
    return numero(exigirObjeto("baixarCRL"), &ICertificado::baixarCRL, "ICertificado.baixarCRL");
}

int TOrvCertificado::existeCRL() const {
    return numero(exigirObjeto("existeCRL"), &ICertificado::existeCRL, "ICertificado.existeCRL");
}

void TOrvCertificado::mostrarCertificado() const {
    // The number returned is discarded.
    numero(exigirObjeto("mostrarCertificado"), &ICertificado::mostrarCertificado, "ICertificado.mostrarCertificado");
}

std::string TOrvCertificado::getMotivoRevogacao() const {
    return texto(exigirObjeto("getMotivoRevogacao"), &ICertificado::getMotivoRevogacao,
                 "ICertificado.getMotivoRevogacao");
}

std::string TOrvCertificado::getDataRevogacao() const {
    return texto(exigirObjeto("getDataRevogacao"), &ICertificado::getDataRevogacao, "ICertificado.getDataRevogacao");
}

TOrvCRL* TOrvCertificado::getLCR() {
    ICertificado* c = exigirObjeto("getLCR");
    // The wrapper is made only once; later revocation checks do not replace it.
    if (!crl_) {
        orv::com::ComPtr<orv::signing::ICRL> crl;
        // A failed HRESULT throws here before any wrapper exists.
        verificarHResult(c->getLCR(crl.put()), "ICertificado.getLCR");
        // When the server hands back a null CRL, `crl_` stays empty, so the next call asks the
        // server again.
        if (crl) crl_ = TOrvCRL::CreateFromInterface(std::move(crl));
    }
    return crl_.get();
}

int TOrvCertificado::setCRL(const TOrvCRL& crl) const {
    // Only the interface pointer is passed, and the caller keeps ownership of `crl`.
    return numero(exigirObjeto("setCRL"), &ICertificado::setCRL, "ICertificado.setCRL", crl.getInterface());
}

// A count of zero or a negative code leaves that wrapper null, so `getUsoChave` or
// `getUsoExtendido` returns null.
void TOrvCertificado::carregarUsos() {
    const int usos = getCountUsoChaves();
    if (usos > 0) {
        usoChave_ = std::make_unique<TOrvUsoChave>();
        for (int i = 0; i < usos; ++i) usoChave_->adicionar(getUsoChaves(i));
    }
    const int finalidades = getCountFinalidades();
    if (finalidades > 0) {
        usoExtendido_ = std::make_unique<TOrvUsoExtendido>();
        for (int i = 0; i < finalidades; ++i) usoExtendido_->adicionar(getFinalidades(i));
    }
}

const std::vector<std::unique_ptr<TOrvCertificadoCadeia>>& TOrvCertificado::getCadeia() {
    // Only a non-empty vector counts as cached, so a path that produced no elements is asked of
    // the server again on every call.
    if (cadeia_.empty()) carregarCadeia();
    return cadeia_;
}

int TOrvCertificado::contarCadeia() {
    ICertificado* c = cert_.get();
    int n = numero(c, &ICertificado::getCountCertificadosCadeia, "ICertificado.getCountCertificadosCadeia");
    // When the server holds no path yet, its path check runs and its status is ignored; only the
    // recount matters. Example: 0, then check, then 3 returns 3.
    if (n < 1) {
        verificarCadeiaCertificacao();
        n = numero(c, &ICertificado::getCountCertificadosCadeia, "ICertificado.getCountCertificadosCadeia");
    }
    return n;
}

void TOrvCertificado::carregarCadeia() {
    if (!cert_) return;
    try {
        ICertificado* c = cert_.get();
        const int n = contarCadeia();
        for (int i = 0; i < n; ++i) {
            const std::string hash =
                texto(c, &ICertificado::getHashCadeiaCertificacao, "ICertificado.getHashCadeiaCertificacao", i);
            // Each element is built through the thumbprint constructor, so it gets its own server
            // object and its own usage wrappers.
            auto elemento = std::make_unique<TOrvCertificadoCadeia>(hash, contexto_);
            // The status and error for position `i` come from this certificate's path, not from
            // the element's own object.
            elemento->setStatusCadeia(numero(c, &ICertificado::getStatusCadeiaCertificacao,
                                             "ICertificado.getStatusCadeiaCertificacao", i));
            elemento->setErroCadeia(numero(c, &ICertificado::getErrorCadeiaCertificacao,
                                           "ICertificado.getErrorCadeiaCertificacao", i));
            cadeia_.push_back(std::move(elemento));
        }
    } catch (const std::exception&) {
        // A path certificate that cannot be opened ends the path there: the
        // elements made so far are what the windows and the checker show.
    }
}

void TOrvCertificado::verificarRaiz() {
    // The flag is set before anything can fail, so a null object or a thrown error is never
    // retried and the flags stay false.
    raizesTestadas_ = true;
    if (!cert_) return;
    try {
        ICertificado* c = cert_.get();
        const int n = contarCadeia();
        if (n < 1) return;
        // The root is the last index: with n = 3 it reads index 2.
        hashRaiz_ = texto(c, &ICertificado::getHashCadeiaCertificacao, "ICertificado.getHashCadeiaCertificacao", n - 1);
        raizICPBrasil_ = contexto_->catalogo->isRaizICPBrasil(hashRaiz_);
        // If a catalogue call throws, `hashRaiz_` may already be set while the flags keep their
        // false default.
        raizOrv_ = contexto_->catalogo->isRaizOrv(hashRaiz_);
    } catch (const std::exception&) {
        // The flags keep what was set: a path that cannot be read ends at no known root.
    }
}

const std::string& TOrvCertificado::getHashRaiz() {
    if (!raizesTestadas_) verificarRaiz();
    return hashRaiz_;
}

bool TOrvCertificado::isRaizICPBrasil() {
    if (!raizesTestadas_) verificarRaiz();
    return raizICPBrasil_;
}

bool TOrvCertificado::isRaizOrv() {
    if (!raizesTestadas_) verificarRaiz();
    return raizOrv_;
}

}  // namespace orv::desktop
