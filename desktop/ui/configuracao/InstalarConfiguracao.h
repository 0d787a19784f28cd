#pragma once
// Fills the configuration group's slots of FabricasJanelas: the certificate
// chooser, the configuration window, the time-stamp server selection and
// the wizard. The second form takes what the program has to give (its
// message box, its file choosers); the first uses the defaults (each
// window's own skinned message box, Qt's choosers). The chooser's CRL
// installation opens the `downloadLCR` slot when the program filled it, else
// runs the certificate's own download under a busy cursor. `fabricas` must
// outlive every window made from it.

#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/configuracao/DependenciasConfiguracao.h"

namespace orv::desktop::ui {

void instalarConfiguracao(FabricasJanelas& fabricas);
void instalarConfiguracao(FabricasJanelas& fabricas, const DependenciasConfiguracao& deps);

}  // namespace orv::desktop::ui
