#pragma once
// OrvSigner's real start: the steps of InicioPrograma.h over the real
// services (single instance, skins, settings, installation check, servers,
// clock, updater). Only the program's executables link this (it sets the
// machine's clock); tests build the windows with fakes instead.

#include <QString>
#include <QStringList>

#include "desktop/ui/principal/TfrmComentario.h"

namespace orv::ui {
class CaixaMensagem;
}
namespace orv::desktop {
class TUnicaInstancia;
}

namespace orv::desktop::ui {

struct DependenciasPrincipal;

// The main window's dependencies over the real servers and services.
DependenciasPrincipal dependenciasDoPrograma(orv::ui::CaixaMensagem& caixa, const QStringList& argumentos,
                                             TUnicaInstancia* unicaInstancia);

// The clock synchroniser over the program's settings, the SNTP client and
// the machine's clock, for a window's two timers.
TfrmComentario::CriadorSincronizador criadorSincronizadorDoPrograma();

// main() of OrvSigner.
int executarOrvSigner(int argc, char** argv);

// Builds the main window as the program does (settings, servers, windows),
// without the single-instance test, the repair dialog or the update check,
// and saves it to `png`. 0 when the picture was written.
int capturarJanelaPrincipal(int argc, char** argv, const QString& png);

}  // namespace orv::desktop::ui
