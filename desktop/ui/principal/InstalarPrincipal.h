#pragma once
// This group's slots: the comment dialog for the command-line run, which has
// no main window to keep one (the main window makes its own).
#include "desktop/ui/comum/Janelas.h"

namespace orv::desktop::ui {

void instalarPrincipal(FabricasJanelas& f);

}  // namespace orv::desktop::ui
