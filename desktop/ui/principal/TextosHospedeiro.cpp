#include "desktop/ui/principal/TextosHospedeiro.h"

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

orv::ui::TextosConfirmacaoRaiz textosConfirmacaoRaiz() {
    namespace txt = orv::idioma;
    orv::ui::TextosConfirmacaoRaiz r;
    r.titulo = t(txt::txtRaizTitulo);
    r.pergunta = t(txt::txtRaizPergunta);
    r.assunto = t(txt::txtRaizAssunto);
    r.emissor = t(txt::txtRaizEmissor);
    r.thumbprint = t(txt::txtRaizThumbprint);
    r.validade = t(txt::txtRaizValidade);
    r.periodo = t(txt::txtRaizPeriodo);
    r.confirmacao = t(txt::txtRaizConfirmacao);
    r.sim = t(txt::txtRaizSim);
    r.nao = t(txt::txtRaizNao);
    return r;
}

orv::ui::TextosPIN textosPIN() {
    namespace txt = orv::idioma;
    orv::ui::TextosPIN p;
    p.titulo = t(txt::txtPINTitulo);
    p.tituloSenha = t(txt::txtPINTituloSenha);
    p.pedidoToken = t(txt::txtPINPedidoToken);
    p.pedidoSenha = t(txt::txtPINPedidoSenha);
    p.rotuloPIN = t(txt::txtPINRotulo);
    p.rotuloSenha = t(txt::txtPINRotuloSenha);
    p.pinErrado = t(txt::txtPINErrado);
    p.senhaErrada = t(txt::txtPINSenhaErrada);
    p.poucasTentativas = t(txt::txtPINPoucasTentativas);
    p.ultimaTentativa = t(txt::txtPINUltimaTentativa);
    p.ok = t(txt::txtOk);
    p.cancelar = t(txt::txtCancelar);
    return p;
}

orv::ui::TextosHospedeiro textosHospedeiro() { return {&textosConfirmacaoRaiz, &textosPIN}; }

}  // namespace orv::desktop::ui
