#pragma once
// CCertificado: the COM class Certificado of OrvSignerCOM
// ({86DE8D4F-D663-4395-82E9-051D79766FB9}, ProgID "OrvSignerCOM.Certificado").
// Holds at most one orv::certlib::Certificate (owned, destroyed by finalize
// or with the object) and forwards nearly every method to it. While none is
// held, integer methods give -30031, text methods an empty text,
// isAutoAssinada 0 and getLCR null.
//
// The forwarders are one line each: a method names the engine member it
// reads and the kind of answer (text, number, indexed text, indexed number);
// the four helpers below do the holding check, the conversions and the
// catch-all once.
//
// setCRL takes only a CRL object of this server, recognised through its
// private interface ICRLInterno; anything else, and a CRL whose signature
// does not verify with the issuer's key, gives -710.
//
// Proxy credentials given to setLoginProxy / setSenhaProxy are handed to the
// held certificate (its CRL download applies them to the proxy); the copies
// this class makes are wiped, and so is the certificate's copy before the
// certificate is released. They are never written anywhere.

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>

#include "certificate-library/Certificate.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "signing-server/com/ConvencoesCom.h"
#include "signing-server/engine/CodigosStatus.h"
#include "signing-server/interfaces/ICertificado.h"

namespace orv::signing::com {

class CCertificado : public orv::com::Object<CCertificado, orv::com::DispatchImpl<ICertificado>> {
    using Certificate = orv::certlib::Certificate;
    using LONG = orv::com::LONG;

public:
    CCertificado() = default;
    explicit CCertificado(std::unique_ptr<Certificate> certificado) : certificado_(std::move(certificado)) {}
    ~CCertificado() override;

    // Makes the held certificate one built from `contexto` (a copy of the
    // context shares it); an empty context leaves the object unchanged.
    void setContexto(const orv::crypt::CertificateContext& contexto);

    // ---- lifecycle ---------------------------------------------------------
    HRESULT inicialize(BSTR __strHash) override;
    HRESULT InicializeCertBase64(BSTR __strCert64) override;
    HRESULT finalize() override;

    // ---- names, dates, identifiers -----------------------------------------
    HRESULT getDataTermino(BSTR* r) override { return texto<&Certificate::getDataTermino>(r); }
    HRESULT getDataInicio(BSTR* r) override { return texto<&Certificate::getDataInicio>(r); }
    HRESULT getIdCertificado(BSTR* r) override { return texto<&Certificate::getIdCertificado>(r); }
    HRESULT getNumeroSerial(BSTR* r) override { return texto<&Certificate::getNumeroSerial>(r); }
    HRESULT getAssunto(BSTR* r) override { return texto<&Certificate::getAssunto>(r); }
    HRESULT getAssuntoCN(BSTR* r) override { return texto<&Certificate::getAssuntoCN>(r); }
    HRESULT getAssuntoO(BSTR* r) override { return texto<&Certificate::getAssuntoO>(r); }
    HRESULT getAssuntoOU(BSTR* r) override { return texto<&Certificate::getAssuntoOU>(r); }
    HRESULT getAssuntoL(BSTR* r) override { return texto<&Certificate::getAssuntoL>(r); }
    HRESULT getAssuntoS(BSTR* r) override { return texto<&Certificate::getAssuntoS>(r); }
    HRESULT getAssuntoC(BSTR* r) override { return texto<&Certificate::getAssuntoC>(r); }
    HRESULT getAssuntoE(BSTR* r) override { return texto<&Certificate::getAssuntoE>(r); }
    HRESULT getEmissor(BSTR* r) override { return texto<&Certificate::getEmissor>(r); }
    HRESULT getEmissorCN(BSTR* r) override { return texto<&Certificate::getEmissorCN>(r); }
    HRESULT getEmissorO(BSTR* r) override { return texto<&Certificate::getEmissorO>(r); }
    HRESULT getEmissorOU(BSTR* r) override { return texto<&Certificate::getEmissorOU>(r); }
    HRESULT getEmissorL(BSTR* r) override { return texto<&Certificate::getEmissorL>(r); }
    HRESULT getEmissorS(BSTR* r) override { return texto<&Certificate::getEmissorS>(r); }
    HRESULT getEmissorC(BSTR* r) override { return texto<&Certificate::getEmissorC>(r); }
    HRESULT getEmissorE(BSTR* r) override { return texto<&Certificate::getEmissorE>(r); }
    HRESULT getCountAssuntoOU(INT* r) override { return numero<&Certificate::getCountAssuntoOU>(r); }
    HRESULT getMultiplosAssuntoOU(INT i, BSTR* r) override { return textoIndice<&Certificate::getAssuntoOU>(i, r); }
    HRESULT getCountEmissorOU(INT* r) override { return numero<&Certificate::getCountEmissorOU>(r); }
    HRESULT getMultiplosEmissorOU(INT i, BSTR* r) override { return textoIndice<&Certificate::getEmissorOU>(i, r); }
    HRESULT getRFC822Name(BSTR* r) override { return texto<&Certificate::getRFC822Name>(r); }

