#pragma once
// CertificadoCom: the COM class Certificado that both in-process servers
// offer (OrvSignerCOM.Certificado and OrvTSPKCom.Certificado), written once.
// It holds at most one orv::certlib::Certificate (owned, destroyed by
// finalize or with the object) and forwards nearly every method to it.
//
//   template <class Derived, class Interface, class Convencao>
//   class CertificadoCom : public Object<Derived, DispatchImpl<Interface>>
//
// `Interface` is the server's ICertificado; every method the two servers'
// interfaces share is implemented here, and the server's class adds the
// methods only its interface has. `Convencao` carries what differs between
// the servers (see ConvencaoCertificado below): the status of an object that
// holds no certificate, the translation of the library's status codes into
// the server's family, the code of an exception, the text conversions and
// the ICP-Brasil type.
//
// Which results are status codes is not left to each forwarder: the table
// METODOS_CERTIFICADO names every method with the kind of its answer, and
// each forwarder looks its kind up there at compile time by its own name.
//
// Proxy credentials given to setLoginProxy / setSenhaProxy are handed to the
// held certificate (its CRL download applies them to the proxy); the copies
// made here are wiped, and so is the certificate's copy before the
// certificate is released or replaced. They are never written anywhere.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "certificate-library/Certificate.h"
#include "platform/com/Bstr.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/Guarded.h"
#include "platform/com/HResult.h"
#include "platform/com/Object.h"

