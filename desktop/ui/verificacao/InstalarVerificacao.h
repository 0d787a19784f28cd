#pragma once
// The verification group's windows behind the seams of Janelas.h: the
// verification command (slot `verificar`), the details window over a
// verifier's results (slot `detalhesVerificacao`) and the CRL download
// dialog for one certificate (slot `downloadLCR`).

#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/verificacao/ServicosVerificacao.h"
#include "platform/ui/DadosVisualizacao.h"

namespace orv::desktop::ui {

// Also installs the process's certificate and CRL viewers (platform/ui).
void instalarVerificacao(FabricasJanelas& fabricas);
// The same with other services (tests).
void instalarVerificacao(FabricasJanelas& fabricas, ServicosVerificacao servicos);
// The viewers' captions in the language in force.
orv::ui::TextosVisualizacao textosVisualizacao();

}  // namespace orv::desktop::ui
