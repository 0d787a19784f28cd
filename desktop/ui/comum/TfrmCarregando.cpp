/*
 * Builds the loading window and lets dialogs push it aside. The constructor lays out a busy bar
 * and one translated label, and `mostrar` sizes, centres and paints it synchronously. `Afastadas`
 * hides every visible loading window when it is created and shows the ones still alive when it is
 * destroyed.
 */
#include "desktop/ui/comum/TfrmCarregando.h"

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/AfastamentoDeDialogos.h"
#include "platform/ui/NomeObjeto.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace orv::desktop::ui {

TfrmCarregando::TfrmCarregando(QWidget* dono)
    : QWidget(dono, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmCarregando"));
    setProperty("skin", QStringLiteral("processando"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(12);
    // An indeterminate bar says "working" where the stored look had its
    // animated picture.
    auto* barra = new QProgressBar(this);
    barra->setObjectName(QStringLiteral("imgProcessando"));
    // A 0..0 range makes Qt draw a busy indicator instead of a percentage.
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedWidth(64);
    lblTexto = new QLabel(QString::fromUtf8(idioma::texto(idioma::txtCarregandoDocumento)), this);
    ORV_SET_OBJECT_NAME(lblTexto);
    layout->addWidget(barra);
    layout->addWidget(lblTexto, 1);
    setMinimumWidth(320);
    // Above everything, it would cover a message box of the step it
    // announces ("Documento já aberto", a document's own message).
    new AfastamentoDeDialogos(*this);
}

void TfrmCarregando::setTexto(const QString& texto) { lblTexto->setText(texto); }

QString TfrmCarregando::texto() const { return lblTexto->text(); }

void TfrmCarregando::mostrar() {
    // Sizing comes first, so the centring below uses the size that fits the current text.
    adjustSize();
    QRect area;
    // A hidden owner is skipped for the primary screen; with neither, the area stays invalid and
    // the window shows where it already was.
    if (auto* dono = parentWidget(); dono != nullptr && dono->isVisible()) {
        area = QRect(dono->mapToGlobal(QPoint(0, 0)), dono->size());
    } else if (auto* tela = QApplication::primaryScreen(); tela != nullptr) {
        area = tela->availableGeometry();
    }
    // Example: an area of 1000x800 at (0,0) and a 320x60 window give centres (499,399) and
    // (159,29), so the window moves to (340,370).
    if (area.isValid()) move(area.center() - rect().center());
    show();
    raise();
    // The step that follows blocks the main thread, so painting now is the only way the window
    // appears before it.
    repaint();
}

TfrmCarregando::Afastadas::Afastadas() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* c = qobject_cast<TfrmCarregando*>(w);
        // Windows that were already hidden are not recorded, so the destructor never shows them.
        if (c == nullptr || !c->isVisible()) continue;
        c->hide();
        ocultas_.emplace_back(c);
    }
}

TfrmCarregando::Afastadas::~Afastadas() {
    for (const QPointer<TfrmCarregando>& c : ocultas_)
        if (c) c->show();
}

}  // namespace orv::desktop::ui
