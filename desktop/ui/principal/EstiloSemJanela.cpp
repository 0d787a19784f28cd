/*
 * Applies the skin's style sheet to the whole application and, through an application-wide event
 * filter, centres each parentless dialog on its screen's free area as it is shown; the destructor
 * undoes both.
 */
#include "desktop/ui/principal/EstiloSemJanela.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>

#include "platform/ui/TdmSkins.h"

namespace orv::desktop::ui {

EstiloSemJanela::EstiloSemJanela(QApplication& app, const orv::ui::TbsSkinData& skin) : app_(app) {
    app_.setStyleSheet(skin.folhaEstilo());
    app_.installEventFilter(this);
}

EstiloSemJanela::~EstiloSemJanela() {
    app_.removeEventFilter(this);
    app_.setStyleSheet(QString());
}

// Half the spare room goes on each side: a 1920 x 1040 area at (0, 0) and an 800 x 600 window give
// (560, 220). A window larger than the area gets a negative offset.
QPoint EstiloSemJanela::posicaoCentrada(const QRect& areaLivre, const QSize& tamanho) {
    return areaLivre.topLeft() +
           QPoint((areaLivre.width() - tamanho.width()) / 2, (areaLivre.height() - tamanho.height()) / 2);
}

bool EstiloSemJanela::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::Show) {
        auto* dialogo = qobject_cast<QDialog*>(objeto);
        // Only parentless top-level dialogs are moved; a dialog with a parent keeps its own
        // placement.
        if (dialogo && dialogo->isWindow() && !dialogo->parentWidget()) {
            const QScreen* tela = dialogo->screen() ? dialogo->screen() : QGuiApplication::primaryScreen();
            if (tela) {
                // move() places the frame: centring the client area alone
                // would leave the window off by its title bar.
                dialogo->move(posicaoCentrada(tela->availableGeometry(), dialogo->frameGeometry().size()));
            }
        }
    }
    // The event always goes on, so the dialog still shows.
    return QObject::eventFilter(objeto, evento);
}

}  // namespace orv::desktop::ui
