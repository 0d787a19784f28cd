/*
 * Draws the verification pictures in code and wraps them in icons. The sinal functions map a state
 * image, path image or report verdict to one of three signs. desenharSinal paints a sign into any
 * rectangle, and iconeSinal renders it at 16 and 32 pixels. The printer and time-stamp field icons
 * are painted the same way in a fixed unit square that is scaled to each pixmap size.
 */
#include "desktop/ui/verificacao/Imagens.h"

#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include "desktop/ui/verificacao/ModeloVerificacao.h"

namespace orv::desktop::ui {

Sinal sinalEstado(int imagem) {
    // Any value other than the two named images falls through to a failure.
    if (imagem == imgPassou) return Sinal::Passou;
    if (imagem == imgAlerta) return Sinal::Alerta;
    return Sinal::Falhou;
}

Sinal sinalCaminho(int imagem) {
    // As in sinalEstado, any unrecognised path image reads as a failure.
    if (imagem == imgCaminhoConforme) return Sinal::Passou;
    if (imagem == imgCaminhoAlerta) return Sinal::Alerta;
    return Sinal::Falhou;
}

Sinal sinalRelatorio(int veredicto) {
    // Only 1 and 2 are named. Every other value, including 0 or 3, shows the warning sign.
    if (veredicto == 1) return Sinal::Passou;
    if (veredicto == 2) return Sinal::Falhou;
    return Sinal::Alerta;
}

void desenharSinal(QPainter& p, const QRectF& a, Sinal sinal) {
    // Save and restore leave the caller's pen, brush and render hints as they were, so it can go
    // on painting after this call.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor cor = sinal == Sinal::Passou ? QColor(0x2e, 0x9d, 0x3a)
                       : sinal == Sinal::Falhou ? QColor(0xd0, 0x2b, 0x2b)
                                                : QColor(0xe8, 0xa3, 0x17);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    // The disc is inset by 4% on each side. For a 16 px square that is 0.64 px, which leaves a
    // disc about 14.7 px wide with room for anti-aliasing.
    p.drawEllipse(a.adjusted(a.width() * 0.04, a.height() * 0.04, -a.width() * 0.04, -a.height() * 0.04));
    // Every size is a fraction of the area, so the sign scales with it. At 16 px the stroke is
    // about 2.1 px wide, and at 32 px about 4.2 px.
    QPen traco(Qt::white, a.width() * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(traco);
    p.setBrush(Qt::NoBrush);
    const double x = a.x(), y = a.y(), w = a.width(), h = a.height();
    if (sinal == Sinal::Passou) {
        QPainterPath v;
        v.moveTo(x + w * 0.27, y + h * 0.52);
        v.lineTo(x + w * 0.44, y + h * 0.69);
        v.lineTo(x + w * 0.74, y + h * 0.34);
        p.drawPath(v);
    } else if (sinal == Sinal::Falhou) {
        p.drawLine(QPointF(x + w * 0.32, y + h * 0.32), QPointF(x + w * 0.68, y + h * 0.68));
        p.drawLine(QPointF(x + w * 0.68, y + h * 0.32), QPointF(x + w * 0.32, y + h * 0.68));
    } else {
        p.drawLine(QPointF(x + w * 0.5, y + h * 0.24), QPointF(x + w * 0.5, y + h * 0.58));
        // With the wide round-capped pen, the point is drawn as a dot the width of the stroke,
        // below the bar.
        p.drawPoint(QPointF(x + w * 0.5, y + h * 0.76));
    }
    p.restore();
}

QIcon iconeSinal(Sinal sinal) {
    QIcon icone;
    for (int lado : {16, 32}) {
        QPixmap px(lado, lado);
        // The transparent fill keeps the corners outside the disc see-through.
        px.fill(Qt::transparent);
        QPainter p(&px);
        desenharSinal(p, QRectF(0, 0, lado, lado), sinal);
        // Painting is ended before the pixmap is handed to the icon.
        p.end();
        icone.addPixmap(px);
    }
    return icone;
}

QIcon iconeImpressora() {
    QIcon icone;
    for (int lado : {20, 40}) {
        QPixmap px(lado, lado);
        px.fill(Qt::transparent);
        QPainter p(&px);
        p.setRenderHint(QPainter::Antialiasing);
        // The drawing is laid out in a 20-unit square. At 40 px every coordinate doubles, and the
        // half-unit offsets put the thin strokes on pixel centres at 20 px.
        p.scale(lado / 20.0, lado / 20.0);
        p.setPen(QPen(QColor(0x44, 0x4b, 0x55), 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 2.5, 9, 5));       // paper in
        p.setBrush(QColor(0x6b, 0x76, 0x84));
        // The body is drawn after the incoming sheet and before the outgoing one, so the outgoing
        // sheet overlaps the body.
        p.drawRoundedRect(QRectF(2.5, 7.5, 15, 7), 1.5, 1.5);  // body
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 11.5, 9, 6));      // paper out
        p.setPen(QPen(QColor(0x44, 0x4b, 0x55), 0.8));
        p.drawLine(QPointF(7, 14), QPointF(13, 14));
        p.drawLine(QPointF(7, 15.8), QPointF(11.5, 15.8));
        p.end();
        icone.addPixmap(px);
    }
    return icone;
}

