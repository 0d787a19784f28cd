#pragma once
// Bringing the CRLs of a certification path up to date from a window (the
// details window's "Download...", the certificate chooser's "Instalar a
// LCR"), and the one message that tells what happened: how many CRLs were
// needed and how many are now installed, or that none was needed, and for
// one that is still missing, why.

#include <QString>

#include <functional>
#include <vector>

namespace orv::desktop {
class TOrvCertificado;
}

namespace orv::desktop::ui {

struct BalancoLCR {
    int necessarias = 0;  // certificates whose issuer's CRL was missing, expired or not yet valid
    int instaladas = 0;   // of those, the ones whose CRL is current afterwards
    // The last one still lacking: its existeCRL code, and whether it names no
    // CRL distribution point (so nothing could be downloaded for it).
    int codigo = 0;
    bool semDistribuicao = false;

    bool completo() const { return instaladas == necessarias; }
};

// For each certificate of `caminho`, in order: when existeCRL says its CRL
// must be downloaded, `baixar` it (the download dialog, modal) and ask again.
// A certificate whose CRL cannot be looked at is left alone; one whose
// download raised stays lacking.
BalancoLCR atualizarLCRsCaminho(const std::vector<orv::desktop::TOrvCertificado*>& caminho,
                                const std::function<void(orv::desktop::TOrvCertificado&)>& baixar);

// The download and install of the CRL of `certificado`'s issuer, to run on
// a worker thread: it holds only values (the thumbprint and the shared
// context) and works on a certificate object of its own, opened there with
// COM initialised; 1 when the list was installed, -1 when it raised.
std::function<int()> baixarLCRNoTrabalhador(const orv::desktop::TOrvCertificado& certificado);

// "Nenhuma LCR foi baixada..." when none was needed; otherwise "Todas as LCRs
// foram instaladas com sucesso" or "Não foi possível instalar todas as LCRs:"
// with the reason, and the count installed of those needed.
QString textoBalancoLCR(const BalancoLCR& balanco);

}  // namespace orv::desktop::ui
