#pragma once
// The warning panel under a window's controls (panelAdvertencia with its
// message lblMensagem): hidden until a check fails, then yellow with the
// reason, in the window instead of a message box.

#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace orv::desktop::ui {

struct PainelAdvertencia {
    QFrame* panelAdvertencia = nullptr;
    QLabel* lblMensagem = nullptr;

    // Made hidden in `pai`; `quebrar`: a long message wraps.
    void montar(QWidget* pai, bool quebrar);
    void mostrar(const QString& mensagem) const;
    void esconder() const;
    // Empty while hidden.
    QString mensagem() const;
};

}  // namespace orv::desktop::ui