namespace {

// One picture of the time-stamp fields list, in a 16-unit square.
void desenharCampoCarimbo(QPainter& p, ImagemCampoCarimbo imagem) {
    p.setRenderHint(QPainter::Antialiasing);
    const QColor contorno(0x2f, 0x4f, 0x7f);
    switch (imagem) {
        case ImagemCampoCarimbo::Politica: {
            p.setPen(QPen(contorno, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(2.5, 1.5, 10, 13));
            p.setPen(QPen(QColor(0x8f, 0xa4, 0xbf), 1));
            for (qreal y : {4.5, 7.0, 9.5}) p.drawLine(QPointF(4.5, y), QPointF(10.5, y));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xc8, 0x3a, 0x2e));
            p.drawEllipse(QPointF(11.5, 12), 3, 3);
            break;
        }
        case ImagemCampoCarimbo::TipoResumo: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x5a, 0x6b, 0x7d));
            // The teeth are placed around the gear's centre. Eight turns of 45° make a full
            // circle, and the disc drawn next covers the inner ends of the teeth.
            p.translate(8, 8);
            for (int i = 0; i < 8; ++i) {
                p.drawRect(QRectF(-1.5, -7.5, 3, 4));
                p.rotate(45);
            }
            p.drawEllipse(QPointF(0, 0), 5, 5);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(0, 0), 2, 2);
            break;
        }
        case ImagemCampoCarimbo::Resumo: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x2e, 0x7d, 0x4f));
            p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
            p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(6.5, 3.5), QPointF(5.5, 12.5));
            p.drawLine(QPointF(10.5, 3.5), QPointF(9.5, 12.5));
            p.drawLine(QPointF(3.5, 6.5), QPointF(12.5, 6.5));
            p.drawLine(QPointF(3.5, 9.5), QPointF(12.5, 9.5));
            break;
        }
        case ImagemCampoCarimbo::NumeroSerial: {
            QPainterPath etiqueta;
            etiqueta.moveTo(1.5, 4.5);
            etiqueta.lineTo(11, 4.5);
            etiqueta.lineTo(14.5, 8);
            etiqueta.lineTo(11, 11.5);
            etiqueta.lineTo(1.5, 11.5);
            etiqueta.closeSubpath();
            p.setPen(QPen(QColor(0x8a, 0x5a, 0x00), 1));
            p.setBrush(QColor(0xf2, 0xc1, 0x4e));
            p.drawPath(etiqueta);
            p.setPen(QPen(QColor(0x5a, 0x3a, 0x00), 1));
            for (qreal x : {4.0, 6.5, 9.0}) p.drawLine(QPointF(x, 6.5), QPointF(x, 9.5));
            break;
        }
    }
}

}  // namespace

QIcon iconeCampoCarimbo(int imagem) {
    // Values outside 1 to 4 return a null icon before the cast, so the switch only ever sees a
    // named picture.
    if (imagem < 1 || imagem > 4) return {};
    QIcon icone;
    for (int lado : {16, 32}) {
        QPixmap px(lado, lado);
        px.fill(Qt::transparent);
        QPainter p(&px);
        // All four pictures use 16-unit coordinates, so the 32 px copy is the same drawing scaled
        // by two.
        p.scale(lado / 16.0, lado / 16.0);
        desenharCampoCarimbo(p, static_cast<ImagemCampoCarimbo>(imagem));
        p.end();
        icone.addPixmap(px);
    }
    return icone;
}

}  // namespace orv::desktop::ui
