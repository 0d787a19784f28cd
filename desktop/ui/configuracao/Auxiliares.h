#pragma once
// Small helpers the configuration group's windows share: the translated text
// as a QString, a caption without its accelerator mark, the window's message
// box, the settings files' paths.

#include <QString>

#include <filesystem>
#include <memory>
#include <string>

#include "desktop/core/texts/TextoIdioma.h"
#include "platform/ui/CaixaMensagem.h"
#include "desktop/ui/comum/Texto.h"

class QLineEdit;
class QObject;
class QWidget;

namespace orv::configuracao {}

namespace orv::desktop::ui {

// The short names the group's files use for the texts and the settings.
namespace txt = orv::idioma;
namespace conf = orv::configuracao;

}  // namespace orv::desktop::ui

namespace orv::desktop::ui::cfg {

using orv::idioma::t;
inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string s(const QString& q) { return q.toStdString(); }

// "&Selecionar" -> "Selecionar" (a caption quoted inside a message).
QString semAcelerador(QString legenda);

// A required field left empty shows yellow until it is filled.
void marcarFaltando(QLineEdit* campo, bool faltando);

// The message box given, else one owned by `dono`.
orv::ui::CaixaMensagem& caixaOuPadrao(orv::ui::CaixaMensagem* dada, QObject* dono);

// The executable path the clock-synchronisation settings are found from
// (OrvSincronizer.ini beside it, unless the settings folder holds one).
std::filesystem::path caminhoExecutavel();

// The user's own OrvSigner.ini (settings folder), the one every window
// writes: the program folder's copy may be read-only and is shared by every
// user. When the user has none yet, it starts as a copy of `lido` (the file
// the window read), so that no other key is lost. Raises
// std::filesystem::filesystem_error when the copy cannot be made.
std::filesystem::path iniGravavel(const std::filesystem::path& lido);

// The OrvSincronizer.ini written by the configuration window and the wizard:
// the user's copy, made from the program folder's when missing.
std::filesystem::path sincronizerGravavel();

}  // namespace orv::desktop::ui::cfg
