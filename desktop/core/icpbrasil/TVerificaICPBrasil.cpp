#include "desktop/core/icpbrasil/TVerificaICPBrasil.h"

#include <string>

#include "desktop/core/icpbrasil/RegrasICPBrasil.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"

namespace orv::desktop {

namespace {

// Shown when a rule could not be completed: the certificate was not judged,
// so it must not pass for conforming.
constexpr const char* kVerificacaoIncompleta = "Não foi possível concluir a verificação deste certificado";

void juntar(TCertificadoStatus& s, const regras::Resultado& r) {
    if (!r) return;
    s.atualizarNivel(r->getNivel());
    for (const std::string& m : r->getMensagensErro()) s.adicionarErro(m);
}

void falhou(TCertificadoStatus& s) {
    s.atualizarNivel(ncErro);
    s.adicionarErro(kVerificacaoIncompleta);
}

}  // namespace

bool TVerificaICPBrasil::raizICPBrasil(TOrvCertificado& c) const {
    return catalogo_ ? catalogo_->isRaizICPBrasil(c.getHashRaiz()) : c.isRaizICPBrasil();
}

void TVerificaICPBrasil::verificar() {
    caminho_.clear();
    statusCaminho_.clear();
    statusAssinante_.reset();
    elementoAssinante_ = nullptr;
    if (!signatario_) return;

    try {
        const std::string id = signatario_->getIdCertificado();
        for (const auto& e : signatario_->getCadeia()) {
            if (!elementoAssinante_ && e->getIdCertificado() == id) elementoAssinante_ = e.get();
            else caminho_.push_back(e.get());
        }
    } catch (const std::exception&) {
        statusAssinante_ = std::make_unique<TCertificadoStatus>();
        statusAssinante_->setCertificado(signatario_);
        falhou(*statusAssinante_);
        return;
    }

    // The signer's rules end at the first step that fails; that step is an error finding.
    if (elementoAssinante_) {
        bool julgado = true;
        try {
            statusAssinante_ = std::make_unique<TCertificadoStatus>(regras::status(*elementoAssinante_));
        } catch (const std::exception&) {
            statusAssinante_ = std::make_unique<TCertificadoStatus>();
            statusAssinante_->setCertificado(elementoAssinante_);
            falhou(*statusAssinante_);
            julgado = false;
        }
        if (julgado) regrasAssinante(*statusAssinante_, *elementoAssinante_);
    } else {
        // No path holds the signer (none could be built): the signer is judged
        // by itself, and its missing path is an error.
        statusAssinante_ = std::make_unique<TCertificadoStatus>();
        statusAssinante_->setCertificado(signatario_);
        statusAssinante_->atualizarNivel(ncErro);
        statusAssinante_->adicionarErro(orv::idioma::texto(orv::idioma::txtICPCaminhoIncompleto));
        regrasAssinante(*statusAssinante_, *signatario_);
    }

    // Each path element is judged on its own: one that fails does not leave
    // the others unjudged.
    for (TOrvCertificadoCadeia* e : caminho_) {
        auto s = std::make_unique<TCertificadoStatus>();
        s->setCertificado(e);
        try {
            *s = regras::status(*e);
            regrasCaminho(*s, *e);
        } catch (const std::exception&) {
            falhou(*s);
        }
        statusCaminho_.push_back(std::move(s));
    }
}

void TVerificaICPBrasil::regrasAssinante(TCertificadoStatus& s, TOrvCertificado& c) {
    try {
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
        juntar(s, regras::validadeEmissor(c));
        juntar(s, regras::usoChave(c));
        juntar(s, regras::usoExtendido(c));
        juntar(s, regras::certificadoSigilo(c));
        juntar(s, regras::flagAC(c));
    } catch (const std::exception&) {
        falhou(s);
    }
}

void TVerificaICPBrasil::regrasCaminho(TCertificadoStatus& s, TOrvCertificadoCadeia& e) {
    juntar(s, regras::validadeEmissor(e));
    if (raizICPBrasil(e)) {
        juntar(s, regras::tamanhoChave(e));
        if (CaracteresEspeciaisAssunto == 1) juntar(s, regras::caracteresAssunto(e));
    }
    juntar(s, regras::usoChaveRestricoesBasicas(e));
}

TNivelConformidade TVerificaICPBrasil::getResultado() const {
    bool alerta = false;
    auto considerar = [&](const TCertificadoStatus* s) {
        if (!s) return false;
        if (s->getNivel() == ncErro) return true;
        if (s->getNivel() == ncAlerta) alerta = true;
        return false;
    };
    if (considerar(statusAssinante_.get())) return ncErro;
    for (const auto& s : statusCaminho_)
        if (considerar(s.get())) return ncErro;
    return alerta ? ncAlerta : ncConforme;
}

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
