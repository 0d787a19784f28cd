#pragma once
// The program's composition root: every group of windows fills its slots.
#include "desktop/ui/comum/Janelas.h"

namespace orv::desktop::ui {

// The program's factories, filled once and kept for the life of the process.
// Some slots call others of the same set (a document tab opens the
// verification details, the command-line run makes the chooser), so the set
// is never copied into a temporary that dies: callers keep this reference or
// copy from it, and every copy still reaches the one set.
const FabricasJanelas& fabricasDoPrograma();

}  // namespace orv::desktop::ui
