#pragma once
// The document of a detached signature that lies beside it: the signature's
// own path without its ".p7s" (any case), as the signing run writes
// <document>.p7s next to the document.

#include <QString>

namespace orv::desktop::ui {

// That path when it names a regular file (a link to one counts, as a file
// the user picks would); empty otherwise, and for a signature whose name
// does not end in ".p7s" or is ".p7s" alone.
QString documentoAoLado(const QString& assinatura);

}  // namespace orv::desktop::ui
