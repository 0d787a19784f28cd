#pragma once
// One pass of the CRL updater, and the language it logs in: plain C++ over
// the signing server's Repositorio and Certificado classes, so that a pass
// runs (and is tested) without Qt's event loop.
//
// A pass: log row 1; when the machine reports no connection, row 6 (also the
// tray hint); otherwise open the user's "MY" store, log row 2 with its count,
// and for every certificate log row 3 with its CN and walk its certification
// path: every element that is not self-signed has the CRL of its issuer
// checked, and one that is missing (-705), expired (-704) or not yet valid
// (-703) is downloaded and installed by the server (row 5 with the result);
// then log row 7. Any failure of the server or of the log inside the pass
// ends it silently (row 7 is still written). A pass given up (ControlePassagem
// below) stops at its next step or, during a download, within a moment of
// the cancel (the server's transfer asks the thread's network cancellation
// scope, which the pass installs over the cancel check): nothing is installed
// after it, and the log says the pass was interrupted before row 7. The
// server checks every CRL it downloads: a list that does not verify against
// its issuer is refused there and never installed.

#include <functional>
#include <optional>

#include "crl-updater/LogLCR.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

namespace orv::lcr {

// What a pass reaches outside itself; tests replace either.
struct AmbienteLCR {
    // Makes an object of class `clsid` through interface `iid`
    // (CoCreateInstance of an in-process server when empty).
    std::function<orv::com::HRESULT(const orv::com::Guid& clsid, const orv::com::Guid& iid, void** objeto)> criar;
    // Whether the machine reports a connection (platform/net's test when empty).
    std::function<bool()> conectado;
};

// What the one running a pass asks of it; either may be empty.
struct ControlePassagem {
    // Asked before the store is opened and before each certificate and path
    // element, and by the server's transfers while they wait (so it must be
    // cheap, and callable from the pass's thread): once true, the pass stops
    // there (the interruption and row 7 are still written).
    std::function<bool()> cancelado;
    // (certificates walked, certificates in the store).
    std::function<void(int, int)> progresso;
};

// The chain element's trust info bit that marks a self-signed certificate:
// its issuer's list is the root's own business, never downloaded.
inline constexpr int kBitAutoAssinado = 0x8;

class PassagemLCR {
public:
    PassagemLCR(const LogLCR& log, int idioma, AmbienteLCR ambiente = {});

    int idioma() const { return idioma_; }
    void setIdioma(int idioma) { idioma_ = idioma; }

    // Runs one pass. Gives the row the tray hint must now show when the pass
    // changes it (row 6 without a connection), else nothing. The first and
    // the last line are written outside the pass's own handler: a log that
    // cannot be written there raises ErroLogLCR to the caller.
    std::optional<int> executar(const ControlePassagem& controle = {}) const;

private:
    void percorrerRepositorio(const ControlePassagem& controle) const;

    const LogLCR& log_;
    int idioma_;
    AmbienteLCR ambiente_;
};

// [Geral] Idioma (default 1) of OrvSigner.ini: the settings folder's file
// when it exists, else the program folder's. A value that is not a whole
// number reads as 1.
int lerIdiomaLCR();

}  // namespace orv::lcr
