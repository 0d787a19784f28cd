/*
 * Registers this folder's resources once, then loads the product PNG from them and scales it to a
 * square of logical size, carrying the screen's pixel ratio.
 */
#include "desktop/ui/principal/Recursos.h"

#include <QtGlobal>

static void iniciarRecursos() { Q_INIT_RESOURCE(principal); }

namespace orv::desktop::ui {
void iniciarRecursosPrincipal() {
    // The static's initialiser runs the registration once per process; C++ serialises concurrent
    // first calls.
    static const bool feito = (iniciarRecursos(), true);
    (void)feito;
}

QPixmap imagemProduto(int lado, qreal escala) {
    iniciarRecursosPrincipal();
    QPixmap original(QStringLiteral(":/principal/orvsigner.png"));
    if (original.isNull()) return original;
    // For example, lado 64 at escala 1.5 gives 96 device pixels, which paint as 64 logical ones.
    const int pixels = qRound(lado * escala);
    QPixmap p = original.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.setDevicePixelRatio(escala);
    return p;
}
}  // namespace orv::desktop::ui
