#pragma once
// Copies of a document, for a converter or for another program. Each copy
// goes into a new folder of its own (mkdtemp, 0700), under the document's own
// file name, created exclusively: never a predictable name in a shared
// folder, where another user could have put a file or a link first.
//
// A copy the program itself reads (a conversion) lives in the process's
// private temporary folder and goes when the program ends. A copy handed to
// another program stays after the program ends, since that program may still
// be reading it: it lives in the handed-over copies' folder
// (orv::os::handedOverTempDir), whose old entries a later start removes.

#include <QString>

#include <optional>

namespace orv::desktop::ui {

// The copy's full path, or nothing when it could not be made (the source is
// not a regular file, or the copy failed).
std::optional<QString> criarCopiaPrivada(const QString& origem);
// The same, for a copy handed to another program.
std::optional<QString> criarCopiaEntregue(const QString& origem);

}  // namespace orv::desktop::ui
