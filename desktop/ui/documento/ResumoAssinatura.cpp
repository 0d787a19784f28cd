/*
 * Turns one verified signature into a ResumoAssinatura: the holder data read from its certificate,
 * the verdict the core gives under the ICP-Brasil options, and the time. estado() folds the three
 * verdicts of such a summary into one state.
 */
#include "desktop/ui/documento/ResumoAssinatura.h"

#include "desktop/core/icpbrasil/VeredictoAssinatura.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/verification/TOrvAssinaturaDigital.h"
#include "desktop/core/verification/TOrvCarimboTempo.h"
#include "desktop/core/wrappers/TOrvCertificado.h"

namespace orv::desktop::ui {

using namespace orv::desktop;
namespace txt = orv::idioma;

int ResumoAssinatura::estado() const {
    // A summary that could not be read counts as restrictions whatever its other fields hold;
    // otherwise it starts valid and integrity, certificate and path each raise it.
    if (erro) return EstadoRestricoes;
    int e = EstadoValido;
    if (!integra) e = elevarEstado(e, EstadoInvalido);
    e = elevarEstado(e, estadoDoNivel(nivelCertificado));
    e = elevarEstado(e, estadoDoNivel(nivelCaminho));
    return e;
}

namespace {

void linha(std::vector<ResumoAssinatura::LinhaDados>& v, const orv::idioma::TTextoIdioma& rotulo,
           const std::string& valor) {
    // Empty values give no line, so an absent CPF leaves no empty row in the tree; the label is
    // kept as a pointer to the table entry.
    if (!valor.empty()) v.emplace_back(&rotulo, valor);
}

}  // namespace

ResumoAssinatura resumir(const TOrvAssinaturaDigital& assinatura, const OpcoesICPBrasil& opcoes) {
    ResumoAssinatura r;
    TOrvCertificado* c = assinatura.getCertificado();
    // Without a certificate the name and both data groups stay empty, but the verdict and the
    // dates are still read.
    if (c) {
        r.nome = c->getAssuntoCN();
        std::string email = c->getAssuntoE();
        if (email.empty()) email = c->getRFC822Name();
        const std::string cnpj = c->getCNPJ();
        // A CNPJ marks a company certificate: its name and CNPJ form the holder group, and the
        // person data go to the responsible group under the responsible's NIS label.
        if (!cnpj.empty()) {
            r.pessoaJuridica = true;
            linha(r.dadosTitular, txt::txtRotuloNome, r.nome);
            linha(r.dadosTitular, txt::txtRotuloCNPJ, cnpj);
            linha(r.dadosResponsavel, txt::txtRotuloNomeResponsavel, c->getNomeResponsavel());
            linha(r.dadosResponsavel, txt::txtRotuloEmail, email);
            linha(r.dadosResponsavel, txt::txtRotuloDataNascimento, c->getDataNascimentoTitular());
            linha(r.dadosResponsavel, txt::txtRotuloCPF, c->getCPF());
            linha(r.dadosResponsavel, txt::txtRotuloNISResponsavel, c->getNIS());
            linha(r.dadosResponsavel, txt::txtRotuloRG, c->getRG());
        } else {
            linha(r.dadosTitular, txt::txtRotuloNome, r.nome);
            linha(r.dadosTitular, txt::txtRotuloEmail, email);
            linha(r.dadosTitular, txt::txtRotuloDataNascimento, c->getDataNascimentoTitular());
            linha(r.dadosTitular, txt::txtRotuloCPF, c->getCPF());
            linha(r.dadosTitular, txt::txtRotuloNIS, c->getNIS());
            linha(r.dadosTitular, txt::txtRotuloRG, c->getRG());
        }
    }
    const VeredictoAssinatura v = assinatura.julgar(opcoes);
    r.integra = v.integra();
    r.nivelCertificado = v.nivelCertificado();
    r.nivelCaminho = v.nivelCaminho();
    r.motivosCertificado = v.motivosCertificado();
    r.motivosCaminho = v.motivosCaminho();
    r.raizICPBrasil = v.raizICPBrasil();

    r.dataAssinatura = assinatura.getDataCalculada();
    // The stamp is used only when there is one and the verdict calls it valid; otherwise the tree
    // falls back to the signer's clock.
    if (TOrvCarimboTempo* ct = assinatura.getCarimboTempo(); ct && v.carimbo() == EstadoCarimbo::Valido) {
        r.carimboValido = true;
        if (TOrvCertificado* tsa = ct->getCertificadoCarimbadora()) {
            r.act = tsa->getAssuntoOU();
            // The unit is preferred; an empty unit or that literal placeholder falls back to the
            // authority's common name.
            if (r.act.empty() || r.act == "(em branco)") r.act = tsa->getAssuntoCN();
        }
        r.dataCarimboLocal = ct->getDataCalculada();
        r.dataCarimboUTC = ct->getDataUTC();
    }
    return r;
}

}  // namespace orv::desktop::ui