namespace orv::certlib::com {

using orv::com::BSTR;
using orv::com::HRESULT;
using orv::com::INT;

// What a method gives back. It decides which results a server whose status
// family differs from the library's may translate: only status codes are
// translated, never a count, index, length, flag or bit set (a count of 1 is
// one element, not "success").
enum class Resposta : unsigned char {
    Nenhuma,  // nothing (inicialize, InicializeCertBase64, finalize)
    Texto,    // a text; empty while no certificate is held
    Status,   // a status code: the library's 1 for success or a negative code
    // A count, index, length, flag or bit set, never negative as a value: a
    // negative result is a failure code of the library (-202 from a
    // certificate without context, -611, -2 for an index outside the
    // elements) and is translated like a status; 0, 1, 2 ... are kept.
    Valor,
    // A value whose range includes negative numbers (getTipoICPBrasil: -1 is
    // "no ICP-Brasil type"): never translated.
    ValorComSinal,
};

struct MetodoCertificado {
    std::string_view nome;
    Resposta resposta;
};

// Every method of the Certificado interfaces that this template implements,
// in the signing server's slot order: the whole of OrvTSPKCom's
// ICertificado. (OrvSignerCOM's ICertificado has five more, implemented by
// its own class: setCRL, getLCR, getTamanhoChave and the two
// subject-alternative-name methods.)
inline constexpr std::array<MetodoCertificado, 83> METODOS_CERTIFICADO = {{
    {"inicialize", Resposta::Nenhuma},
    {"finalize", Resposta::Nenhuma},
    {"getDataTermino", Resposta::Texto},
    {"mostrarCertificado", Resposta::Status},
    {"getIdCertificado", Resposta::Texto},
    {"getAssunto", Resposta::Texto},
    {"getAssuntoCN", Resposta::Texto},
    {"getAssuntoO", Resposta::Texto},
    {"getAssuntoOU", Resposta::Texto},
    {"getAssuntoL", Resposta::Texto},
    {"getAssuntoS", Resposta::Texto},
    {"getAssuntoC", Resposta::Texto},
    {"getAssuntoE", Resposta::Texto},
    {"getEmissor", Resposta::Texto},
    {"getEmissorCN", Resposta::Texto},
    {"getEmissorO", Resposta::Texto},
    {"getEmissorOU", Resposta::Texto},
    {"getEmissorL", Resposta::Texto},
    {"getEmissorS", Resposta::Texto},
    {"getEmissorC", Resposta::Texto},
    {"getEmissorE", Resposta::Texto},
    {"getNumeroSerial", Resposta::Texto},
    {"getDataInicio", Resposta::Texto},
    {"existeExtensao", Resposta::Valor},    // 1 present, 0 absent
    {"existeFinalidade", Resposta::Valor},  // 1 present, 0 absent
    {"existeUsoChave", Resposta::Valor},    // 1 present, 0 absent
    {"baixarCRL", Resposta::Status},
    {"existeCRL", Resposta::Status},
    {"verificarCRL", Resposta::Status},
    {"verificarValidade", Resposta::Status},
    {"status", Resposta::Status},
    {"getCountCRL", Resposta::Valor},
    {"getCountUsoChaves", Resposta::Valor},
    {"getCountFinalidades", Resposta::Valor},
    {"getCountExtensoes", Resposta::Valor},
    {"getEndCRL", Resposta::Texto},
    {"getUsoChaves", Resposta::Texto},
    {"getFinalidades", Resposta::Texto},
    {"getExtensaoValor", Resposta::Texto},
    {"getExtensaoOID", Resposta::Texto},
    {"getExtensaoCritica", Resposta::Valor},  // 1, 0; -2 for a bad index
    {"getCountCertificadosCadeia", Resposta::Valor},
    {"getStatusCadeiaCertificacao", Resposta::Valor},  // info bits; -2 for a bad index
    {"getErrorCadeiaCertificacao", Resposta::Valor},   // error bits
    {"getHashCadeiaCertificacao", Resposta::Texto},
    // The chain's error bits (0 none; 1 is "not time-valid", not success),
    // or a negative code.
    {"verificarCadeiaCertificacao", Resposta::Valor},
    {"existeChavePrivada", Resposta::Valor},  // 1 reachable, 0 not
    {"setSenhaProxy", Resposta::Status},
    {"setLoginProxy", Resposta::Status},
    {"getCPF", Resposta::Texto},
    {"getRG", Resposta::Texto},
    {"getDataNascimentoTitular", Resposta::Texto},
    {"getNIS", Resposta::Texto},
    {"getOrgaoExpedidor", Resposta::Texto},
    {"getCEIPF", Resposta::Texto},
    {"getCEIPJ", Resposta::Texto},
    {"getCNPJ", Resposta::Texto},
    {"getNomeResponsavel", Resposta::Texto},
    {"getTituloEleitor", Resposta::Texto},
    {"getZonaEleitoral", Resposta::Texto},
    {"getSecaoEleitoral", Resposta::Texto},
    {"getMunicipioUF", Resposta::Texto},
    {"getCountPoliticas", Resposta::Valor},  // count; -202, -611
    {"getPoliticaOID", Resposta::Texto},
    {"getPoliticaCPS", Resposta::Texto},
    {"InicializeCertBase64", Resposta::Nenhuma},
    {"getRFC822Name", Resposta::Texto},
    {"setDataVerifica", Resposta::Status},
    {"getUsoExtendidoChaves", Resposta::Texto},
    {"getCountUsoExtendidoChaves", Resposta::Valor},
    {"isAC", Resposta::Valor},
    {"isRestricaoCaminho", Resposta::Valor},
    {"getTamanhoRestricaoCaminho", Resposta::Valor},
    {"getTipoICPBrasil", Resposta::ValorComSinal},
    {"getHashIdentificadorAutoridade", Resposta::Texto},
    {"getCountAssuntoOU", Resposta::Valor},
    {"getMultiplosAssuntoOU", Resposta::Texto},
    {"getCountEmissorOU", Resposta::Valor},
    {"getMultiplosEmissorOU", Resposta::Texto},
    {"getMotivoRevogacao", Resposta::Texto},
    {"getDataRevogacao", Resposta::Texto},
    {"isAutoAssinada", Resposta::Valor},  // 1 self-signed, 0 not (also while none is held)
    {"getCountEndCRL", Resposta::Valor},
}};

// The kind of `nome`'s answer. Used in constant expressions only, so a name
// missing from the table does not compile.
consteval Resposta respostaDe(std::string_view nome) {
    for (const MetodoCertificado& m : METODOS_CERTIFICADO)
        if (m.nome == nome) return m.resposta;
    throw "method missing from METODOS_CERTIFICADO";
}

// A method name as a template argument.
template <std::size_t N>
struct NomeMetodo {
    char texto[N]{};
    consteval NomeMetodo(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) texto[i] = s[i];
    }
    constexpr std::string_view view() const { return {texto, N - 1}; }
};

