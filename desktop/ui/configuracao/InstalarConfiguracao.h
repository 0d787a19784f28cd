#pragma once
// Fills the configuration group's slots of FabricasJanelas: the certificate
// chooser, the configuration window, the time-stamp server selection and
// the wizard. The second form takes what the program has to give (its
// message box, its file choosers, its CRL download); the first uses the
// defaults (each window's own skinned message box, Qt's choosers, the
// certificate's own CRL download).

#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/configuracao/DependenciasConfiguracao.h"

namespace orv::desktop::ui {

void instalarConfiguracao(FabricasJanelas& fabricas);
void instalarConfiguracao(FabricasJanelas& fabricas, const DependenciasConfiguracao& deps);

}  // namespace orv::desktop::ui
