#pragma once
// The folder group of windows: the folder tab (TfDiretorio), the signing,
// stamping and sign-then-stamp runs over its selection, and the windowless
// command-line run (TOrvSignerFacade).

#include "desktop/ui/comum/Janelas.h"

namespace orv::desktop::ui {

// Fills `abaPasta`, `operacaoPasta` and `execucaoSemJanela`. The windowless
// run makes its chooser, server selection and comment dialog through the
// `seletorCertificado`, `selecaoCarimbo` and `comentario` slots when it
// runs, so `fabricas` must outlive it (the composition root keeps it for the
// program's life).
void instalarPasta(FabricasJanelas& fabricas);

}  // namespace orv::desktop::ui
