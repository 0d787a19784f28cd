#pragma once
// The captions of the program's two host questions (the ROOT confirmation
// and the PIN prompt, platform/ui DialogosHospedeiro.h) from the translated
// texts, in the language in force when a window opens.

#include "platform/ui/hospedeiro/ChamadasHospedeiro.h"

namespace orv::desktop::ui {

orv::ui::TextosConfirmacaoRaiz textosConfirmacaoRaiz();
orv::ui::TextosPIN textosPIN();
// Both, as ChamadasHospedeiro takes them.
orv::ui::TextosHospedeiro textosHospedeiro();

}  // namespace orv::desktop::ui
