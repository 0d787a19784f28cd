#pragma once
// The copies a document tab opens in another program. Each copy goes into a
// new folder of its own (mkdtemp, 0700) inside the process's private
// temporary folder, under the document's own file name, created exclusively:
// never a predictable name in a shared folder, where another user could
// have put a file or a link first. Copies stay there, as the program
// always left them.

#include <QString>

#include <optional>

namespace orv::desktop::ui {

// The copy's full path, or nothing when it could not be made (the source is
// not a regular file, or the copy failed).
std::optional<QString> criarCopiaPrivada(const QString& origem);

}  // namespace orv::desktop::ui
