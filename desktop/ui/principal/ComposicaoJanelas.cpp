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

FabricasJanelas fabricasDoPrograma() {
    FabricasJanelas f;
    instalarPrincipal(f);
    instalarConfiguracao(f);
    instalarPasta(f);
    instalarVerificacao(f);
    instalarDocumento(f);
    return f;
}

}  // namespace orv::desktop::ui
