#pragma once
// The document group's slot of FabricasJanelas: `documento` makes a
// document tab (TfDocumento) with the program's services. The tab's details
// button calls the `detalhesVerificacao` slot when another group has filled
// it, read when the tab is made; the slots table must outlive the tabs (it
// is the program's composition root).

#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/documento/ServicosDocumento.h"

namespace orv::desktop::ui {

void instalarDocumento(FabricasJanelas& fabricas);
// The same with other services (tests, the gallery).
void instalarDocumento(FabricasJanelas& fabricas, ServicosDocumento servicos);

}  // namespace orv::desktop::ui
