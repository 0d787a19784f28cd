#pragma once
// The viewer of Word and Excel documents: a private copy of the file is
// turned into a PDF by the Office converter (LibreOffice, when installed)
// and shown by the imaging viewer, so paging, zoom and printing act on real
// pages; "go to page n" shows page n. Without a converter, for any other
// type (".ppt", ".pptx") or when the conversion fails, the file panel offers
// the associated program (without a converter it also names the package
// that brings LibreOffice).

#include "desktop/ui/documento/ServicosDocumento.h"
#include "desktop/ui/documento/Visualizador.h"

class QStackedLayout;

namespace orv::desktop::ui {

class PainelArquivo;
class TfDocumentoGenerico;

class TfDocumentoOffice final : public VisualizadorRepassado {
    Q_OBJECT
public:
    TfDocumentoOffice(const ServicosDocumento& servicos, QWidget* pai = nullptr);
    void setArquivo(const QString& caminho) { caminho_ = caminho; }
    void exibirDocumento() override;
    void mudeIdioma() override;
    bool documentoExibido() const override;

    // The PDF shown, empty when the file panel is.
    const QString& pdfConvertido() const { return pdf_; }
    PainelArquivo* painelArquivo() const { return painel_; }

protected:
    Visualizador& alvo() const override;

private:
    bool tipoWordOuExcel() const;
    // Why a Word or Excel file is not shown when LibreOffice is missing.
    QString motivoSemConversor() const;

    const ServicosDocumento& servicos_;
    QString caminho_;
    QString pdf_;
    QStackedLayout* pilha_;
    TfDocumentoGenerico* pnDoc;
    PainelArquivo* painel_;
};

}  // namespace orv::desktop::ui
