#pragma once
// CCertificado: the COM class Certificado of OrvSignerCOM
// ({86DE8D4F-D663-4395-82E9-051D79766FB9}, ProgID "OrvSignerCOM.Certificado").
// Holds at most one orv::certlib::Certificate (owned, destroyed by finalize
// or with the object) and forwards nearly every method to it. While none is
// held, integer methods give -30031, text methods an empty text,
// isAutoAssinada 0 and getLCR null.
//
// The methods both servers' Certificado classes share are the class
// template CertificadoCom (certificate-library/com/CertificadoCom.h), here
// with this server's conventions; this class adds the methods only this
// server's interface has.
//
// setCRL takes only a CRL object of this server, recognised through its
// private interface ICRLInterno; anything else, and a CRL whose signature
// does not verify with the issuer's key, gives -710.
//
// Proxy credentials given to setLoginProxy / setSenhaProxy are handed to the
// held certificate (its CRL download applies them to the proxy); the copies
// this class makes are wiped, and so is the certificate's copy before the
// certificate is released. They are never written anywhere.

#include <exception>
#include <memory>
#include <string>

#include "certificate-library/Certificate.h"
#include "certificate-library/com/CertificadoCom.h"
#include "signing-server/com/ConvencoesCom.h"
#include "signing-server/engine/CodigosStatus.h"
#include "signing-server/interfaces/ICertificado.h"

namespace orv::signing::com {

// The signing server's conventions: -30031 while no certificate is held,
// the library's status codes unchanged (they are this server's), exceptions
// through the signing family's error table, UTF-8 texts and the library's
// ICP-Brasil type (1-10, -1).
struct ConvencaoCertificadoAssinador {
    static constexpr int kNaoInicializado = status::ERRO_NAO_INICIALIZADO;
    static int traduzir(int codigo) { return codigo; }
    static int statusDaExcecao(std::exception_ptr erro) noexcept {
        return orv::signing::statusDaExcecao(erro, EtapaAssinatura::Qualquer);
    }
    static std::string texto(BSTR b) { return textoDe(b); }
    static BSTR novoTexto(const std::string& s) noexcept { return orv::signing::com::novoTexto(s); }
    static int tipoICPBrasil(const orv::certlib::Certificate& c) { return c.getTipoICPBrasil(); }
};

class CCertificado
    : public orv::certlib::com::CertificadoCom<CCertificado, ICertificado, ConvencaoCertificadoAssinador> {
    using LONG = orv::com::LONG;

public:
    using CertificadoCom::CertificadoCom;
    CCertificado() = default;

    // ---- methods of this server's interface only ------------------------------
    HRESULT getTamanhoChave(LONG* r) override { return valor(r, &Certificate::getTamanhoChave); }
    HRESULT getCountOIDSubjectAlternativeName(LONG* r) override {
        return valor(r, &Certificate::getCountOIDSubjectAlternativeName);
    }
    HRESULT getOIDSubjectAlternativeName(LONG i, BSTR* r) override;
    HRESULT setCRL(ICRL* crl, INT* r) override;
    HRESULT getLCR(ICRL** crl) override;

private:
    // A number of the held certificate; -30031 when none is held.
    HRESULT valor(LONG* resultado, int (Certificate::*leitura)() const) noexcept {
        return comStatus(resultado, [this, leitura]() -> int {
            return certificado_ ? (*certificado_.*leitura)() : status::ERRO_NAO_INICIALIZADO;
        });
    }
};

// Makes a new Certificado object holding `certificado` (taken over; null
// makes an object that holds none) and gives it through ICertificado with one
// reference to the caller. S_OK; E_POINTER for a null `objeto`; E_OUTOFMEMORY.
// For a certificate carried in a signature, pass
// std::make_unique<Certificate>(context); for one found by thumbprint,
// std::make_unique<Certificate>(hash, Certificate::TEXTO_HASH).
HRESULT criarCertificado(std::unique_ptr<orv::certlib::Certificate> certificado, ICertificado** objeto);

}  // namespace orv::signing::com
