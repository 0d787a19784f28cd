/*
 * Runs the ICP-Brasil policy over one signer and its certification path and keeps one verdict per
 * certificate. verificar resets the previous results and splits the signer's chain into the
 * signer's own element and the rest. It judges the signer with status() plus the signer rules and
 * each other element with status() plus the path rules, turning an exception into an
 * incomplete-verification error for that certificate. getResultado and getStatusCertificado then
 * read the stored verdicts, so they reflect the last verificar call. Rules compare against agora_
 * when it is set, otherwise the current time.
 */
#include "desktop/core/icpbrasil/TVerificaICPBrasil.h"

#include <string>

#include "desktop/core/icpbrasil/RegrasICPBrasil.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"

namespace orv::desktop {

namespace {

// Copies a rule's level and error lines into s but not its information lines; atualizarNivel keeps
// an error over a later warning.
void juntar(TCertificadoStatus& s, const regras::Resultado& r) {
    if (!r) return;
    s.atualizarNivel(r->getNivel());
    for (const std::string& m : r->getMensagensErro()) s.adicionarErro(m);
}

// Used wherever reading the certificate threw, so that certificate ends as an error with the
// incomplete-verification message.
void falhou(TCertificadoStatus& s) {
    s.atualizarNivel(ncErro);
    // The certificate was not judged, so it must not pass for conforming.
    s.adicionarErro(orv::idioma::texto(orv::idioma::txtICPVerificacaoIncompleta));
}

}  // namespace

// With a catalogue the root is looked up by the path's root hash; without one, the certificate's
// own answer is used.
bool TVerificaICPBrasil::raizICPBrasil(TOrvCertificado& c) const {
    return catalogo_ ? catalogo_->isRaizICPBrasil(c.getHashRaiz()) : c.isRaizICPBrasil();
}

void TVerificaICPBrasil::verificar() {
    // Cleared before the signer check, so a call with no signer leaves empty results and
    // getResultado reports conforming.
    caminho_.clear();
    statusCaminho_.clear();
    statusAssinante_.reset();
    elementoAssinante_ = nullptr;
    if (!signatario_) return;
    const orv::os::FileTime agora = agora_.value_or(orv::os::FileTime::now());

    try {
        const std::string id = signatario_->getIdCertificado();
        for (const auto& e : signatario_->getCadeia()) {
            // Only the first element whose id matches the signer's becomes the signer; any later
            // match is treated as a path element.
            if (!elementoAssinante_ && e->getIdCertificado() == id) elementoAssinante_ = e.get();
            else caminho_.push_back(e.get());
        }
    } catch (const std::exception&) {
        // If reading the chain throws, only the signer gets a failed verdict and no path element
        // is judged.
        statusAssinante_ = std::make_unique<TCertificadoStatus>();
        statusAssinante_->setCertificado(signatario_);
        falhou(*statusAssinante_);
        return;
    }

    // The signer's rules end at the first step that fails; that step is an error finding.
    if (elementoAssinante_) {
        bool julgado = true;
        try {
            // If status() throws there is no chain verdict to build on, so the signer rules are
            // skipped and the verdict is only the incomplete-verification error.
            statusAssinante_ = std::make_unique<TCertificadoStatus>(regras::status(*elementoAssinante_));
        } catch (const std::exception&) {
            statusAssinante_ = std::make_unique<TCertificadoStatus>();
            statusAssinante_->setCertificado(elementoAssinante_);
            falhou(*statusAssinante_);
            julgado = false;
        }
        if (julgado) regrasAssinante(*statusAssinante_, *elementoAssinante_, agora);
    } else {
        // No path holds the signer (none could be built): the signer is judged
        // by itself, and its missing path is an error.
        statusAssinante_ = std::make_unique<TCertificadoStatus>();
        statusAssinante_->setCertificado(signatario_);
        statusAssinante_->atualizarNivel(ncErro);
        statusAssinante_->adicionarErro(orv::idioma::texto(orv::idioma::txtICPCaminhoIncompleto));
        // With no path element status() cannot run, so only the signer rules add to the
        // missing-path error.
        regrasAssinante(*statusAssinante_, *signatario_, agora);
    }

    // Each path element is judged on its own: one that fails does not leave
    // the others unjudged.
    for (TOrvCertificadoCadeia* e : caminho_) {
        auto s = std::make_unique<TCertificadoStatus>();
        // Set before the try so that an element that fails can still be found by
        // getStatusCertificado.
        s->setCertificado(e);
        try {
            *s = regras::status(*e);
            // regrasCaminho has no catch of its own: its exceptions land in the catch below, which
            // keeps the findings status() already gave.
            regrasCaminho(*s, *e, agora);
        } catch (const std::exception&) {
            falhou(*s);
        }
        statusCaminho_.push_back(std::move(s));
    }
}

void TVerificaICPBrasil::regrasAssinante(TCertificadoStatus& s, TOrvCertificado& c, const orv::os::FileTime& agora) {
    try {
        // Type, CPF/CNPJ, key size, subject and alternative-name rules apply only under an
        // ICP-Brasil root. CPF and CNPJ are checked only when present and CPFeCNPJ is 1, and
        // subject characters only when CaracteresEspeciaisAssunto is 1.
        if (raizICPBrasil(c)) {
            juntar(s, regras::validadePorTipo(c));
            if (CPFeCNPJ == 1) {
                if (!c.getCPF().empty()) juntar(s, regras::cpf(c));
                if (!c.getCNPJ().empty()) juntar(s, regras::cnpj(c));
            }
            juntar(s, regras::tamanhoChave(c));
            if (CaracteresEspeciaisAssunto == 1) juntar(s, regras::caracteresAssunto(c));
            juntar(s, regras::nomesAlternativos(c));
        }
        juntar(s, regras::emissorICPBrasil(raizICPBrasil(c)));
        juntar(s, regras::restricaoCaminho(c));
        juntar(s, regras::validadeEmissor(c, agora));
        juntar(s, regras::usoChave(c));
        juntar(s, regras::usoExtendido(c));
        juntar(s, regras::certificadoSigilo(c));
        juntar(s, regras::flagAC(c));
    } catch (const std::exception&) {
        falhou(s);
    }
}

void TVerificaICPBrasil::regrasCaminho(TCertificadoStatus& s, TOrvCertificadoCadeia& e,
                                       const orv::os::FileTime& agora) {
    juntar(s, regras::validadeEmissor(e, agora));
    if (raizICPBrasil(e)) {
        juntar(s, regras::tamanhoChave(e));
        if (CaracteresEspeciaisAssunto == 1) juntar(s, regras::caracteresAssunto(e));
    }
    juntar(s, regras::usoChaveRestricoesBasicas(e));
}

// The signer's level wins when it is not conforming. Otherwise the first non-conforming path
// element in path order decides, so a warning on an earlier element is returned even when a later
// one has an error.
TNivelConformidade TVerificaICPBrasil::getResultado() const {
    if (statusAssinante_ && statusAssinante_->getNivel() != ncConforme) return statusAssinante_->getNivel();
    for (const auto& s : statusCaminho_)
        if (s->getNivel() != ncConforme) return s->getNivel();
    return ncConforme;
}

// Matches by certificate id, checking the signer first; returns nullptr when no stored verdict has
// that id.
const TCertificadoStatus* TVerificaICPBrasil::getStatusCertificado(const TOrvCertificado& c) const {
    const std::string id = c.getIdCertificado();
    if (statusAssinante_ && statusAssinante_->getCertificado() &&
        statusAssinante_->getCertificado()->getIdCertificado() == id)
        return statusAssinante_.get();
    for (const auto& s : statusCaminho_)
        if (s->getCertificado() && s->getCertificado()->getIdCertificado() == id) return s.get();
    return nullptr;
}

}  // namespace orv::desktop
