/*
 * Builds the translated captions of the two host dialogs, the root-certificate confirmation and
 * the PIN prompt. Each dialog's fields are paired with table entries through member pointers, and
 * one generic loop fills a fresh struct from the current language on every call.
 */
#include "desktop/ui/principal/TextosHospedeiro.h"

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

namespace {

namespace txt = orv::idioma;

// One caption of a window's texts and its entry of the translated table.
template <class T>
struct Legenda {
    QString T::*campo;
    // Held by reference, so the entry is only read when traduzir runs, not when the table is
    // built.
    const txt::TTextoIdioma& texto;
};

template <class T, std::size_t N>
T traduzir(const Legenda<T> (&legendas)[N]) {
    T textos;
    // Any field left out of the list keeps its default-constructed value.
    for (const Legenda<T>& l : legendas) textos.*l.campo = t(l.texto);
    return textos;
}

using Raiz = orv::ui::TextosConfirmacaoRaiz;
using Pin = orv::ui::TextosPIN;

}  // namespace

orv::ui::TextosConfirmacaoRaiz textosConfirmacaoRaiz() {
    // Built on the first call and never changed; it holds only member pointers and references, so
    // the translation is redone on each call.
    static const Legenda<Raiz> legendas[] = {
        {&Raiz::titulo, txt::txtRaizTitulo},         {&Raiz::pergunta, txt::txtRaizPergunta},
        {&Raiz::assunto, txt::txtRaizAssunto},       {&Raiz::emissor, txt::txtRaizEmissor},
        {&Raiz::thumbprint, txt::txtRaizThumbprint}, {&Raiz::validade, txt::txtRaizValidade},
        {&Raiz::periodo, txt::txtRaizPeriodo},       {&Raiz::confirmacao, txt::txtRaizConfirmacao},
        {&Raiz::sim, txt::txtRaizSim},               {&Raiz::nao, txt::txtRaizNao},
    };
    return traduzir(legendas);
}

orv::ui::TextosPIN textosPIN() {
    static const Legenda<Pin> legendas[] = {
        {&Pin::titulo, txt::txtPINTitulo},
        {&Pin::tituloSenha, txt::txtPINTituloSenha},
        {&Pin::pedidoToken, txt::txtPINPedidoToken},
        {&Pin::pedidoSenha, txt::txtPINPedidoSenha},
        {&Pin::rotuloPIN, txt::txtPINRotulo},
        {&Pin::rotuloSenha, txt::txtPINRotuloSenha},
        {&Pin::pinErrado, txt::txtPINErrado},
        {&Pin::senhaErrada, txt::txtPINSenhaErrada},
        {&Pin::poucasTentativas, txt::txtPINPoucasTentativas},
        {&Pin::ultimaTentativa, txt::txtPINUltimaTentativa},
        {&Pin::ok, txt::txtOk},
        {&Pin::cancelar, txt::txtCancelar},
    };
    return traduzir(legendas);
}

// Hands over the two functions rather than their results, so each call to them yields captions in
// the language current at that moment.
orv::ui::TextosHospedeiro textosHospedeiro() { return {&textosConfirmacaoRaiz, &textosPIN}; }

}  // namespace orv::desktop::ui
