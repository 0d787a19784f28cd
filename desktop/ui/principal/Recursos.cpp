#include "desktop/ui/principal/Recursos.h"

#include <QtGlobal>

static void iniciarRecursos() { Q_INIT_RESOURCE(principal); }

namespace orv::desktop::ui {
void iniciarRecursosPrincipal() {
    static const bool feito = (iniciarRecursos(), true);
    (void)feito;
}
}  // namespace orv::desktop::ui
