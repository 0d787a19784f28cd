/*
 * Shows a file's icon, its name, an optional reason line and an open-in-program link, all centred
 * in a frame, and turns a click on any of them into a confirmed opening. The constructor installs
 * this panel as event filter on each label, on the frame and on itself. eventFilter therefore
 * catches every mouse release and runs abrirEmProgramaAssociado. setArquivo must have given a path
 * first, or the click does nothing. servicos_ is kept by reference, so the services must outlive
 * the panel.
 */
#include "desktop/ui/documento/PainelArquivo.h"

#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/documento/AbrirComPrograma.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/NomeObjeto.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

using namespace orv::idioma;
using orv::ui::mbNo;
using orv::ui::mbOK;
using orv::ui::mbYes;
using orv::ui::mrYes;
using orv::ui::mtConfirmation;
using orv::ui::mtError;

namespace {
}  // namespace

PainelArquivo::PainelArquivo(const ServicosDocumento& servicos, QWidget* pai) : QWidget(pai), servicos_(servicos) {
    setObjectName(QStringLiteral("bsPanel"));
    bsPanel2 = new QFrame(this);
    Image1 = new QLabel(bsPanel2);
    bsNomeArquivo = new QLabel(bsPanel2);
    lblMotivo = new QLabel(bsPanel2);
    bsLabel = new QLabel(bsPanel2);
    ORV_SET_OBJECT_NAME(bsPanel2);
    ORV_SET_OBJECT_NAME(Image1);
    ORV_SET_OBJECT_NAME(bsNomeArquivo);
    ORV_SET_OBJECT_NAME(lblMotivo);
    ORV_SET_OBJECT_NAME(bsLabel);

    auto* dentro = new QVBoxLayout(bsPanel2);
    dentro->setSpacing(8);
    // Only the icon label keeps wrapping off; every label shows the hand cursor because each one
    // is clickable.
    for (QLabel* l : {Image1, bsNomeArquivo, lblMotivo, bsLabel}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(l != Image1);
        dentro->addWidget(l);
        l->installEventFilter(this);
        l->setCursor(Qt::PointingHandCursor);
    }
    QFont negrito = bsNomeArquivo->font();
    negrito.setBold(true);
    bsNomeArquivo->setFont(negrito);
    QFont sublinhado = bsLabel->font();
    sublinhado.setUnderline(true);
    bsLabel->setFont(sublinhado);
    lblMotivo->hide();
    bsPanel2->setMinimumWidth(360);
    bsPanel2->setMaximumWidth(520);
    bsPanel2->installEventFilter(this);

    // bsPanel2 stays centred in the panel.
    auto* fora = new QVBoxLayout(this);
    fora->addStretch(1);
    fora->addWidget(bsPanel2, 0, Qt::AlignHCenter);
    fora->addStretch(1);
    installEventFilter(this);
    // Sets the link text for the first time; later calls redo it in the language in force.
    mudeIdioma();
}

void PainelArquivo::setArquivo(const QString& caminho) {
    caminho_ = caminho;
    const QFileInfo info(caminho);
    bsNomeArquivo->setText(info.fileName());
    Image1->setPixmap(QFileIconProvider().icon(info).pixmap(48, 48));
}

void PainelArquivo::setMotivo(const QString& motivo) {
    lblMotivo->setText(motivo);
    // An empty reason hides the line, so the panel shows no blank gap.
    lblMotivo->setVisible(!motivo.isEmpty());
}

QString PainelArquivo::motivo() const { return lblMotivo->text(); }

void PainelArquivo::mudeIdioma() { bsLabel->setText(t(txtAbrirDocumentoProgramaAssociado)); }

bool PainelArquivo::eventFilter(QObject* alvo, QEvent* evento) {
    // A release on any filtered object is consumed here, so the labels never see it; other events
    // pass on.
    if (evento->type() == QEvent::MouseButtonRelease && alvo != nullptr) {
        abrirEmProgramaAssociado();
        return true;
    }
    return QWidget::eventFilter(alvo, evento);
}

void PainelArquivo::abrirEmProgramaAssociado() {
    // Without a message box or a file there is nothing to ask or to open.
    if (!servicos_.caixa || caminho_.isEmpty()) return;
    if (servicos_.caixa->MessageDlg(t(txtAbrirDocumentoProgramaAssociado) + QStringLiteral("?"), mtConfirmation,
                                    {mbYes, mbNo}) != mrYes)
        return;
    // A cancelled "open with" is no error.
    if (abrirEmOutroPrograma(servicos_, this, caminho_) == DesfechoAbertura::Falhou)
        servicos_.caixa->MessageDlg(t(txtErroAbrirArquivo), mtError, {mbOK});
}

}  // namespace orv::desktop::ui