// What a server supplies, as static members of its convention type.
template <class C>
concept ConvencaoCertificado = requires(BSTR b, const std::string& s, std::exception_ptr e, int codigo,
                                        const orv::certlib::Certificate& certificado) {
    // Integer answer of a method while no certificate is held.
    { C::kNaoInicializado } -> std::convertible_to<int>;
    // A status code of the certificate library in the server's family.
    { C::traduzir(codigo) } -> std::same_as<int>;
    // The code, already in the server's family, of an exception from the
    // library (never a success).
    { C::statusDaExcecao(e) } -> std::same_as<int>;
    // A BSTR argument as 8-bit text (null gives ""), and a new BSTR of a
    // text (null when memory runs out; must not throw).
    { C::texto(b) } -> std::same_as<std::string>;
    { C::novoTexto(s) } -> std::same_as<BSTR>;
    // The ICP-Brasil type of the certificate as the server reports it.
    { C::tipoICPBrasil(certificado) } -> std::same_as<int>;
};

// The parts that need no template argument (CertificadoCom.cpp).
namespace detail {
// Overwrites the proxy password / user name the certificate holds, in place.
void apagarSenhaProxy(orv::certlib::Certificate& certificado) noexcept;
void apagarLoginProxy(orv::certlib::Certificate& certificado) noexcept;
// Overwrites a secret's bytes and empties it.
void apagarTexto(std::string& segredo) noexcept;
// A new BSTR with one character per byte of `bytes`, of the byte's value
// (U+0000 to U+00FF); null when memory runs out. Never throws.
BSTR novoTextoDeBytes(std::string_view bytes) noexcept;
// Index argument to the library: a negative one is out of every range there.
constexpr std::size_t posicao(std::int64_t indice) {
    return indice < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(indice);
}
}  // namespace detail

template <class Derived, class Interface, ConvencaoCertificado Convencao>
class CertificadoCom : public orv::com::Object<Derived, orv::com::DispatchImpl<Interface>> {
protected:
    using Certificate = orv::certlib::Certificate;

public:
    CertificadoCom() = default;
    explicit CertificadoCom(std::unique_ptr<Certificate> certificado) : certificado_(std::move(certificado)) {}
    ~CertificadoCom() override { trocarCertificado(nullptr); }

    // Makes the held certificate one built from `contexto` (a copy of the
    // context shares it); an empty context leaves the object unchanged.
    void setContexto(const orv::crypt::CertificateContext& contexto) {
        if (!contexto) return;
        trocarCertificado(std::make_unique<Certificate>(contexto));
    }

    // ---- lifecycle ---------------------------------------------------------
    // Nothing is reported: a thumbprint found in no store still leaves an
    // object whose certificate has no context (empty texts, checks -202).
    HRESULT inicialize(BSTR strHash) override { return carregar(strHash, Certificate::TEXTO_HASH); }
    HRESULT InicializeCertBase64(BSTR strCert64) override {
        return carregar(strCert64, Certificate::TEXTO_BASE64);
    }
    HRESULT finalize() override {
        trocarCertificado(nullptr);
        return orv::com::S_OK;
    }

