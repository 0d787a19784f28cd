#pragma once
// The program's composition root: every group of windows fills its slots.
#include "desktop/ui/comum/Janelas.h"

namespace orv::desktop::ui {

FabricasJanelas fabricasDoPrograma();

}  // namespace orv::desktop::ui
