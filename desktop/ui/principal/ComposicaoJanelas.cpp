// The composition root: one call per group of windows, each filling its own
// slots of FabricasJanelas. A group not yet part of the program leaves its
// slots empty, and the main window disables the commands that need them.
#include "desktop/ui/principal/ComposicaoJanelas.h"

#include "desktop/ui/configuracao/InstalarConfiguracao.h"
#include "desktop/ui/documento/InstalarDocumento.h"
#include "desktop/ui/pasta/InstalarPasta.h"
#include "desktop/ui/principal/InstalarPrincipal.h"
#include "desktop/ui/verificacao/InstalarVerificacao.h"

namespace orv::desktop::ui {

namespace {

FabricasJanelas* montarFabricas() {
    // Kept to the end of the process: the slots hold the address of this set,
    // and a window may still call one while the program winds down.
    auto* f = new FabricasJanelas();
    instalarPrincipal(*f);
    instalarConfiguracao(*f);
    instalarPasta(*f);
    instalarVerificacao(*f);
    instalarDocumento(*f);
    return f;
}

}  // namespace

const FabricasJanelas& fabricasDoPrograma() {
    static const FabricasJanelas* const unica = montarFabricas();
    return *unica;
}

}  // namespace orv::desktop::ui