    // ---- ICP-Brasil fields of the subject alternative name ------------------
    HRESULT getCPF(BSTR* r) override { return texto<&Certificate::getCPF>(r); }
    HRESULT getRG(BSTR* r) override { return texto<&Certificate::getRG>(r); }
    HRESULT getDataNascimentoTitular(BSTR* r) override { return texto<&Certificate::getDataNascimentoTitular>(r); }
    HRESULT getNIS(BSTR* r) override { return texto<&Certificate::getNIS>(r); }
    HRESULT getOrgaoExpedidor(BSTR* r) override { return texto<&Certificate::getOrgaoExpedidor>(r); }
    HRESULT getCEIPF(BSTR* r) override { return texto<&Certificate::getCEIPF>(r); }
    HRESULT getCEIPJ(BSTR* r) override { return texto<&Certificate::getCEIPJ>(r); }
    HRESULT getCNPJ(BSTR* r) override { return texto<&Certificate::getCNPJ>(r); }
    HRESULT getNomeResponsavel(BSTR* r) override { return texto<&Certificate::getNomeResponsavel>(r); }
    HRESULT getTituloEleitor(BSTR* r) override { return texto<&Certificate::getTituloEleitor>(r); }
    HRESULT getZonaEleitoral(BSTR* r) override { return texto<&Certificate::getZonaEleitoral>(r); }
    HRESULT getSecaoEleitoral(BSTR* r) override { return texto<&Certificate::getSecaoEleitoral>(r); }
    HRESULT getMunicipioUF(BSTR* r) override { return texto<&Certificate::getMunicipioUF>(r); }

    // ---- extensions ----------------------------------------------------------
    HRESULT existeExtensao(BSTR oid, LONG* r) override { return numeroTexto<&Certificate::existeExtensao>(oid, r); }
    HRESULT existeFinalidade(BSTR oid, LONG* r) override { return numeroTexto<&Certificate::existeFinalidade>(oid, r); }
    HRESULT existeUsoChave(BSTR oid, LONG* r) override { return numeroTexto<&Certificate::existeUsoChave>(oid, r); }
    HRESULT getCountCRL(INT* r) override { return numero<&Certificate::getCountCRL>(r); }
    HRESULT getCountEndCRL(INT* r) override { return numero<&Certificate::getCountEndCRL>(r); }
    HRESULT getCountUsoChaves(INT* r) override { return numero<&Certificate::getCountUsoChaves>(r); }
    HRESULT getCountFinalidades(INT* r) override { return numero<&Certificate::getCountFinalidades>(r); }
    HRESULT getCountExtensoes(INT* r) override { return numero<&Certificate::getCountExtensoes>(r); }
    HRESULT getCountUsoExtendidoChaves(INT* r) override { return numero<&Certificate::getCountUsoExtendidoChaves>(r); }
    HRESULT getEndCRL(INT i, BSTR* r) override { return textoIndice<&Certificate::getEndCRL>(i, r); }
    HRESULT getUsoChaves(INT i, BSTR* r) override { return textoIndice<&Certificate::getUsoChaves>(i, r); }
    HRESULT getFinalidades(INT i, BSTR* r) override { return textoIndice<&Certificate::getFinalidades>(i, r); }
    HRESULT getUsoExtendidoChaves(INT i, BSTR* r) override { return textoIndice<&Certificate::getUsoExtendidoChaves>(i, r); }
    HRESULT getExtensaoValor(INT i, BSTR* r) override { return textoIndice<&Certificate::getExtensaoValor>(i, r); }
    HRESULT getExtensaoOID(INT i, BSTR* r) override { return textoIndice<&Certificate::getExtensaoOID>(i, r); }
    HRESULT getExtensaoCritica(INT i, INT* r) override { return numeroIndice<&Certificate::getExtensaoCritica>(i, r); }
    HRESULT getCountPoliticas(INT* r) override { return numero<&Certificate::getCountPoliticas>(r); }
    HRESULT getPoliticaOID(INT i, BSTR* r) override { return textoIndice<&Certificate::getPoliticaOID>(i, r); }
    HRESULT getPoliticaCPS(INT i, BSTR* r) override { return textoIndice<&Certificate::getPoliticaCPS>(i, r); }
    HRESULT isAC(INT* r) override { return numero<&Certificate::isAC>(r); }
    HRESULT isRestricaoCaminho(INT* r) override { return numero<&Certificate::isRestricaoCaminho>(r); }
    HRESULT getTamanhoRestricaoCaminho(INT* r) override { return numero<&Certificate::getTamanhoRestricaoCaminho>(r); }
    HRESULT getTipoICPBrasil(INT* r) override { return numero<&Certificate::getTipoICPBrasil>(r); }
    HRESULT getHashIdentificadorAutoridade(BSTR* r) override { return texto<&Certificate::getHashIdentificadorAutoridade>(r); }
    HRESULT getTamanhoChave(LONG* r) override { return numero<&Certificate::getTamanhoChave>(r); }
    HRESULT getCountOIDSubjectAlternativeName(LONG* r) override { return numero<&Certificate::getCountOIDSubjectAlternativeName>(r); }
    HRESULT getOIDSubjectAlternativeName(LONG i, BSTR* r) override { return textoIndice<&Certificate::getOIDSubjectAlternativeName>(i, r); }

