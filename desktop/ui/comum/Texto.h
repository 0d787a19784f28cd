#pragma once
// The translated text in force as a QString: the one helper every window and
// its tests use. It lives in the texts' own namespace, so a call `t(entry)`
// finds it wherever the entry comes from; `txt` is the one short name the
// desktop gives that namespace.

#include <QString>

#include "desktop/core/texts/TextoIdioma.h"

namespace orv::idioma {

inline QString t(const TTextoIdioma& entrada) { return QString::fromUtf8(texto(entrada)); }

}  // namespace orv::idioma
