/*
 * Implements the COM CRL object around an optional OrvX509CRL held in crl_. The object may be
 * empty: every text reader then gives an empty string, and every integer reader gives
 * kNaoInicializado. inicializar (from a file) and setCRLCodificada (from bytes) replace crl_ only
 * once a new CRL has been fully built. finalizar empties it again. Text getters go through texto
 * and integer ones through comStatus. instalar turns install exceptions into status codes. The two
 * criarCRL factories build COM objects from an existing CRL or from encoded bytes.
 */
#include "signing-server/com/CCRL.h"

#include <new>
#include <stdexcept>

#include "signing-server/engine/CodigosStatus.h"

namespace orv::signing::com {

using orv::certlib::OrvX509CRL;

namespace {

constexpr int kNaoInicializado = status::ERRO_NAO_INICIALIZADO;

}  // namespace

// No status is returned, so a caller learns of a failed load only by reading the object
// afterwards. Exceptions other than the two caught ones are not handled here.
void CCRL::setCRLCodificada(std::span<const std::uint8_t> codificada) {
    try {
        crl_ = std::make_unique<OrvX509CRL>(codificada);
    } catch (const orv::certlib::OrvX509CRLCreateException&) {
        // Bytes that are not a CRL leave the object as it was.
    } catch (const orv::certlib::OrvX509FileTimeToSystemTimeException&) {
    }
}

// Every string getter shares this path: with no CRL held, the lambda is never called and the
// result is an empty text.
template <class Leitura>
HRESULT CCRL::texto(BSTR* resultado, Leitura&& leitura) noexcept {
    return comTexto(resultado, [this, &leitura]() -> std::string {
        const OrvX509CRL* crl = comConteudo();
        return crl ? leitura(*crl) : std::string();
    });
}

HRESULT CCRL::getDataInicio(BSTR* r) {
    return texto(r, [](const OrvX509CRL& c) {
        // A CRL with no start date gives an empty text rather than an error status.
        return c.getDataInicio() ? OrvX509CRL::formatarData(*c.getDataInicio()) : std::string();
    });
}
HRESULT CCRL::getDataTermino(BSTR* r) {
    return texto(r, [](const OrvX509CRL& c) {
        return c.getDataTermino() ? OrvX509CRL::formatarData(*c.getDataTermino()) : std::string();
    });
}
HRESULT CCRL::getAlgoritmoAssinatura(BSTR* r) {
    return texto(r, [](const OrvX509CRL& c) { return c.getAlgoritmoAssinatura(); });
}
HRESULT CCRL::getEmissorCN(BSTR* r) { return texto(r, [](const OrvX509CRL& c) { return c.getEmissorCN(); }); }
HRESULT CCRL::getEmissorC(BSTR* r) { return texto(r, [](const OrvX509CRL& c) { return c.getEmissorC(); }); }
HRESULT CCRL::getEmissorO(BSTR* r) { return texto(r, [](const OrvX509CRL& c) { return c.getEmissorO(); }); }
HRESULT CCRL::getEmissorOU(BSTR* r) { return texto(r, [](const OrvX509CRL& c) { return c.getEmissorOU(); }); }
HRESULT CCRL::getEmissorL(BSTR* r) { return texto(r, [](const OrvX509CRL& c) { return c.getEmissorL(); }); }
HRESULT CCRL::getEmissorS(BSTR* r) { return texto(r, [](const OrvX509CRL& c) { return c.getEmissorS(); }); }
HRESULT CCRL::getEmissorE(BSTR* r) { return texto(r, [](const OrvX509CRL& c) { return c.getEmissorE(); }); }
HRESULT CCRL::getEmissor(BSTR* r) { return texto(r, [](const OrvX509CRL& c) { return c.getEmissorNome(); }); }

HRESULT CCRL::getNumeroLista(INT* r) {
    return comStatus(r, [this]() -> int {
        const OrvX509CRL* crl = comConteudo();
        // A CRL without a (readable) CRL number answers as one not loaded.
        if (!crl || !crl->getNumeroLista() || !crl->getNumeroLista()->getNumero()) return kNaoInicializado;
        return *crl->getNumeroLista()->getNumero();
    });
}

// The CRL object keeps one OU only: every index gives an empty text.
HRESULT CCRL::getMultiplosEmissorOU(INT /*__indice*/, BSTR* r) {
    return comTexto(r, [] { return std::string(); });
}

HRESULT CCRL::getVersao(INT* r) {
    return comStatus(r, [this]() -> int {
        const OrvX509CRL* crl = comConteudo();
        // The version is returned in the status slot itself. Only an empty object answers
        // kNaoInicializado.
        return crl ? crl->getVersao() : kNaoInicializado;
    });
}

HRESULT CCRL::visualizarLCR(INT* r) {
    return comStatus(r, [this]() -> int {
        // Checks crl_ directly, so an empty object never reaches visualizar.
        if (!crl_) return kNaoInicializado;
        crl_->visualizar();  // its outcome is not reported
        return 1;
    });
}

HRESULT CCRL::inicializar(BSTR arquivo, INT* r) {
    // Not a CRL, a date out of range, or armour without the CRL marker
    // lines: the object keeps what it held.
    return orv::com::guardedOut(
        r,
        [&] {
            // The new CRL is built in a local first, and crl_ is assigned only after construction
            // succeeds. That ordering is what preserves the old CRL when construction throws.
            auto novo = std::make_unique<OrvX509CRL>(textoDe(arquivo));
            crl_ = std::move(novo);
            return 1;
        },
        kNaoInicializado, status::ERRO_MEMORIA);
}

HRESULT CCRL::finalizar() {
    // After this, every reader answers as for an object never loaded, until inicializar or
    // setCRLCodificada succeeds again.
    crl_.reset();
    return orv::com::S_OK;
}

HRESULT CCRL::instalar(INT* r) {
    if (!r) return orv::com::E_POINTER;
    if (!crl_) {
        *r = kNaoInicializado;
        // An empty object reports kNaoInicializado through *r while the HRESULT stays S_OK, so
        // callers must check *r.
        return orv::com::S_OK;
    }
    return orv::com::guardedOut(
        r,
        [&] {
            crl_->instalar();  // an empty CRL installs nothing
            return 1;
        },
        [](std::exception_ptr erro) noexcept {
            try {
                std::rethrow_exception(std::move(erro));
            } catch (const orv::certlib::OrvX509CRLInstalarException& e) {
                return e.codigoStatus();
            } catch (const std::bad_alloc&) {
                return status::ERRO_MEMORIA;
            } catch (...) {
                return orv::certlib::OrvX509CRLInstalarException::codigoStatus(0);
            }
        });
}

HRESULT criarCRL(std::unique_ptr<OrvX509CRL> crl, ICRL** objeto) {
    // Ownership of crl moves into the new object.
    return CCRL::create(objeto, std::move(crl));
}

HRESULT criarCRL(std::span<const std::uint8_t> codificada, ICRL** objeto) {
    std::unique_ptr<OrvX509CRL> crl;
    // Bytes that are not a CRL: an object holding none.
    const HRESULT lida = orv::com::guarded(
        [&] {
            crl = std::make_unique<OrvX509CRL>(codificada);
            return orv::com::S_OK;
        },
        orv::com::S_OK, orv::com::E_OUTOFMEMORY);
    // On a failing HRESULT no object is created, and *objeto is set to null when a pointer was
    // given.
    if (orv::com::FAILED(lida)) {
        if (objeto) *objeto = nullptr;
        return lida;
    }
    return criarCRL(std::move(crl), objeto);
}

}  // namespace orv::signing::com
