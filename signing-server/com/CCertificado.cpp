#include "signing-server/com/CCertificado.h"

#include <openssl/crypto.h>

#include <new>

#include "platform/com/ComPtr.h"
#include "signing-server/com/CCRL.h"

namespace orv::signing::com {

using orv::certlib::Certificate;

namespace {

constexpr int kNaoInicializado = status::ERRO_NAO_INICIALIZADO;
// A CRL that cannot be attached to the certificate.
constexpr int kCrlNaoServe = -710;

// Overwrites a secret's bytes before its memory goes back to the heap.
void apagar(std::string& segredo) noexcept {
    if (!segredo.empty()) OPENSSL_cleanse(segredo.data(), segredo.size());
    segredo.clear();
}

// A secret BSTR argument as UTF-8 in a holder that wipes itself.
struct TextoSecreto {
    std::string valor;
    explicit TextoSecreto(BSTR texto) : valor(textoDe(texto)) {}
    ~TextoSecreto() { apagar(valor); }
    TextoSecreto(const TextoSecreto&) = delete;
    TextoSecreto& operator=(const TextoSecreto&) = delete;
};

// The certificate keeps its proxy credentials in plain strings: overwrite
// them in place (an assignment of the same length reuses the buffer) before
// they are replaced or the certificate is released.
void apagarSenha(Certificate& certificado) noexcept {
    try {
        std::string senha = certificado.getSenhaProxy();
        certificado.setSenhaProxy(std::string(senha.size(), '\0'));
        apagar(senha);
    } catch (...) {
    }
}

void apagarLogin(Certificate& certificado) noexcept {
    try {
        std::string login = certificado.getLoginProxy();
        certificado.setLoginProxy(std::string(login.size(), '\0'));
        apagar(login);
    } catch (...) {
    }
}

void apagarCredenciais(Certificate& certificado) noexcept {
    apagarSenha(certificado);
    apagarLogin(certificado);
}

}  // namespace

CCertificado::~CCertificado() { trocarCertificado(nullptr); }

void CCertificado::trocarCertificado(std::unique_ptr<Certificate> novo) noexcept {
    if (certificado_) apagarCredenciais(*certificado_);
    certificado_ = std::move(novo);
}

void CCertificado::setContexto(const orv::crypt::CertificateContext& contexto) {
    if (!contexto) return;
    trocarCertificado(std::make_unique<Certificate>(contexto));
}

HRESULT CCertificado::inicialize(BSTR __strHash) {
    try {
        trocarCertificado(std::make_unique<Certificate>(textoDe(__strHash), Certificate::TEXTO_HASH));
    } catch (...) {
        // Nothing is reported; the object keeps what it held.
    }
    return orv::com::S_OK;
}

HRESULT CCertificado::InicializeCertBase64(BSTR __strCert64) {
    try {
        trocarCertificado(std::make_unique<Certificate>(textoDe(__strCert64), Certificate::TEXTO_BASE64));
    } catch (...) {
    }
    return orv::com::S_OK;
}

HRESULT CCertificado::finalize() {
    trocarCertificado(nullptr);
    return orv::com::S_OK;
}

HRESULT CCertificado::isAutoAssinada(LONG* r) {
    // 0, not -30031, while no certificate is held.
    return comStatus(r, [this]() -> int { return certificado_ ? certificado_->isAutoAssinada() : 0; });
}

HRESULT CCertificado::setDataVerifica(BSTR __dataVerifica, INT* r) {
    return comStatus(r, [this, __dataVerifica]() -> int {
        if (!certificado_) return kNaoInicializado;
        // Any text is taken; the checks that read it report a bad date.
        certificado_->setDataVerifica(textoDe(__dataVerifica));
        return 1;
    });
}

HRESULT CCertificado::baixarCRL(INT* r) {
    return comStatus(r, [this]() -> int {
        if (!certificado_) return kNaoInicializado;
        return certificado_->baixarCRL();
    });
}

HRESULT CCertificado::setSenhaProxy(BSTR __senha, INT* r) {
    return comStatus(r, [this, __senha]() -> int {
        if (!certificado_) return kNaoInicializado;
        TextoSecreto senha(__senha);
        apagarSenha(*certificado_);
        return certificado_->setSenhaProxy(senha.valor);
    });
}

HRESULT CCertificado::setLoginProxy(BSTR __login, INT* r) {
    return comStatus(r, [this, __login]() -> int {
        if (!certificado_) return kNaoInicializado;
        TextoSecreto login(__login);
        apagarLogin(*certificado_);
        return certificado_->setLoginProxy(login.valor);
    });
}

HRESULT CCertificado::setCRL(ICRL* __crl, INT* r) {
    return comStatus(r, [this, __crl]() -> int {
        if (!certificado_) return kNaoInicializado;
        if (!__crl) return kCrlNaoServe;
        // Only this server's CRL objects answer the private interface; an
        // ICRL from anywhere else is never cast to ours.
        orv::com::ComPtr<ICRLInterno> interno;
        if (orv::com::FAILED(__crl->QueryInterface(interno.put())) || !interno) return kCrlNaoServe;
        const orv::certlib::OrvX509CRL* crl = interno->getCRLInterna();
        if (!crl || crl->vazia()) return kCrlNaoServe;
        // The engine checks the issuer's name and signature and the dates.
        return certificado_->setCRL(*crl);
    });
}

HRESULT CCertificado::getLCR(ICRL** __crl) {
    if (!__crl) return orv::com::E_POINTER;
    *__crl = nullptr;
    try {
        const orv::certlib::OrvX509CRL* crl = certificado_ ? certificado_->getCRL() : nullptr;
        if (!crl || crl->vazia()) return orv::com::S_OK;
        // A new, independent copy on each call.
        if (orv::com::FAILED(criarCRL(crl->getCodificada(), __crl))) *__crl = nullptr;
    } catch (...) {
        *__crl = nullptr;
    }
    return orv::com::S_OK;
}

HRESULT criarCertificado(std::unique_ptr<Certificate> certificado, ICertificado** objeto) {
    return CCertificado::create(objeto, std::move(certificado));
}

}  // namespace orv::signing::com