    // ---- checks ----------------------------------------------------------------
    HRESULT mostrarCertificado(INT* r) override { return numero<&Certificate::mostrarCertificado>(r); }
    HRESULT existeCRL(INT* r) override { return numero<&Certificate::existeCRL>(r); }
    HRESULT verificarCRL(INT* r) override { return numero<&Certificate::verificarCRL>(r); }
    HRESULT verificarValidade(INT* r) override { return numero<&Certificate::verificarValidade>(r); }
    HRESULT status(INT* r) override { return numero<&Certificate::status>(r); }
    HRESULT existeChavePrivada(LONG* r) override { return numero<&Certificate::existeChavePrivada>(r); }
    HRESULT getCountCertificadosCadeia(INT* r) override { return numero<&Certificate::getCountCadeiaCertificacao>(r); }
    HRESULT getStatusCadeiaCertificacao(INT i, INT* r) override { return numeroIndice<&Certificate::getStatusCadeiaCertificacao>(i, r); }
    HRESULT getErrorCadeiaCertificacao(INT i, INT* r) override { return numeroIndice<&Certificate::getErrorCadeiaCertificacao>(i, r); }
    HRESULT getHashCadeiaCertificacao(INT i, BSTR* r) override { return textoIndice<&Certificate::getHashCadeiaCertificacao>(i, r); }
    HRESULT verificarCadeiaCertificacao(INT* r) override { return numero<&Certificate::verificarCadeiaCertificacao>(r); }
    HRESULT getMotivoRevogacao(BSTR* r) override { return texto<&Certificate::getMotivoRevogacao>(r); }
    HRESULT getDataRevogacao(BSTR* r) override { return texto<&Certificate::getDataRevogacao>(r); }
    HRESULT isAutoAssinada(LONG* r) override;
    HRESULT setDataVerifica(BSTR __dataVerifica, INT* r) override;
    HRESULT baixarCRL(INT* r) override;
    HRESULT setSenhaProxy(BSTR __senha, INT* r) override;
    HRESULT setLoginProxy(BSTR __login, INT* r) override;
    HRESULT setCRL(ICRL* __crl, INT* r) override;
    HRESULT getLCR(ICRL** __crl) override;

private:
    // Text of the held certificate; empty when none is held. A member that
    // takes an index is read at index 0 (the first value of a name field).
    template <auto Leitura>
    HRESULT texto(BSTR* resultado) noexcept {
        return comTexto(resultado, [this]() -> std::string {
            if (!certificado_) return {};
            if constexpr (std::is_invocable_v<decltype(Leitura), Certificate&>)
                return (*certificado_.*Leitura)();
            else
                return (*certificado_.*Leitura)(0);
        });
    }
    // Indexed text; the index goes to the engine unchanged (a negative one
    // is out of every range there).
    template <auto Leitura, class Indice>
    HRESULT textoIndice(Indice indice, BSTR* resultado) noexcept {
        return comTexto(resultado, [this, indice]() -> std::string {
            return certificado_ ? (*certificado_.*Leitura)(posicao(indice)) : std::string();
        });
    }
    // Number (status, count or flag); -30031 when none is held.
    template <auto Leitura, class Saida>
    HRESULT numero(Saida* resultado) noexcept {
        return comStatus(resultado, [this]() -> int {
            return certificado_ ? static_cast<int>((*certificado_.*Leitura)()) : status::ERRO_NAO_INICIALIZADO;
        });
    }
    template <auto Leitura>
    HRESULT numeroIndice(INT indice, INT* resultado) noexcept {
        return comStatus(resultado, [this, indice]() -> int {
            return certificado_ ? static_cast<int>((*certificado_.*Leitura)(posicao(indice)))
                                : status::ERRO_NAO_INICIALIZADO;
        });
    }
    template <auto Leitura>
    HRESULT numeroTexto(BSTR argumento, LONG* resultado) noexcept {
        return comStatus(resultado, [this, argumento]() -> int {
            return certificado_ ? (*certificado_.*Leitura)(textoDe(argumento)) : status::ERRO_NAO_INICIALIZADO;
        });
    }
    static std::size_t posicao(std::int64_t indice) {
        return indice < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(indice);
    }

    // Replaces the held certificate, wiping the proxy secrets of the old one.
    void trocarCertificado(std::unique_ptr<Certificate> novo) noexcept;

    std::unique_ptr<Certificate> certificado_;
};

// Makes a new Certificado object holding `certificado` (taken over; null
// makes an object that holds none) and gives it through ICertificado with one
// reference to the caller. S_OK; E_POINTER for a null `objeto`; E_OUTOFMEMORY.
// For a certificate carried in a signature, pass
// std::make_unique<Certificate>(context); for one found by thumbprint,
// std::make_unique<Certificate>(hash, Certificate::TEXTO_HASH).
HRESULT criarCertificado(std::unique_ptr<orv::certlib::Certificate> certificado, ICertificado** objeto);

}  // namespace orv::signing::com
