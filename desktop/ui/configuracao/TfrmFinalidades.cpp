/*
 * Asks whether to use a certificate that has ICP-Brasil nonconformities anyway. achados turns a
 * verifier into plain text: the signer's block first, then one block per path certificate. The
 * verifier constructor delegates to the text constructor, which builds the warning, the question,
 * the buttons and a hidden details panel holding that text. Sim closes with 1 and Não, the default
 * button, closes with 7. Every close goes through done, which empties the findings before closing.
 * Detalhes shows or hides the panel and grows or shrinks the window by the panel's height.
 */
#include "desktop/ui/configuracao/TfrmFinalidades.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

#include "desktop/core/icpbrasil/TVerificaICPBrasil.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

using cfg::q;
using cfg::t;

namespace {

void acrescentar(QString& texto, const TCertificadoStatus& st) {
    // A status with no certificate adds nothing to the text.
    if (st.getCertificado() == nullptr) return;
    texto += t(txt::txtCertificado).trimmed() + QLatin1Char(' ') + q(st.getCertificado()->getAssuntoCN()) +
             QLatin1Char('\n');
    // A nonconforming certificate lists its error messages. A conforming one lists its
    // informational messages.
    const auto& linhas = st.getNivel() != ncConforme ? st.getMensagensErro() : st.getMensagensInformacao();
    for (const auto& l : linhas) texto += q(l) + QLatin1Char('\n');
    // A blank line separates one certificate's block from the next.
    texto += QLatin1Char('\n');
}

}  // namespace

QString TfrmFinalidades::achados(const TVerificaICPBrasil& verificador) {
    QString texto;
    // The signer block is written only when the verifier has a signer status, and it always comes
    // before the path blocks.
    if (const auto* a = verificador.getStatusAssinante()) acrescentar(texto, *a);
    for (const auto& st : verificador.getStatusCaminho()) acrescentar(texto, *st);
    return texto;
}

// The findings are built before the dialog, so both constructors fill the panel the same way.
TfrmFinalidades::TfrmFinalidades(QWidget* dono, const TVerificaICPBrasil& verificador)
    : TfrmFinalidades(dono, achados(verificador)) {}

TfrmFinalidades::TfrmFinalidades(QWidget* dono, const QString& texto) : QDialog(dono) {
    setObjectName(QStringLiteral("frmFinalidades"));
    setWindowTitle(t(txt::txtFinalidades));
    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    auto* icone = new QLabel(this);
    icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    topo->addWidget(icone, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    lblAviso = new QLabel(t(txt::txtCertificadoPossuiInconformidades), this);
    ORV_SET_OBJECT_NAME(lblAviso);
    QFont negrito = lblAviso->font();
    negrito.setBold(true);
    lblAviso->setFont(negrito);
    lblPergunta = new QLabel(t(txt::txtDesejaUtilizarCertificadoMesmoAssim), this);
    ORV_SET_OBJECT_NAME(lblPergunta);
    textos->addWidget(lblAviso);
    textos->addWidget(lblPergunta);
    topo->addLayout(textos, 1);
    raiz->addLayout(topo);

    auto* botoes = new QHBoxLayout;
    btnDetalhes = new QPushButton(t(txt::txtDetalhes), this);
    ORV_SET_OBJECT_NAME(btnDetalhes);
    // Trimming drops padding that the button labels don't need.
    btnSim = new QPushButton(t(txt::txtSim).trimmed(), this);
    ORV_SET_OBJECT_NAME(btnSim);
    btnNao = new QPushButton(t(txt::txtNao).trimmed(), this);
    ORV_SET_OBJECT_NAME(btnNao);
    // Não is the default button, so pressing Enter declines the certificate.
    btnNao->setDefault(true);
    botoes->addWidget(btnDetalhes);
    botoes->addStretch(1);
    botoes->addWidget(btnSim);
    botoes->addWidget(btnNao);
    raiz->addLayout(botoes);

    pnDetalhes = new QWidget(this);
    ORV_SET_OBJECT_NAME(pnDetalhes);
    auto* lDet = new QVBoxLayout(pnDetalhes);
    lDet->setContentsMargins(0, 0, 0, 0);
    mmFinalidades = new QTextEdit(pnDetalhes);
    ORV_SET_OBJECT_NAME(mmFinalidades);
    mmFinalidades->setReadOnly(true);
    mmFinalidades->setMinimumHeight(160);
    lDet->addWidget(mmFinalidades);
    raiz->addWidget(pnDetalhes);

    mmFinalidades->setPlainText(texto);
    // The panel starts hidden, and the window is sized without it.
    pnDetalhes->hide();
    setMinimumWidth(420);

    connect(btnSim, &QPushButton::clicked, this, [this] { done(1); });
    // Não closes with 7, not with QDialog's Rejected value.
    connect(btnNao, &QPushButton::clicked, this, [this] { done(7); });
    connect(btnDetalhes, &QPushButton::clicked, this, &TfrmFinalidades::alternarDetalhes);
}

QString TfrmFinalidades::textoDetalhes() const { return mmFinalidades->toPlainText(); }

bool TfrmFinalidades::detalhesVisiveis() const { return !pnDetalhes->isHidden(); }

void TfrmFinalidades::alternarDetalhes() {
    // The height is read before the panel's visibility changes, so the same amount is added on
    // show and removed on hide.
    const int altura = pnDetalhes->sizeHint().height();
    if (pnDetalhes->isHidden()) {
        pnDetalhes->show();
        resize(width(), height() + altura);
    } else {
        pnDetalhes->hide();
        // Shrinking stops at the layout's minimum. For example, with the window at 500 and the
        // panel at 180 the new height is 320, unless minimumSizeHint is taller.
        resize(width(), qMax(minimumSizeHint().height(), height() - altura));
    }
}

// Escape and the window's close button go through QDialog::reject, which calls done(0), so they
// too clear the findings.
void TfrmFinalidades::done(int r) {
    // The findings name the holder: they do not outlive the question.
    mmFinalidades->clear();
    QDialog::done(r);
}

}  // namespace orv::desktop::ui
