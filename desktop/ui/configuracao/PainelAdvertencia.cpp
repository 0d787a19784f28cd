/*
 * Builds the hidden warning frame and its label once in montar; mostrar, esconder and mensagem
 * only touch those two widgets, so montar must run first.
 */
#include "desktop/ui/configuracao/GruposControles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

void PainelAdvertencia::montar(QWidget* pai, bool quebrar) {
    panelAdvertencia = new QFrame(pai);
    ORV_SET_OBJECT_NAME(panelAdvertencia);
    // The #panelAdvertencia selector keeps the border off the label, which is itself a QFrame.
    panelAdvertencia->setStyleSheet(
        QStringLiteral("QFrame#panelAdvertencia { background: #FFF4C2; border: 1px solid #E0B000; }"));
    auto* lAdv = new QHBoxLayout(panelAdvertencia);
    lblMensagem = new QLabel(panelAdvertencia);
    ORV_SET_OBJECT_NAME(lblMensagem);
    lblMensagem->setWordWrap(quebrar);
    lAdv->addWidget(lblMensagem);
    panelAdvertencia->hide();
}

void PainelAdvertencia::mostrar(const QString& mensagem) const {
    lblMensagem->setText(mensagem);
    panelAdvertencia->show();
}

void PainelAdvertencia::esconder() const { panelAdvertencia->hide(); }

// Goes by isHidden, so text left in the label after esconder is not reported.
QString PainelAdvertencia::mensagem() const { return panelAdvertencia->isHidden() ? QString() : lblMensagem->text(); }

}  // namespace orv::desktop::ui
