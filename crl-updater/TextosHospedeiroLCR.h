#pragma once
// The CRL updater's captions for the two host questions (the ROOT
// confirmation and the PIN prompt of platform/ui), from its own table: the
// updater ships apart from OrvSigner's translated texts.

#include "platform/ui/hospedeiro/ChamadasHospedeiro.h"

namespace orv::lcr {

// The texts in `idioma` (1 to 3; any other number reads as Portuguese).
orv::ui::TextosHospedeiro textosHospedeiroLCR(int idioma);

}  // namespace orv::lcr
