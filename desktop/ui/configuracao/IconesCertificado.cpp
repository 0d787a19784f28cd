/*
 * Paints the 16×16 certificate-state icons and keeps each in a cache by index. desenhar draws one
 * icon per index, and iconeCertificado returns the cached icon, painting it the first time that
 * index is asked for.
 */
#include "desktop/ui/configuracao/IconesCertificado.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

namespace orv::desktop::ui::cfg {

namespace {

QPixmap desenhar(int indice) {
    QPixmap p(16, 16);
    // A transparent fill lets the list's background show around each round or triangular shape.
    p.fill(Qt::transparent);
    QPainter g(&p);
    // Antialiasing smooths the circle and triangle edges at this small size.
    g.setRenderHint(QPainter::Antialiasing);
    switch (indice) {
        case icErro:
            g.setBrush(QColor(0xC6, 0x28, 0x28));
            g.setPen(Qt::NoPen);
            g.drawEllipse(1, 1, 14, 14);
            g.setPen(QPen(Qt::white, 2));
            g.drawLine(5, 5, 11, 11);
            g.drawLine(11, 5, 5, 11);
            break;
        case icAlerta: {
            QPainterPath tri;
            tri.moveTo(8, 1);
            tri.lineTo(15, 15);
            tri.lineTo(1, 15);
            tri.closeSubpath();
            g.fillPath(tri, QColor(0xF2, 0xB1, 0x1B));
            // A black stroke draws an exclamation mark inside the amber triangle: a bar from y 6
            // to 10 and a dot at y 13.
            g.setPen(QPen(Qt::black, 2));
            g.drawLine(8, 6, 8, 10);
            g.drawPoint(8, 13);
            break;
        }
        case icICPBrasil:
            // A certificate with the green and yellow seal.
            g.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
            g.setBrush(QColor(0xFA, 0xFA, 0xF0));
            g.drawRect(1, 2, 13, 10);
            g.setPen(QPen(QColor(0x88, 0x88, 0x88), 1));
            g.drawLine(3, 5, 10, 5);
            g.drawLine(3, 7, 8, 7);
            g.setPen(Qt::NoPen);
            g.setBrush(QColor(0x00, 0x9C, 0x3B));
            // The seal overlaps the sheet's lower-right corner, and a smaller yellow disc is drawn
            // on top of it.
            g.drawEllipse(8, 8, 7, 7);
            g.setBrush(QColor(0xFF, 0xDF, 0x00));
            g.drawEllipse(10, 10, 3, 3);
            break;
        case icCertificado:
        // Any other index, say 5, gets the green check mark and is cached under 5.
        default:
            g.setPen(Qt::NoPen);
            g.setBrush(QColor(0x2E, 0x7D, 0x32));
            g.drawEllipse(1, 1, 14, 14);
            g.setPen(QPen(Qt::white, 2));
            g.drawLine(4, 8, 7, 11);
            g.drawLine(7, 11, 12, 5);
            break;
    }
    return p;
}

}  // namespace

QIcon iconeCertificado(int indice) {
    // A function-local static map, so each index is painted once and later calls return the same
    // icon.
    static std::map<int, QIcon> cache;
    auto it = cache.find(indice);
    // emplace returns an iterator-and-flag pair; .first points at the new entry either way.
    if (it == cache.end()) it = cache.emplace(indice, QIcon(desenhar(indice))).first;
    return it->second;
}

}  // namespace orv::desktop::ui::cfg
