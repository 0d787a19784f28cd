#include "signing-server/com/CCertificado.h"

#include "platform/com/ComPtr.h"
#include "signing-server/com/CCRL.h"

namespace orv::signing::com {

using orv::certlib::Certificate;

namespace {

constexpr int kNaoInicializado = status::ERRO_NAO_INICIALIZADO;
// A CRL that cannot be attached to the certificate.
constexpr int kCrlNaoServe = status::ERRO_LCR_NAO_CONFERE;

}  // namespace

HRESULT CCertificado::getOIDSubjectAlternativeName(LONG i, BSTR* r) {
    return orv::signing::com::comTexto(r, [this, i]() -> std::string {
        return certificado_ ? certificado_->getOIDSubjectAlternativeName(orv::certlib::com::detail::posicao(i))
                            : std::string();
    });
}

HRESULT CCertificado::setCRL(ICRL* crlArg, INT* r) {
    return comStatus(r, [this, crlArg]() -> int {
        if (!certificado_) return kNaoInicializado;
        if (!crlArg) return kCrlNaoServe;
        // Only this server's CRL objects answer the private interface; an
        // ICRL from anywhere else is never cast to ours.
        orv::com::ComPtr<ICRLInterno> interno;
        if (orv::com::FAILED(crlArg->QueryInterface(interno.put())) || !interno) return kCrlNaoServe;
        const orv::certlib::OrvX509CRL* crl = interno->getCRLInterna();
        if (!crl || crl->vazia()) return kCrlNaoServe;
        // The engine checks the issuer's name and signature and the dates.
        return certificado_->setCRL(*crl);
    });
}

HRESULT CCertificado::getLCR(ICRL** crlArg) {
    return orv::com::guardedObject(crlArg, [&] {
        const orv::certlib::OrvX509CRL* crl = certificado_ ? certificado_->getCRL() : nullptr;
        if (!crl || crl->vazia()) return orv::com::S_OK;
        // A new, independent copy on each call.
        if (orv::com::FAILED(criarCRL(crl->getCodificada(), crlArg))) *crlArg = nullptr;
        return orv::com::S_OK;
    });
}

HRESULT criarCertificado(std::unique_ptr<Certificate> certificado, ICertificado** objeto) {
    return CCertificado::create(objeto, std::move(certificado));
}

}  // namespace orv::signing::com
