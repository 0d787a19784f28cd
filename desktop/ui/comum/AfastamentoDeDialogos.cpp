#include "desktop/ui/comum/AfastamentoDeDialogos.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace orv::desktop::ui {

AfastamentoDeDialogos::AfastamentoDeDialogos(QWidget& janela) : QObject(&janela), janela_(janela) {
    setObjectName(QStringLiteral("afastamentoDeDialogos"));
    // The program's events are watched only while the window is on screen:
    // a hidden one covers nothing.
    janela.installEventFilter(this);
    vigiar(janela.isVisible());
}

void AfastamentoDeDialogos::vigiar(bool sim) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || sim == vigiando_) return;
    vigiando_ = sim;
    if (sim) app->installEventFilter(this);
    else app->removeEventFilter(this);
}

bool AfastamentoDeDialogos::isDialogo(const QWidget& w) {
    return w.isWindow() && (qobject_cast<const QDialog*>(&w) != nullptr || w.isModal());
}

bool AfastamentoDeDialogos::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == &janela_) {
        if (evento->type() == QEvent::Show) vigiar(true);
        else if (evento->type() == QEvent::Hide) vigiar(false);
        return false;
    }
    // Qt sends a window its show event before the window is mapped: hidden
    // here, this window is off the screen before the dialog is on it.
    if (evento->type() == QEvent::Show && objeto->isWidgetType() && janela_.isVisible()) {
        const auto* w = static_cast<const QWidget*>(objeto);
        if (isDialogo(*w)) janela_.hide();
    }
    return false;
}

}  // namespace orv::desktop::ui
