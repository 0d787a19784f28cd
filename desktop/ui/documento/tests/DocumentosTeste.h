#pragma once
// Test documents, made at test time in a folder: PDFs by QPdfWriter, images
// by QImageWriter, a multi-page TIFF by a small baseline-TIFF writer (Qt's
// TIFF plugin reads many pages but writes one), texts in UTF-8 and
// Latin-1, a PCX through netpbm, a Windows metafile byte by byte, and the
// broken ones (damaged PDF, empty file).

#include <QColor>
#include <QString>

#include <filesystem>

namespace orv::desktop::ui::testes {

namespace fs = std::filesystem;

// A PDF of `paginas` A4 pages, each with its number written large.
void escreverPdf(const fs::path& caminho, int paginas);
// An image of width x height in `formato` ("png", "jpg").
void escreverImagem(const fs::path& caminho, const char* formato, int largura, int altura, QColor cor);
// A baseline TIFF (RGB, uncompressed) with one page per colour.
void escreverTiff(const fs::path& caminho, const std::vector<QColor>& paginas, int largura, int altura);
void escreverBytes(const fs::path& caminho, const std::string& bytes);
// A PCX of width x height made by netpbm's ppmtopcx from a PPM Qt writes.
void escreverPcx(const fs::path& caminho, int largura, int altura, QColor cor);
// A placeable Windows metafile whose frame is 200 x 100 units at 1440 units
// an inch, with one red rectangle drawn over the frame.
void escreverWmf(const fs::path& caminho);

// The text the two text files hold, and its two encodings.
QString textoAcentuado();

}  // namespace orv::desktop::ui::testes
