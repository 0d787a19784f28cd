#pragma once
// Qt's own texts (file and print dialogs, standard buttons, the context menu
// of an edit) in the program's language: Qt's translation catalogues
// (qtbase_*.qm from Debian's qt6-translations-l10n), one translator for the
// process, swapped when the language changes.

namespace orv::ui {

// Installs Qt's catalogue for `idioma` (1 Portuguese, 2 English, 3 Spanish;
// any other value reads as Portuguese) in place of the one installed before.
// False when the catalogue is not installed: Qt then speaks English.
bool aplicarTraducoesQt(int idioma);

}  // namespace orv::ui
