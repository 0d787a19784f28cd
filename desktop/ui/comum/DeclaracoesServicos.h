#pragma once
// The services a group of windows is handed from outside, declared for the
// headers that only name them: the message box, the file choosers and the
// certificate wrapper.

namespace orv::ui {
class CaixaMensagem;
class DialogosArquivo;
}  // namespace orv::ui

namespace orv::desktop {
class TOrvCertificado;
}  // namespace orv::desktop
