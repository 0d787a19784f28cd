/*
 * Builds the test documents on disk. PDFs and most images go through Qt's writers. TIFF and WMF
 * are assembled byte by byte with small little-endian helpers: u16, u32 and put32 work on byte
 * vectors, and palavra, dupla and registro on strings. PCX is made by running netpbm's ppmtopcx on
 * a PPM that escreverImagem writes first. escreverImagem and escreverPcx throw std::runtime_error
 * with the reason when they fail.
 */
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

#include "platform/os/Process.h"

namespace orv::desktop::ui::testes {

void escreverPdf(const fs::path& caminho, int paginas) {
    QPdfWriter w(QString::fromStdString(caminho.string()));
    w.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dpi one unit is one point, so the 500 x 700 text box fits inside an A4 page of about
    // 595 x 842 points.
    w.setResolution(72);
    QPainter p(&w);
    QFont f = p.font();
    f.setPointSize(48);
    p.setFont(f);
    for (int i = 1; i <= paginas; ++i) {
        // newPage is called only from the second page on, since the painter starts on the first.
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
// Overwrites four bytes already in b, at offsets at to at+3; used to patch an offset once its
// target is known.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xff;
}

}  // namespace

void escreverTiff(const fs::path& caminho, const std::vector<QColor>& paginas, int largura, int altura) {
    // Little-endian baseline TIFF: per page the pixels, the BitsPerSample
    // triple, then an IFD of nine entries chained to the next page's.
    std::vector<std::uint8_t> b = {'I', 'I', 42, 0};
    // Offset 4 holds the first IFD's offset, written as 0 and patched when that IFD's place is
    // known.
    const std::size_t primeiroIfd = b.size();
    u32(b, 0);
    // apontador names the four bytes that must receive the next IFD's offset: first the header's,
    // then each IFD's trailing link.
    std::size_t apontador = primeiroIfd;
    const std::uint32_t bytesPixels = static_cast<std::uint32_t>(largura * altura * 3);
    for (const QColor& cor : paginas) {
        const std::uint32_t pixels = static_cast<std::uint32_t>(b.size());
        for (int i = 0; i < largura * altura; ++i) {
            b.push_back(static_cast<std::uint8_t>(cor.red()));
            b.push_back(static_cast<std::uint8_t>(cor.green()));
            b.push_back(static_cast<std::uint8_t>(cor.blue()));
        }
        // Pads to an even offset so that the triple and the IFD that follow start on a word
        // boundary.
        if (b.size() % 2) b.push_back(0);
        // A count of three 16-bit values does not fit in the entry, so the entry stores this
        // offset instead.
        const std::uint32_t bits = static_cast<std::uint32_t>(b.size());
        u16(b, 8);
        u16(b, 8);
        u16(b, 8);
        const std::uint32_t ifd = static_cast<std::uint32_t>(b.size());
        // The previous link now points here; for a first page of 60 x 80, the 14400 pixel bytes
        // start at 8, the triple at 14408 and the IFD at 14414.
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
            // A single 16-bit value sits in the first two bytes of the four-byte field, followed
            // by two zero bytes.
            if (e.tipo == 3 && e.n == 1) {
                u16(b, static_cast<std::uint16_t>(e.valor));
                u16(b, 0);
            } else {
                u32(b, e.valor);
            }
        }
        // Each IFD is 2 + 9 x 12 bytes of entries; the link after them is kept for the next page
        // and stays 0 after the last.
        apontador = b.size();
        u32(b, 0);
    }
    std::ofstream(caminho, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                   static_cast<std::streamsize>(b.size()));
}

void escreverBytes(const fs::path& caminho, const std::string& bytes) {
    std::ofstream(caminho, std::ios::binary) << bytes;
}

void escreverPcx(const fs::path& caminho, int largura, int altura, QColor cor) {
    // The PPM is written beside the target, e.g. pintura.pcx gives pintura.origem.ppm, and is
    // removed once ppmtopcx has succeeded.
    const fs::path ppm = fs::path(caminho).replace_extension(".origem.ppm");
    escreverImagem(ppm, "ppm", largura, altura, cor);
    std::string pcx;
    // ppmtopcx writes the PCX to its output, which runCapture collects into pcx; a non-zero status
    // or no bytes counts as failure.
    if (orv::os::runCapture({"ppmtopcx", ppm.string()}, &pcx) != 0 || pcx.empty())
        throw std::runtime_error("ppmtopcx failed (netpbm installed?)");
    fs::remove(ppm);
    escreverBytes(caminho, pcx);
}

namespace {

void palavra(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void dupla(std::string& s, std::uint32_t v) {
    palavra(s, static_cast<std::uint16_t>(v & 0xFFFF));
    palavra(s, static_cast<std::uint16_t>(v >> 16));
}
// One record: its size in 16-bit words, its function, its parameters.
void registro(std::string& s, std::uint16_t funcao, std::initializer_list<std::uint16_t> parametros) {
    // The size counts two words for itself and one for the function, so SetWindowOrg with two
    // parameters is 5 words.
    dupla(s, static_cast<std::uint32_t>(3 + parametros.size()));
    palavra(s, funcao);
    for (auto p : parametros) palavra(s, p);
}

}  // namespace

void escreverWmf(const fs::path& caminho) {
    std::string corpo;
    registro(corpo, 0x020B, {0, 0});           // SetWindowOrg 0, 0
    registro(corpo, 0x020C, {100, 200});       // SetWindowExt 200 x 100
    registro(corpo, 0x02FC, {0, 0x00FF, 0, 0});  // CreateBrushIndirect: solid, red
    registro(corpo, 0x012D, {0});              // SelectObject 0
    registro(corpo, 0x041B, {100, 200, 0, 0});  // Rectangle 0, 0, 200, 100
    registro(corpo, 0x0000, {});               // end of file
    std::string cabecalho;
    palavra(cabecalho, 1);       // in a file
    palavra(cabecalho, 9);       // header words
    palavra(cabecalho, 0x0300);  // version
    // Header and body in words: the header is 18 bytes and the six records 62, so (18 + 62) / 2 =
    // 40.
    dupla(cabecalho, static_cast<std::uint32_t>((18 + corpo.size()) / 2));
    palavra(cabecalho, 1);  // objects
    dupla(cabecalho, 7);    // largest record, in words
    palavra(cabecalho, 0);
    std::string colocavel;
    dupla(colocavel, 0x9AC6CDD7u);
    for (std::uint16_t w : {0, 0, 0, 200, 100, 1440}) palavra(colocavel, w);
    dupla(colocavel, 0);
    std::uint16_t soma = 0;
    // The checksum XORs the ten 16-bit words before it, each read low byte first.
    for (std::size_t i = 0; i < colocavel.size(); i += 2)
        soma ^= static_cast<std::uint16_t>(static_cast<unsigned char>(colocavel[i]) |
                                           (static_cast<unsigned char>(colocavel[i + 1]) << 8));
    palavra(colocavel, soma);
    escreverBytes(caminho, colocavel + cabecalho + corpo);
}

// Every accented letter here exists in Latin-1, so the Latin-1 copy loses nothing.
QString textoAcentuado() { return QStringLiteral("Contrato de prestação de serviços\nCláusula única: ação, coração, pão."); }

}  // namespace orv::desktop::ui::testes
