/*
 * Builds the three language items with their drawn flags, switches the program's language when one
 * is picked, and keeps the choice in the settings file. The constructor puts the checkable items
 * into the menu and into one exclusive QActionGroup. Triggering an item calls selecionar, which
 * sets IdiomaAtual and Qt's translations, emits idiomaEscolhido and then writes the settings file.
 * mudeIdioma is the other half: called after a language change, it relabels the items, ticks the
 * one in force and redraws every flag, since a flag's colour follows its tick.
 */
#include "desktop/ui/principal/IdiomaPrincipal.h"

#include <QAction>
#include <QActionGroup>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

#include <exception>
#include <string>

#include "desktop/core/services/ArquivoPerfilIni.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/TraducoesQt.h"

namespace orv::desktop::ui {

namespace txt = orv::idioma;

namespace {

enum class Bandeira { Brasil, ReinoUnido, Espanha };

// One language item: its object name, the number stored in IdiomaAtual, its flag and the text of
// its caption.
struct ItemIdioma {
    const char* acao;
    int idioma;
    Bandeira bandeira;
    const txt::TTextoIdioma* texto;
};
// In menu order.
const ItemIdioma kItens[] = {{"mn_portugues1", 1, Bandeira::Brasil, &txt::txtPortugues},
                             {"mn_ingles1", 2, Bandeira::ReinoUnido, &txt::txtIngles},
                             {"mn_espanhol1", 3, Bandeira::Espanha, &txt::txtEspanhol}};

// The flags, drawn here (24 x 16) so that they need no picture file, no
// image plugin and no download.
QImage desenharBandeira(Bandeira b) {
    QImage img(24, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    switch (b) {
        case Bandeira::Brasil:
            p.fillRect(img.rect(), QColor(0x00, 0x9c, 0x3b));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xff, 0xdf, 0x00));
            p.drawPolygon(QPolygonF({QPointF(12, 1.6), QPointF(22.2, 8), QPointF(12, 14.4), QPointF(1.8, 8)}));
            p.setBrush(QColor(0x00, 0x27, 0x76));
            p.drawEllipse(QPointF(12, 8), 3.9, 3.9);
            p.setPen(QPen(Qt::white, 0.8));
            p.drawLine(QPointF(8.4, 7.2), QPointF(15.6, 8.6));
            break;
        case Bandeira::ReinoUnido:
            p.fillRect(img.rect(), QColor(0x01, 0x21, 0x69));
            p.setPen(QPen(Qt::white, 3.2));
            p.drawLine(0, 0, 24, 16);
            p.drawLine(24, 0, 0, 16);
            p.setPen(QPen(QColor(0xc8, 0x10, 0x2e), 1.1));
            p.drawLine(0, 0, 24, 16);
            p.drawLine(24, 0, 0, 16);
            p.fillRect(QRectF(9.5, 0, 5, 16), Qt::white);
            p.fillRect(QRectF(0, 5.5, 24, 5), Qt::white);
            p.fillRect(QRectF(10.5, 0, 3, 16), QColor(0xc8, 0x10, 0x2e));
            p.fillRect(QRectF(0, 6.5, 24, 3), QColor(0xc8, 0x10, 0x2e));
            break;
        case Bandeira::Espanha:
            p.fillRect(img.rect(), QColor(0xaa, 0x15, 0x1b));
            p.fillRect(QRect(0, 4, 24, 8), QColor(0xf1, 0xbf, 0x00));
            break;
    }
    // Every flag gets a faint translucent border drawn over it, which keeps its edge visible on a
    // light menu.
    p.setPen(QPen(QColor(0, 0, 0, 64), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.25, 0.25, 23.5, 15.5));
    return img;
}

// In colour when ticked, in greys otherwise, as the menu's two pictures per
// language.
QIcon iconeBandeira(Bandeira b, bool marcada) {
    QImage img = desenharBandeira(b);
    // Each pixel keeps its alpha and takes its grey level from qGray, so the flag's shape stays
    // while its colour goes.
    if (!marcada) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                const int cinza = qGray(c.rgb());
                img.setPixelColor(x, y, QColor(cinza, cinza, cinza, c.alpha()));
            }
    }
    return QIcon(QPixmap::fromImage(img));
}

}  // namespace

IdiomaPrincipal::IdiomaPrincipal(QMenu& menu, orv::ui::CaixaMensagem& caixa, QObject* parent)
    : QObject(parent), caixa_(caixa) {
    // A QActionGroup is exclusive by default, so ticking one language unticks the other two.
    auto* grupo = new QActionGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(kItens[i].acao));
        a->setCheckable(true);
        // The language number is copied into the lambda: the item for mn_ingles1 calls
        // selecionar(2).
        connect(a, &QAction::triggered, this, [this, n = kItens[i].idioma] { selecionar(n); });
        menu.addAction(a);
        grupo->addAction(a);
        itens_[i] = a;
    }
}

void IdiomaPrincipal::selecionar(int idioma) {
    // IdiomaAtual is set before the signal, so whatever relabels itself on idiomaEscolhido reads
    // the new language.
    txt::IdiomaAtual = idioma;
    orv::ui::aplicarTraducoesQt(idioma);  // Qt's own dialogs follow too
    Q_EMIT idiomaEscolhido(idioma);
    // Only the person's choice is written: a start or a relabelling leaves
    // the settings file as it is.
    gravar();
}

void IdiomaPrincipal::mudeIdioma() {
    for (int i = 0; i < 3; ++i) itens_[i]->setText(t(*kItens[i].texto));
    // setChecked emits toggled, not triggered, so ticking here never calls selecionar again and
    // never writes the settings.
    for (int i = 0; i < 3; ++i)
        if (kItens[i].idioma == txt::IdiomaAtual) itens_[i]->setChecked(true);
    // Any other value shows Portuguese ticked, as the program starts in it.
    if (txt::IdiomaAtual < 1 || txt::IdiomaAtual > 3) itens_[0]->setChecked(true);
    // Flags are drawn after the ticks, so isChecked already reflects the language in force.
    for (int i = 0; i < 3; ++i) itens_[i]->setIcon(iconeBandeira(kItens[i].bandeira, itens_[i]->isChecked()));
}

void IdiomaPrincipal::gravar() {
    // With no settings path known, the choice lasts only until the process ends.
    if (inicio::CaminhoIniPrograma.empty()) return;
    try {
        ArquivoPerfilIni().gravar(inicio::CaminhoIniPrograma, "Geral", "Idioma", std::to_string(txt::IdiomaAtual));
    } catch (const std::exception& e) {
        caixa_.MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
    }
}

}  // namespace orv::desktop::ui
