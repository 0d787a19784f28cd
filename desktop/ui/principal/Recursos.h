#pragma once
namespace orv::desktop::ui {
// Registers this folder's pictures (the product icon): a static library's
// resources are only linked in when something asks for them.
void iniciarRecursosPrincipal();
}  // namespace orv::desktop::ui