    // ---- names, dates, identifiers -----------------------------------------
    HRESULT getDataTermino(BSTR* r) override { return texto<"getDataTermino", &Certificate::getDataTermino>(r); }
    HRESULT getDataInicio(BSTR* r) override { return texto<"getDataInicio", &Certificate::getDataInicio>(r); }
    HRESULT getIdCertificado(BSTR* r) override { return texto<"getIdCertificado", &Certificate::getIdCertificado>(r); }
    HRESULT getNumeroSerial(BSTR* r) override { return texto<"getNumeroSerial", &Certificate::getNumeroSerial>(r); }
    HRESULT getAssunto(BSTR* r) override { return texto<"getAssunto", &Certificate::getAssunto>(r); }
    HRESULT getAssuntoCN(BSTR* r) override { return texto<"getAssuntoCN", &Certificate::getAssuntoCN>(r); }
    HRESULT getAssuntoO(BSTR* r) override { return texto<"getAssuntoO", &Certificate::getAssuntoO>(r); }
    HRESULT getAssuntoOU(BSTR* r) override { return texto<"getAssuntoOU", &Certificate::getAssuntoOU>(r); }
    HRESULT getAssuntoL(BSTR* r) override { return texto<"getAssuntoL", &Certificate::getAssuntoL>(r); }
    HRESULT getAssuntoS(BSTR* r) override { return texto<"getAssuntoS", &Certificate::getAssuntoS>(r); }
    HRESULT getAssuntoC(BSTR* r) override { return texto<"getAssuntoC", &Certificate::getAssuntoC>(r); }
    HRESULT getAssuntoE(BSTR* r) override { return texto<"getAssuntoE", &Certificate::getAssuntoE>(r); }
    HRESULT getEmissor(BSTR* r) override { return texto<"getEmissor", &Certificate::getEmissor>(r); }
    HRESULT getEmissorCN(BSTR* r) override { return texto<"getEmissorCN", &Certificate::getEmissorCN>(r); }
    HRESULT getEmissorO(BSTR* r) override { return texto<"getEmissorO", &Certificate::getEmissorO>(r); }
    HRESULT getEmissorOU(BSTR* r) override { return texto<"getEmissorOU", &Certificate::getEmissorOU>(r); }
    HRESULT getEmissorL(BSTR* r) override { return texto<"getEmissorL", &Certificate::getEmissorL>(r); }
    HRESULT getEmissorS(BSTR* r) override { return texto<"getEmissorS", &Certificate::getEmissorS>(r); }
    HRESULT getEmissorC(BSTR* r) override { return texto<"getEmissorC", &Certificate::getEmissorC>(r); }
    HRESULT getEmissorE(BSTR* r) override { return texto<"getEmissorE", &Certificate::getEmissorE>(r); }
    HRESULT getCountAssuntoOU(INT* r) override { return numero<"getCountAssuntoOU", &Certificate::getCountAssuntoOU>(r); }
    HRESULT getMultiplosAssuntoOU(INT i, BSTR* r) override {
        return textoIndice<"getMultiplosAssuntoOU", &Certificate::getAssuntoOU>(i, r);
    }
    HRESULT getCountEmissorOU(INT* r) override { return numero<"getCountEmissorOU", &Certificate::getCountEmissorOU>(r); }
    HRESULT getMultiplosEmissorOU(INT i, BSTR* r) override {
        return textoIndice<"getMultiplosEmissorOU", &Certificate::getEmissorOU>(i, r);
    }
    HRESULT getRFC822Name(BSTR* r) override { return texto<"getRFC822Name", &Certificate::getRFC822Name>(r); }

    // ---- ICP-Brasil fields of the subject alternative name ------------------
    HRESULT getCPF(BSTR* r) override { return texto<"getCPF", &Certificate::getCPF>(r); }
    HRESULT getRG(BSTR* r) override { return texto<"getRG", &Certificate::getRG>(r); }
    HRESULT getDataNascimentoTitular(BSTR* r) override {
        return texto<"getDataNascimentoTitular", &Certificate::getDataNascimentoTitular>(r);
    }
    HRESULT getNIS(BSTR* r) override { return texto<"getNIS", &Certificate::getNIS>(r); }
    HRESULT getOrgaoExpedidor(BSTR* r) override { return texto<"getOrgaoExpedidor", &Certificate::getOrgaoExpedidor>(r); }
    HRESULT getCEIPF(BSTR* r) override { return texto<"getCEIPF", &Certificate::getCEIPF>(r); }
    HRESULT getCEIPJ(BSTR* r) override { return texto<"getCEIPJ", &Certificate::getCEIPJ>(r); }
    HRESULT getCNPJ(BSTR* r) override { return texto<"getCNPJ", &Certificate::getCNPJ>(r); }
    HRESULT getNomeResponsavel(BSTR* r) override { return texto<"getNomeResponsavel", &Certificate::getNomeResponsavel>(r); }
    HRESULT getTituloEleitor(BSTR* r) override { return texto<"getTituloEleitor", &Certificate::getTituloEleitor>(r); }
    HRESULT getZonaEleitoral(BSTR* r) override { return texto<"getZonaEleitoral", &Certificate::getZonaEleitoral>(r); }
    HRESULT getSecaoEleitoral(BSTR* r) override { return texto<"getSecaoEleitoral", &Certificate::getSecaoEleitoral>(r); }
    HRESULT getMunicipioUF(BSTR* r) override { return texto<"getMunicipioUF", &Certificate::getMunicipioUF>(r); }

