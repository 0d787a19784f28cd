#pragma once
// The folder tab's filters and view modes as the main window offers them, in
// menu order: the filter items' names, patterns and caption suffixes, and the
// names of the two sets of view-mode items (the View menu's and the view
// button's drop-down).

#include <QString>

namespace orv::desktop::ui {

enum FiltroPasta { FiltroTodos, FiltroAssinados, FiltroDocumentos, FiltroExecutaveis, FiltroImagens };

struct DadosFiltro {
    const char* nomeObjeto;   // the menu item
    const char* padrao;       // the folder list's filter
    const char* sufixoRotulo; // after the name, in the folder tab's label
    const char* sufixoMenu;   // after the name, in the menu item
};

inline constexpr DadosFiltro kFiltrosPasta[5] = {
    {"mn_todos", "*.*", "(*.*)", "(*.*)"},
    {"mn_assinados", "*.p7s;*.sig;*.orvsig;", "(.p7s; .sig; .orvsig;)", "(.p7s; .sig; .orvsig)"},
    {"mn_documentos", "*.doc;*.dot;*.txt;*.rtf;*.xls;*.xlw;*.ppt;*.pps;*.pdf", "(.doc; .txt; .rtf; .xls; .ppt; .pdf;)",
     "(.doc; .txt; .rtf; .xls; .ppt; *.pdf)"},
    {"mn_executaveis", "*.exe;*.bat;*.com;*.dll;*.ocx", "(.exe; .bat; .com; .dll;)", "(.exe; .bat; .com; .dll)"},
    {"mn_imagens", "*.gif;*.jpg;*.bmp;*.cdr;*.jpeg;*.tif", "(.gif; .jpg; .bmp; .cdr;)", "(.gif; .jpg; .bmp; .cdr)"},
};

// The filter's name in IdiomaAtual followed by the folder tab label's suffix.
QString rotuloFiltro(FiltroPasta filtro);
// The same name followed by the menu item's suffix.
QString textoMenuFiltro(FiltroPasta filtro);
// The next filter of the filter button's cycle: all, signed, executables,
// documents, images, and round again.
FiltroPasta proximoFiltro(FiltroPasta filtro);

// The view-mode items, in the order of IAbaPasta::ModoExibicao.
inline constexpr const char* kNomesModos1[] = {"mn_icones_grandes1", "mn_icones_pequenos1", "mn_lista1",
                                               "mn_detalhes1"};
inline constexpr const char* kNomesModos2[] = {"mn_icones_grandes2", "mn_icones_pequenos2", "mn_lista2",
                                               "mn_detalhes2"};

}  // namespace orv::desktop::ui
