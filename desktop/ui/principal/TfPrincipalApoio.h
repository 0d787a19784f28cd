#pragma once
// What the main window's source files share: the text helpers and the names
// of the view-mode items and filter texts, in menu order.

#include <QString>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui::apoio_principal {

namespace txt = orv::idioma;


// The stored captions break lines with CR LF or LF CR; a button shows one
// line break.
inline QString umaQuebra(QString s) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    return s;
}

// A tab caption shows the file name as it is: '&' is no mnemonic there.
inline QString semMnemonico(QString s) { return s.replace(QLatin1Char('&'), QStringLiteral("&&")); }

inline const char* const kNomesModos1[] = {"mn_icones_grandes1", "mn_icones_pequenos1", "mn_lista1", "mn_detalhes1"};
inline const char* const kNomesModos2[] = {"mn_icones_grandes2", "mn_icones_pequenos2", "mn_lista2", "mn_detalhes2"};

inline const txt::TTextoIdioma* const kTextosFiltros[] = {&txt::txtTodosArquivos, &txt::txtAssinados, &txt::txtDocumentos,
                                                         &txt::txtExecutaveis, &txt::txtImagens};

}  // namespace orv::desktop::ui::apoio_principal