    // ---- extensions ----------------------------------------------------------
    HRESULT existeExtensao(BSTR oid, INT* r) override { return numeroTexto<"existeExtensao", &Certificate::existeExtensao>(oid, r); }
    HRESULT existeFinalidade(BSTR oid, INT* r) override {
        return numeroTexto<"existeFinalidade", &Certificate::existeFinalidade>(oid, r);
    }
    HRESULT existeUsoChave(BSTR oid, INT* r) override { return numeroTexto<"existeUsoChave", &Certificate::existeUsoChave>(oid, r); }
    HRESULT getCountCRL(INT* r) override { return numero<"getCountCRL", &Certificate::getCountCRL>(r); }
    HRESULT getCountEndCRL(INT* r) override { return numero<"getCountEndCRL", &Certificate::getCountEndCRL>(r); }
    HRESULT getCountUsoChaves(INT* r) override { return numero<"getCountUsoChaves", &Certificate::getCountUsoChaves>(r); }
    HRESULT getCountFinalidades(INT* r) override { return numero<"getCountFinalidades", &Certificate::getCountFinalidades>(r); }
    HRESULT getCountExtensoes(INT* r) override { return numero<"getCountExtensoes", &Certificate::getCountExtensoes>(r); }
    HRESULT getCountUsoExtendidoChaves(INT* r) override {
        return numero<"getCountUsoExtendidoChaves", &Certificate::getCountUsoExtendidoChaves>(r);
    }
    HRESULT getEndCRL(INT i, BSTR* r) override { return textoIndice<"getEndCRL", &Certificate::getEndCRL>(i, r); }
    HRESULT getUsoChaves(INT i, BSTR* r) override { return textoIndice<"getUsoChaves", &Certificate::getUsoChaves>(i, r); }
    HRESULT getFinalidades(INT i, BSTR* r) override { return textoIndice<"getFinalidades", &Certificate::getFinalidades>(i, r); }
    HRESULT getUsoExtendidoChaves(INT i, BSTR* r) override {
        return textoIndice<"getUsoExtendidoChaves", &Certificate::getUsoExtendidoChaves>(i, r);
    }
    // The value's bytes are no UTF-8 text: each one reaches the caller as the
    // character of the same value, as a single-byte code page's conversion
    // gives it (the UTF-8 conversion of the other texts would turn every byte
    // from 0x80 up into U+FFFD).
    HRESULT getExtensaoValor(INT i, BSTR* r) override {
        static_assert(respostaDe("getExtensaoValor") == Resposta::Texto);
        if (r) *r = nullptr;
        return orv::com::guardedOut(
            r,
            [this, i] {
                return detail::novoTextoDeBytes(
                    certificado_ ? certificado_->getExtensaoValor(detail::posicao(i)) : std::string());
            },
            BSTR{nullptr});
    }
    HRESULT getExtensaoOID(INT i, BSTR* r) override { return textoIndice<"getExtensaoOID", &Certificate::getExtensaoOID>(i, r); }
    HRESULT getExtensaoCritica(INT i, INT* r) override {
        return numeroIndice<"getExtensaoCritica", &Certificate::getExtensaoCritica>(i, r);
    }
    HRESULT getCountPoliticas(INT* r) override { return numero<"getCountPoliticas", &Certificate::getCountPoliticas>(r); }
    HRESULT getPoliticaOID(INT i, BSTR* r) override { return textoIndice<"getPoliticaOID", &Certificate::getPoliticaOID>(i, r); }
    HRESULT getPoliticaCPS(INT i, BSTR* r) override { return textoIndice<"getPoliticaCPS", &Certificate::getPoliticaCPS>(i, r); }
    HRESULT isAC(INT* r) override { return numero<"isAC", &Certificate::isAC>(r); }
    HRESULT isRestricaoCaminho(INT* r) override { return numero<"isRestricaoCaminho", &Certificate::isRestricaoCaminho>(r); }
    HRESULT getTamanhoRestricaoCaminho(INT* r) override {
        return numero<"getTamanhoRestricaoCaminho", &Certificate::getTamanhoRestricaoCaminho>(r);
    }
    HRESULT getTipoICPBrasil(INT* r) override { return numero<"getTipoICPBrasil", &Convencao::tipoICPBrasil>(r); }
    HRESULT getHashIdentificadorAutoridade(BSTR* r) override {
        return texto<"getHashIdentificadorAutoridade", &Certificate::getHashIdentificadorAutoridade>(r);
    }

