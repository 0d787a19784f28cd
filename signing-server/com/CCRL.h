#pragma once
// CCRL: the COM class CRL of OrvSignerCOM ({2287F887-557A-4EE4-AB30-BFF658121BA0},
// ProgID "OrvSignerCOM.CRL"). Holds at most one OrvX509CRL (owned; an empty
// one, made from a missing or empty file, is held like any other) and gives
// its dates, issuer fields, number and version, shows it and installs it
// into the user's "CA" store. While no CRL is held, and also while the held
// one is empty, integer getters give -30031 and text getters an empty text.
//
// Other classes of this server hand out filled objects through criarCRL;
// they recognise an object of this class (for ICertificado::setCRL) by
// asking it for ICRLInterno, never by casting an ICRL.

#include <cstdint>
#include <memory>
#include <span>

#include "certificate-library/OrvX509CRL.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "signing-server/com/ConvencoesCom.h"
#include "signing-server/interfaces/ICRL.h"

namespace orv::signing::com {

// Private interface of this server's CRL objects, not in the type library:
// QueryInterface for it succeeds only on a CRL object made by this module.
class ICRLInterno : public orv::com::IUnknown {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{7E30F68C-4B1E-4942-9458-097D678E3825}");
    using BaseInterface = orv::com::IUnknown;

    // The held CRL, or null when none is held. The pointer stays valid while
    // the caller holds its reference and makes no call that reloads or
    // releases the object's CRL (inicializar, finalizar).
    virtual const orv::certlib::OrvX509CRL* getCRLInterna() = 0;

protected:
    ~ICRLInterno() = default;
};

class CCRL : public orv::com::Object<CCRL, orv::com::DispatchImpl<ICRL>, ICRLInterno> {
public:
    CCRL() = default;
    explicit CCRL(std::unique_ptr<orv::certlib::OrvX509CRL> crl) : crl_(std::move(crl)) {}

    // Makes the held CRL one built from encoded bytes; when they do not make
    // a CRL the object keeps what it held. Not part of ICRL.
    void setCRLCodificada(std::span<const std::uint8_t> codificada);

    HRESULT getDataInicio(BSTR* retorno) override;
    HRESULT getDataTermino(BSTR* retorno) override;
    HRESULT getAlgoritmoAssinatura(BSTR* retorno) override;
    HRESULT getEmissorCN(BSTR* retorno) override;
    HRESULT getEmissorC(BSTR* retorno) override;
    HRESULT getEmissorO(BSTR* retorno) override;
    HRESULT getEmissorOU(BSTR* retorno) override;
    HRESULT getEmissorL(BSTR* retorno) override;
    HRESULT getEmissorS(BSTR* retorno) override;
    HRESULT getEmissorE(BSTR* retorno) override;
    HRESULT getEmissor(BSTR* retorno) override;
    HRESULT getNumeroLista(INT* retorno) override;
    HRESULT getMultiplosEmissorOU(INT indice, BSTR* retorno) override;
    HRESULT getVersao(INT* retorno) override;
    HRESULT visualizarLCR(INT* retorno) override;
    HRESULT inicializar(BSTR arquivo, INT* retorno) override;
    HRESULT finalizar() override;
    HRESULT instalar(INT* retorno) override;

    const orv::certlib::OrvX509CRL* getCRLInterna() override { return crl_.get(); }

private:
    // The held CRL when it has content, else null.
    const orv::certlib::OrvX509CRL* comConteudo() const { return crl_ && !crl_->vazia() ? crl_.get() : nullptr; }
    template <class Leitura>
    HRESULT texto(BSTR* resultado, Leitura&& leitura) noexcept;

    std::unique_ptr<orv::certlib::OrvX509CRL> crl_;
};

// Makes a new CRL object holding `crl` (taken over; null makes an object that
// holds none) and gives it through ICRL with one reference to the caller.
// S_OK; E_POINTER for a null `objeto`; E_OUTOFMEMORY.
HRESULT criarCRL(std::unique_ptr<orv::certlib::OrvX509CRL> crl, ICRL** objeto);

// The same from encoded CRL bytes (a copy is made); bytes that do not make a
// CRL give an object that holds none.
HRESULT criarCRL(std::span<const std::uint8_t> codificada, ICRL** objeto);

}  // namespace orv::signing::com
