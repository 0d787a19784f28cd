/*
 * Fills the comment-dialog slot: each call makes a new TfrmComentario under pai, owned by the
 * returned pointer, with the program's synchronizer maker.
 */
#include "desktop/ui/principal/InstalarPrincipal.h"

#include "desktop/ui/principal/ProgramaOrvSigner.h"
#include "desktop/ui/principal/TfrmComentario.h"

namespace orv::desktop::ui {

void instalarPrincipal(FabricasJanelas& f) {
    f.comentario = [](QWidget* pai) -> std::unique_ptr<IComentario> {
        return std::make_unique<TfrmComentario>(criadorSincronizadorDoPrograma(), pai);
    };
}

}  // namespace orv::desktop::ui
