#pragma once
// TfrmRelatorio: the verification report ("Relatório de Conferência de
// Assinatura Digital"), A4 portrait, one page per signature: the document's
// name, size, digest and the report's date; the five verdicts as pictures;
// the signer, the signer certificate's data, the time stamp's data ("não
// consta" without a valid one) and the messages behind every verdict that is
// not a pass; the page number at the foot. Portuguese in every language.
//
// Drawn with QPainter on any paged device: the print preview (from which the
// user prints or saves a PDF through Qt's printing), a QPdfWriter, or an
// image of one page (the gallery).

#include <QImage>
#include <QString>

#include "desktop/ui/verificacao/ModeloVerificacao.h"

class QPagedPaintDevice;
class QPainter;
class QWidget;

namespace orv::desktop::ui {

class TfrmRelatorio {
public:
    // The logo is "logo.bmp" in the program's folder, when it exists.
    explicit TfrmRelatorio(DadosRelatorio dados);

    int numeroPaginas() const { return static_cast<int>(dados_.paginas.size()); }
    const DadosRelatorio& dados() const { return dados_; }
    void setLogo(const QImage& logo) { logo_ = logo; }

    // Every page, one after another (the device's first page is the report's first).
    void imprimir(QPagedPaintDevice& dispositivo) const;
    // Writes the report as a PDF; false when the file cannot be written.
    bool salvarPdf(const QString& caminho) const;
    // Page `k` (from 0) as an image of `larguraPx` pixels across.
    QImage imagemPagina(int k, int larguraPx) const;
    // The print preview, modal through the modal runner.
    void visualizar(QWidget* pai) const;

private:
    // Page `k` onto a painter whose window is the A4 page in tenths of a millimetre.
    void desenharPagina(QPainter& p, int k) const;

    DadosRelatorio dados_;
    QImage logo_;
};

}  // namespace orv::desktop::ui
