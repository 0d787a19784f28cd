#include "DocumentosTeste.h"

#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace orv::desktop::ui::testes {

void escreverPdf(const fs::path& caminho, int paginas) {
    QPdfWriter w(QString::fromStdString(caminho.string()));
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setResolution(72);
    QPainter p(&w);
    QFont f = p.font();
    f.setPointSize(48);
    p.setFont(f);
    for (int i = 1; i <= paginas; ++i) {
        if (i > 1) w.newPage();
        p.drawText(QRect(0, 0, 500, 700), Qt::AlignCenter, QStringLiteral("Página %1").arg(i));
    }
    p.end();
}

void escreverImagem(const fs::path& caminho, const char* formato, int largura, int altura, QColor cor) {
    QImage img(largura, altura, QImage::Format_RGB32);
    img.fill(cor);
    QPainter p(&img);
    p.setPen(Qt::black);
    p.drawRect(10, 10, largura - 20, altura - 20);
    p.end();
    QImageWriter w(QString::fromStdString(caminho.string()), formato);
    if (!w.write(img)) throw std::runtime_error("cannot write " + caminho.string() + ": " + w.errorString().toStdString());
}

namespace {

void u16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(v & 0xff);
    b.push_back(v >> 8);
}
void u32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xff;
}

}  // namespace

void escreverTiff(const fs::path& caminho, const std::vector<QColor>& paginas, int largura, int altura) {
    // Little-endian baseline TIFF: per page the pixels, the BitsPerSample
    // triple, then an IFD of nine entries chained to the next page's.
    std::vector<std::uint8_t> b = {'I', 'I', 42, 0};
    const std::size_t primeiroIfd = b.size();
    u32(b, 0);
    std::size_t apontador = primeiroIfd;
    const std::uint32_t bytesPixels = static_cast<std::uint32_t>(largura * altura * 3);
    for (const QColor& cor : paginas) {
        const std::uint32_t pixels = static_cast<std::uint32_t>(b.size());
        for (int i = 0; i < largura * altura; ++i) {
            b.push_back(static_cast<std::uint8_t>(cor.red()));
            b.push_back(static_cast<std::uint8_t>(cor.green()));
            b.push_back(static_cast<std::uint8_t>(cor.blue()));
        }
        if (b.size() % 2) b.push_back(0);
        const std::uint32_t bits = static_cast<std::uint32_t>(b.size());
        u16(b, 8);
        u16(b, 8);
        u16(b, 8);
        const std::uint32_t ifd = static_cast<std::uint32_t>(b.size());
        put32(b, apontador, ifd);
        struct Entrada {
            std::uint16_t tag, tipo;
            std::uint32_t n, valor;
        };
        const Entrada entradas[] = {
            {256, 4, 1, static_cast<std::uint32_t>(largura)},
            {257, 4, 1, static_cast<std::uint32_t>(altura)},
            {258, 3, 3, bits},
            {259, 3, 1, 1},
            {262, 3, 1, 2},
            {273, 4, 1, pixels},
            {277, 3, 1, 3},
            {278, 4, 1, static_cast<std::uint32_t>(altura)},
            {279, 4, 1, bytesPixels},
        };
        u16(b, static_cast<std::uint16_t>(std::size(entradas)));
        for (const Entrada& e : entradas) {
            u16(b, e.tag);
            u16(b, e.tipo);
            u32(b, e.n);
            if (e.tipo == 3 && e.n == 1) {
                u16(b, static_cast<std::uint16_t>(e.valor));
                u16(b, 0);
            } else {
                u32(b, e.valor);
            }
        }
        apontador = b.size();
        u32(b, 0);
    }
    std::ofstream(caminho, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                   static_cast<std::streamsize>(b.size()));
}

void escreverBytes(const fs::path& caminho, const std::string& bytes) {
    std::ofstream(caminho, std::ios::binary) << bytes;
}

QString textoAcentuado() { return QStringLiteral("Contrato de prestação de serviços\nCláusula única: ação, coração, pão."); }

}  // namespace orv::desktop::ui::testes
