#pragma once
// Opening a document in another program, for the tab's "open" button and
// the file panel: a private copy goes to the program the desktop associates
// with its type; when the desktop has none (no installed program declares
// the type, or the desktop's opener is missing or refuses), the "open with"
// chooser lists the programs that declare the type and offers any other
// program file. The chosen program runs with an argument vector in which
// the copy's path is one whole argument. Executable types are never handed
// to any program.

#include <QString>

class QWidget;

namespace orv::desktop::ui {

struct ServicosDocumento;

enum class DesfechoAbertura { Aberto, Cancelado, Falhou };

// The question comes before (the caller's); this makes the copy and opens it.
DesfechoAbertura abrirEmOutroPrograma(const ServicosDocumento& servicos, QWidget* pai, const QString& documento);

}  // namespace orv::desktop::ui