    // ---- checks ----------------------------------------------------------------
    HRESULT mostrarCertificado(INT* r) override { return numero<"mostrarCertificado", &Certificate::mostrarCertificado>(r); }
    HRESULT existeCRL(INT* r) override { return numero<"existeCRL", &Certificate::existeCRL>(r); }
    HRESULT verificarCRL(INT* r) override { return numero<"verificarCRL", &Certificate::verificarCRL>(r); }
    HRESULT verificarValidade(INT* r) override { return numero<"verificarValidade", &Certificate::verificarValidade>(r); }
    HRESULT status(INT* r) override { return numero<"status", &Certificate::status>(r); }
    HRESULT existeChavePrivada(INT* r) override { return numero<"existeChavePrivada", &Certificate::existeChavePrivada>(r); }
    HRESULT getCountCertificadosCadeia(INT* r) override {
        return numero<"getCountCertificadosCadeia", &Certificate::getCountCadeiaCertificacao>(r);
    }
    HRESULT getStatusCadeiaCertificacao(INT i, INT* r) override {
        return numeroIndice<"getStatusCadeiaCertificacao", &Certificate::getStatusCadeiaCertificacao>(i, r);
    }
    HRESULT getErrorCadeiaCertificacao(INT i, INT* r) override {
        return numeroIndice<"getErrorCadeiaCertificacao", &Certificate::getErrorCadeiaCertificacao>(i, r);
    }
    HRESULT getHashCadeiaCertificacao(INT i, BSTR* r) override {
        return textoIndice<"getHashCadeiaCertificacao", &Certificate::getHashCadeiaCertificacao>(i, r);
    }
    HRESULT verificarCadeiaCertificacao(INT* r) override {
        return numero<"verificarCadeiaCertificacao", &Certificate::verificarCadeiaCertificacao>(r);
    }
    HRESULT getMotivoRevogacao(BSTR* r) override { return texto<"getMotivoRevogacao", &Certificate::getMotivoRevogacao>(r); }
    HRESULT getDataRevogacao(BSTR* r) override { return texto<"getDataRevogacao", &Certificate::getDataRevogacao>(r); }

    HRESULT isAutoAssinada(INT* r) override {
        // 0, not the not-initialised status, while no certificate is held.
        return comNumero<"isAutoAssinada">(r, [this]() -> int {
            return certificado_ ? resposta<"isAutoAssinada">(certificado_->isAutoAssinada()) : 0;
        });
    }
    HRESULT setDataVerifica(BSTR dataVerifica, INT* r) override {
        return comNumero<"setDataVerifica">(r, [this, dataVerifica]() -> int {
            if (!certificado_) return Convencao::kNaoInicializado;
            // Any text is taken; the checks that read it report a bad date.
            certificado_->setDataVerifica(Convencao::texto(dataVerifica));
            return resposta<"setDataVerifica">(1);
        });
    }
    HRESULT baixarCRL(INT* r) override { return numero<"baixarCRL", &Certificate::baixarCRL>(r); }
    HRESULT setSenhaProxy(BSTR senhaArg, INT* r) override {
        return comNumero<"setSenhaProxy">(r, [this, senhaArg]() -> int {
            if (!certificado_) return Convencao::kNaoInicializado;
            TextoSecreto senha(senhaArg);
            detail::apagarSenhaProxy(*certificado_);
            return resposta<"setSenhaProxy">(certificado_->setSenhaProxy(senha.valor));
        });
    }
    HRESULT setLoginProxy(BSTR loginArg, INT* r) override {
        return comNumero<"setLoginProxy">(r, [this, loginArg]() -> int {
            if (!certificado_) return Convencao::kNaoInicializado;
            TextoSecreto login(loginArg);
            detail::apagarLoginProxy(*certificado_);
            return resposta<"setLoginProxy">(certificado_->setLoginProxy(login.valor));
        });
    }

protected:
    // The result `valor` of method `Nome` as the server reports it (see
    // Resposta): statuses and negative codes of values are translated.
    template <NomeMetodo Nome>
    static int resposta(int valor) {
        constexpr Resposta tipo = respostaDe(Nome.view());
        static_assert(tipo != Resposta::Nenhuma && tipo != Resposta::Texto, "not an integer method");
        if constexpr (tipo == Resposta::Status) return Convencao::traduzir(valor);
        else if constexpr (tipo == Resposta::Valor) return valor < 0 ? Convencao::traduzir(valor) : valor;
        else return valor;
    }

