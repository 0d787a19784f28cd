/*
 * Builds the fixed-size start window, which has no border and stays above other windows. Three
 * labels (version, legal notice and maker site) sit in a vertical layout, and paintEvent draws the
 * gradient, product picture, title and divider behind them. The constructor only lays things out;
 * mostrar centres the window on the primary screen and paints it at once.
 */
#include "desktop/ui/principal/TfrmSplash.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/AfastamentoDeDialogos.h"
#include "desktop/ui/principal/AjudaPrincipal.h"
#include "desktop/ui/principal/Recursos.h"
#include "platform/ui/NomeObjeto.h"
#include "desktop/ui/comum/Texto.h"

#ifndef ORV_VERSAO_ARQUIVO
#define ORV_VERSAO_ARQUIVO "0.0.0.0"
#endif

namespace orv::desktop::ui {

namespace txt = orv::idioma;

namespace {
constexpr int kLargura = 560;
constexpr int kAltura = 249;
}  // namespace

QString TfrmSplash::textoVersao() {
    return t(txt::txtVersao) + QStringLiteral(ORV_VERSAO_ARQUIVO " - ") + QString::number(sizeof(void*) * 8) +
           QStringLiteral(" bits");
}

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    iniciarRecursosPrincipal();
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(kLargura, kAltura);
    setWindowTitle(QStringLiteral("Orv Signer"));

    auto* layout = new QVBoxLayout(this);
    // The top margin of 97 keeps the first label below the divider that paintEvent draws at y 90.
    layout->setContentsMargins(16, 97, 16, 12);
    lblVersao = new QLabel(textoVersao(), this);
    ORV_SET_OBJECT_NAME(lblVersao);
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(11);
    f.setBold(true);
    lblVersao->setFont(f);
    lblVersao->setStyleSheet(QStringLiteral("color: #e8eef8; background: transparent;"));
    layout->addWidget(lblVersao);
    layout->addStretch(1);
    lblAviso = new QLabel(t(txt::txtAvisoLegal), this);
    ORV_SET_OBJECT_NAME(lblAviso);
    lblAviso->setWordWrap(true);
    lblAviso->setStyleSheet(QStringLiteral("color: #c9d6ea; background: transparent; font-size: 11px;"));
    layout->addWidget(lblAviso);
    QString site = QString::fromLatin1(kSiteFabricante);
    site.remove(QRegularExpression(QStringLiteral("^https?://"))).remove(QRegularExpression(QStringLiteral("/$")));
    lblSite = new QLabel(site, this);
    ORV_SET_OBJECT_NAME(lblSite);
    lblSite->setStyleSheet(QStringLiteral("color: #ffffff; background: transparent; font-size: 11px;"));
    layout->addWidget(lblSite);
    // A box or dialog of the start (a file on the command line that is not
    // there or does not open, the message of the document it opens) would
    // open under it and wait unseen: the splash goes first.
    new AfastamentoDeDialogos(*this);
}

void TfrmSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fundo(0, 0, width(), height());
    fundo.setColorAt(0.0, QColor(0x12, 0x2b, 0x52));
    fundo.setColorAt(1.0, QColor(0x1f, 0x5a, 0x96));
    p.fillRect(rect(), fundo);
    const QPixmap icone = imagemProduto(72, devicePixelRatioF());
    // The 72-pixel picture ends 28 pixels from the right edge, so at a width of 560 it starts at x
    // 460.
    p.drawPixmap(width() - 72 - 28, 24, icone);
    QFont titulo = font();
    titulo.setPixelSize(40);
    titulo.setBold(true);
    p.setFont(titulo);
    p.setPen(Qt::white);
    // The title box is width() - 140 wide (420 here), which keeps the text clear of the picture.
    p.drawText(QRect(16, 28, width() - 140, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Orv Signer"));
    p.setPen(QColor(0x8f, 0xb4, 0xe0));
    p.drawLine(16, 90, width() - 16, 90);
}

void TfrmSplash::mostrar() {
    if (QScreen* tela = QApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    show();
    raise();
    // repaint paints at once instead of queueing an update, so the window shows its contents even
    // before the event loop runs.
    repaint();
}

}  // namespace orv::desktop::ui
