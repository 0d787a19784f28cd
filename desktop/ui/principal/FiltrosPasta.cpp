/*
 * Builds the filters' captions from the language table plus each filter's suffix, and steps the
 * filter button's cycle. Every array here is indexed by FiltroPasta, so each follows the enum's
 * order.
 */
#include "desktop/ui/principal/FiltrosPasta.h"

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

namespace txt = orv::idioma;

namespace {

const txt::TTextoIdioma* const kTextosFiltros[] = {&txt::txtTodosArquivos, &txt::txtAssinados, &txt::txtDocumentos,
                                                   &txt::txtExecutaveis, &txt::txtImagens};

}  // namespace

QString rotuloFiltro(FiltroPasta filtro) {
    return t(*kTextosFiltros[filtro]) + QString::fromLatin1(kFiltrosPasta[filtro].sufixoRotulo);
}

QString textoMenuFiltro(FiltroPasta filtro) {
    return t(*kTextosFiltros[filtro]) + QString::fromLatin1(kFiltrosPasta[filtro].sufixoMenu);
}

// From FiltroDocumentos (2) the table gives FiltroImagens, and from FiltroImagens it returns to
// FiltroTodos.
FiltroPasta proximoFiltro(FiltroPasta filtro) {
    static constexpr FiltroPasta kProximo[] = {FiltroAssinados, FiltroExecutaveis, FiltroImagens, FiltroDocumentos,
                                               FiltroTodos};
    return kProximo[filtro];
}

}  // namespace orv::desktop::ui