    // Runs `operacao` (which gives the answer already in the server's
    // family) and stores it, or the code of the exception it raised.
    // S_OK, or E_POINTER for a null `saida`.
    template <NomeMetodo Nome, class Operacao>
    static HRESULT comNumero(INT* saida, Operacao&& operacao) noexcept {
        static_assert(respostaDe(Nome.view()) != Resposta::Texto, "a text method");
        return orv::com::guardedOut(saida, std::forward<Operacao>(operacao), [](std::exception_ptr erro) noexcept {
            return Convencao::statusDaExcecao(std::move(erro));
        });
    }
    // Runs `operacao` (which gives a text) and stores it as a new BSTR; an
    // exception gives the empty text.
    template <NomeMetodo Nome, class Operacao>
    static HRESULT comTexto(BSTR* saida, Operacao&& operacao) noexcept {
        static_assert(respostaDe(Nome.view()) == Resposta::Texto, "not a text method");
        if (saida) *saida = nullptr;
        return orv::com::guardedOut(
            saida, [&] { return Convencao::novoTexto(std::forward<Operacao>(operacao)()); }, BSTR{nullptr});
    }

    // Text of the held certificate; empty when none is held. A member that
    // takes an index is read at index 0 (the first value of a name field).
    template <NomeMetodo Nome, auto Leitura>
    HRESULT texto(BSTR* saida) noexcept {
        return comTexto<Nome>(saida, [this]() -> std::string {
            if (!certificado_) return {};
            if constexpr (std::is_invocable_v<decltype(Leitura), Certificate&>)
                return std::invoke(Leitura, *certificado_);
            else
                return std::invoke(Leitura, *certificado_, std::size_t{0});
        });
    }
    // Indexed text; the index goes to the library unchanged (a negative one
    // is out of every range there).
    template <NomeMetodo Nome, auto Leitura>
    HRESULT textoIndice(INT indice, BSTR* saida) noexcept {
        return comTexto<Nome>(saida, [this, indice]() -> std::string {
            return certificado_ ? std::invoke(Leitura, *certificado_, detail::posicao(indice)) : std::string();
        });
    }
    // A number of the held certificate (a member of Certificate or a
    // function of the convention taking the certificate); the not-initialised
    // status when none is held.
    template <NomeMetodo Nome, auto Leitura>
    HRESULT numero(INT* saida) noexcept {
        return comNumero<Nome>(saida, [this]() -> int {
            if (!certificado_) return Convencao::kNaoInicializado;
            return resposta<Nome>(static_cast<int>(std::invoke(Leitura, *certificado_)));
        });
    }
    template <NomeMetodo Nome, auto Leitura>
    HRESULT numeroIndice(INT indice, INT* saida) noexcept {
        return comNumero<Nome>(saida, [this, indice]() -> int {
            if (!certificado_) return Convencao::kNaoInicializado;
            return resposta<Nome>(static_cast<int>(std::invoke(Leitura, *certificado_, detail::posicao(indice))));
        });
    }
    template <NomeMetodo Nome, auto Leitura>
    HRESULT numeroTexto(BSTR argumento, INT* saida) noexcept {
        return comNumero<Nome>(saida, [this, argumento]() -> int {
            if (!certificado_) return Convencao::kNaoInicializado;
            return resposta<Nome>(std::invoke(Leitura, *certificado_, Convencao::texto(argumento)));
        });
    }

    // Replaces the held certificate, wiping the proxy secrets of the old one.
    void trocarCertificado(std::unique_ptr<Certificate> novo) noexcept {
        if (certificado_) {
            detail::apagarSenhaProxy(*certificado_);
            detail::apagarLoginProxy(*certificado_);
        }
        certificado_ = std::move(novo);
    }

    std::unique_ptr<Certificate> certificado_;

private:
    HRESULT carregar(BSTR texto, int tipo) noexcept {
        // Nothing is reported; the object keeps what it held.
        return orv::com::guarded(
            [&] {
                trocarCertificado(std::make_unique<Certificate>(Convencao::texto(texto), tipo));
                return orv::com::S_OK;
            },
            orv::com::S_OK);
    }

    // A secret BSTR argument as 8-bit text in a holder that wipes itself
    // (built in place: no moved-from copy is left behind).
    struct TextoSecreto {
        std::string valor;
        explicit TextoSecreto(BSTR texto) : valor(Convencao::texto(texto)) {}
        ~TextoSecreto() { detail::apagarTexto(valor); }
        TextoSecreto(const TextoSecreto&) = delete;
        TextoSecreto& operator=(const TextoSecreto&) = delete;
    };
};

}  // namespace orv::certlib::com
