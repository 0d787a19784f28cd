#pragma once
// The state of a signed document as every window shows it: the signatures
// panel works it out from its signatures' verdicts, the document tab's
// status button and the main window's tab picture show it. One picture and
// one text per state, chosen here, so that the tab, the button and the
// panel can never disagree.

#include <QIcon>

#include "desktop/core/icpbrasil/TCertificadoStatus.h"
#include "desktop/core/texts/TextoIdioma.h"

class QStyle;

namespace orv::desktop::ui {

// 0 none, 1 valid, 2 with restrictions, 3 invalid.
enum EstadoAssinatura : int { EstadoNenhum = 0, EstadoValido = 1, EstadoRestricoes = 2, EstadoInvalido = 3 };

// A raise never lowers: invalid stays invalid, restrictions give way only to invalid.
constexpr int elevarEstado(int atual, int novo) {
    if (atual == EstadoInvalido || novo == EstadoInvalido) return EstadoInvalido;
    if (atual == EstadoRestricoes || novo == EstadoRestricoes) return EstadoRestricoes;
    return novo;
}

// A conformity level as a state: a warning is a restriction, never valid.
constexpr int estadoDoNivel(orv::desktop::TNivelConformidade nivel) {
    return orv::desktop::porNivel<int>(nivel, EstadoValido, EstadoInvalido, EstadoRestricoes);
}

// The picture and the words of a state; a value out of range reads as invalid.
QIcon iconeEstado(const QStyle& estilo, int estado);
const orv::idioma::TTextoIdioma& textoEstado(int estado);

}  // namespace orv::desktop::ui
