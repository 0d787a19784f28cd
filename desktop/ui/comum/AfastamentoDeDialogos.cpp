#include "desktop/ui/comum/AfastamentoDeDialogos.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace orv::desktop::ui {

AfastamentoDeDialogos::AfastamentoDeDialogos(QWidget& janela) : QObject(&janela), janela_(janela) {
    setObjectName(QStringLiteral("afastamentoDeDialogos"));
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool AfastamentoDeDialogos::isDialogo(const QWidget& w) {
    return w.isWindow() && (qobject_cast<const QDialog*>(&w) != nullptr || w.isModal());
}

bool AfastamentoDeDialogos::eventFilter(QObject* objeto, QEvent* evento) {
    // Qt sends a window its show event before the window is mapped: hidden
    // here, this window is off the screen before the dialog is on it.
    if (evento->type() == QEvent::Show && objeto != &janela_ && objeto->isWidgetType() && janela_.isVisible()) {
        const auto* w = static_cast<const QWidget*>(objeto);
        if (isDialogo(*w)) janela_.hide();
    }
    return false;
}

}  // namespace orv::desktop::ui
