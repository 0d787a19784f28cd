#include "desktop/ui/principal/TfrmComentario.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "desktop/core/services/Sincronizador.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/EditorTexto.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/NomeObjeto.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

namespace txt = orv::idioma;

TfrmComentario::TfrmComentario(const CriadorSincronizador& criar, QWidget* dono) : QDialog(dono) {
    setObjectName(QStringLiteral("frmComentario"));
    setProperty("skin", QStringLiteral("interna"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Assinar"));
    setMinimumSize(542, 270);

    auto* layout = new QVBoxLayout(this);
    gp_comentario1 = new QGroupBox(this);
    ORV_SET_OBJECT_NAME(gp_comentario1);
    auto* grupo = new QVBoxLayout(gp_comentario1);
    // Pasting from another program must never end the program.
    lb_comentario = new orv::ui::EditorTexto(gp_comentario1);
    ORV_SET_OBJECT_NAME(lb_comentario);
    lb_comentario->setLineWrapMode(QPlainTextEdit::NoWrap);
    lb_comentario->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lb_comentario->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grupo->addWidget(lb_comentario);
    layout->addWidget(gp_comentario1, 1);

    layout->addWidget(criarPainelSincronizando());

    lb_comentario1 = new QLabel(this);
    ORV_SET_OBJECT_NAME(lb_comentario1);
    lb_comentario1->setWordWrap(true);
    layout->addWidget(lb_comentario1);

    layout->addLayout(criarBotoes());

    connect(btn_ok, &QPushButton::clicked, this, [this] {
        comentario_ = lb_comentario->toPlainText().toStdString();
        done(orv::ui::mrOk);
    });
    connect(btn_cancelar, &QPushButton::clicked, this, [this] {
        lb_comentario->clear();
        done(orv::ui::mrNo);
    });
    connect(btn_cancelar_assinatura, &QPushButton::clicked, this, [this] {
        lb_comentario->clear();
        done(orv::ui::mrCancel);
    });

    sincronizacao_ = new SincronizacaoJanela(criar, *this);
    connect(sincronizacao_, &SincronizacaoJanela::sincronizado, this, &TfrmComentario::sincronizado);
    mudeIdioma();
}

// The query uses the synchroniser on its thread: it ends before the
// synchroniser goes (one server's time-out at most, once cancelled).
TfrmComentario::~TfrmComentario() { sincronizacao_->parar(); }

void TfrmComentario::pararSincronizacao() {
    sincronizacao_->parar();
    aguardandoRodada_ = false;
    pnSincronizando->hide();
    btn_ok->setEnabled(true);
    btn_cancelar->setEnabled(true);
}

QFrame* TfrmComentario::criarPainelSincronizando() {
    pnSincronizando = new QFrame(this);
    ORV_SET_OBJECT_NAME(pnSincronizando);
    pnSincronizando->setFrameShape(QFrame::StyledPanel);
    auto* sinc = new QHBoxLayout(pnSincronizando);
    auto* barra = new QProgressBar(pnSincronizando);
    barra->setObjectName(QStringLiteral("imgSincronizando"));
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedWidth(64);
    lbSincronizando = new QLabel(pnSincronizando);
    ORV_SET_OBJECT_NAME(lbSincronizando);
    sinc->addWidget(barra);
    sinc->addWidget(lbSincronizando, 1);
    pnSincronizando->hide();
    return pnSincronizando;
}

QHBoxLayout* TfrmComentario::criarBotoes() {
    auto* botoes = new QHBoxLayout;
    btn_ok = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btn_ok);
    btn_cancelar = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btn_cancelar);
    btn_cancelar_assinatura = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btn_cancelar_assinatura);
    botoes->addStretch(1);
    for (QPushButton* b : {btn_ok, btn_cancelar, btn_cancelar_assinatura}) {
        b->setMinimumWidth(96);
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    return botoes;
}

void TfrmComentario::mudeIdioma() {
    setWindowTitle(t(txt::txtComentario));
    lb_comentario1->setText(t(txt::txtAdicionarComentarioAssinatura));
    gp_comentario1->setTitle(t(txt::txtDescricaoDocumentoAssinado));
    btn_ok->setText(t(txt::txtSim).trimmed());
    btn_cancelar->setText(t(txt::txtNao).trimmed());
    btn_cancelar_assinatura->setText(t(txt::txtCancelar));
    lbSincronizando->setText(t(txt::txtSincronizando));
}

int TfrmComentario::exibir() { return orv::ui::executorModal().executar(*this); }

void TfrmComentario::reject() {
    // Esc and the window's close button cancel the signing.
    lb_comentario->clear();
    done(orv::ui::mrCancel);
}

void TfrmComentario::done(int resultado) {
    // Whatever closes the dialog gives up the query of this showing (not a
    // run the settings asked for at its creation).
    if (aguardandoRodada_) sincronizacao_->cancelar();
    QDialog::done(resultado);
}

void TfrmComentario::recarregarSincronizacao() {
    sincronizacao_->recarregarConfiguracao();
}

void TfrmComentario::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    lb_comentario->clear();
    mudeIdioma();
    lb_comentario->setFocus();
    Sincroniza();
}

void TfrmComentario::Sincroniza() {
    // The query of an earlier showing is given up; a run the settings asked
    // for at the dialog's creation (mode 2) goes on by itself.
    if (aguardandoRodada_) pararSincronizacao();
    pnSincronizando->hide();
    btn_ok->setEnabled(true);
    btn_cancelar->setEnabled(true);
    Sincronizador* sincronizador = sincronizacao_->sincronizador();
    if (!sincronizador || !sincronizador->isSincronizarAntesAssinar()) return;
    pnSincronizando->show();
    // The signature takes its time from this clock: "Sim" and "Não" wait for
    // the query; "Cancelar" gives it up with the signing.
    btn_ok->setEnabled(false);
    btn_cancelar->setEnabled(false);
    aguardandoRodada_ = sincronizacao_->sincronizar();
}

void TfrmComentario::sincronizado(const orv::ui::ResultadoTarefa& resultado) {
    // A run of the dialog's timers says nothing in the memo.
    if (!aguardandoRodada_) return;
    aguardandoRodada_ = false;
    pnSincronizando->hide();
    btn_ok->setEnabled(true);
    btn_cancelar->setEnabled(true);
    if (resultado.desfecho == orv::ui::DesfechoTarefa::Cancelado || !isVisible()) return;
    // Only a clock really set from a server is worth saying so in the
    // signature's description. What the user typed meanwhile stays, after
    // the notice.
    if (sincronizacao_->sincronizador()->isRelogioSincronizado()) {
        const QString aviso = t(txt::txtTempoSincronizadoServidor) + resultado.detalhe;
        const QString digitado = lb_comentario->toPlainText();
        lb_comentario->setPlainText(digitado.isEmpty() ? aviso : aviso + QLatin1Char('\n') + digitado);
    }
}

}  // namespace orv::desktop::ui
