#pragma once
// The documents the viewer module shows, page by page: a PDF read by
// Poppler, or an image (one or more frames: multi-page TIFF, animated GIF)
// read by Qt's image readers. Pages are rendered on demand; nothing here
// touches a window.

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>

#include "desktop/ui/documento/imaging/IVisualizadorImagem.h"

namespace orv::imaging {

class DocumentoPaginas {
public:
    virtual ~DocumentoPaginas() = default;
    virtual int numeroPaginas() const = 0;
    // The page's size in pixels at 100 % (a PDF point is 96/72 pixel).
    virtual QSizeF tamanho(int indice) const = 0;
    // Page `indice` (0 based) at `zoom` (1.0 = 100 %); a null image when the
    // page cannot be rendered.
    virtual QImage renderizar(int indice, double zoom) const = 0;
};

// What opening a file came to: the document, or why there is none.
struct Abertura {
    std::shared_ptr<DocumentoPaginas> documento;
    ResultadoExibicao resultado = ExibicaoIlegivel;
};

// Picks the reader by content (a PDF by its "%PDF-" header, else whatever
// image reader recognises the data) and, failing that, by extension, so that
// a known format Qt cannot read (EMF, WMF, PCX) is told apart from damaged
// content: the host converts those with other programs and shows the
// result. Only regular files are read.
Abertura abrirDocumento(const QString& caminho);

// True when the lower-cased extension names a format this module never
// reads itself (Windows metafiles, PCX), whatever the content.
bool formatoRecusado(const QString& caminho);

}  // namespace orv::imaging
