#pragma once
// The caption rules the main window's panels share.

#include <QString>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

// The stored captions break lines with CR LF or LF CR; a button shows one
// line break.
inline QString umaQuebra(QString s) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    return s;
}

// "Sign and stamp" on one line, as its menu item (and the hint of its button)
// shows it.
inline QString textoItemAssinarECarimbar() {
    return umaQuebra(orv::idioma::t(orv::idioma::txtAssinarCarimbar)).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace orv::desktop::ui
