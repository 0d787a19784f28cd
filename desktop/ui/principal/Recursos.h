#pragma once
#include <QPixmap>

namespace orv::desktop::ui {
// Registers this folder's pictures (the product icon): a static library's
// resources are only linked in when something asks for them.
void iniciarRecursosPrincipal();

// The product picture, `lado` pixels square (logical), sharp on high-density
// screens. Kept as PNG, which Qt reads without any image plugin, so the
// splash and the about box show it wherever Qt itself runs.
QPixmap imagemProduto(int lado, qreal escala = 1.0);
}  // namespace orv::desktop::ui
