/*
 * Shows Word, Excel and text files by converting them to PDF and showing that PDF in an inner
 * TfDocumentoGenerico, pnDoc. pnDoc and a file panel share a stacked layout. exibirDocumento
 * copies the file privately, converts the copy in the copy's folder, and switches to pnDoc only
 * when pnDoc displays the PDF; otherwise the panel stays. alvo() hands pnDoc to the base class,
 * and pnDoc's page changes are forwarded to this viewer's aoMudarPagina.
 */
#include "desktop/ui/documento/TfDocumentoOffice.h"

#include <QDir>
#include <QFileInfo>
#include <QStackedLayout>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"
#include "desktop/ui/documento/ConversorOffice.h"
#include "desktop/ui/documento/CopiaPrivada.h"
#include "desktop/ui/documento/PainelArquivo.h"
#include "desktop/ui/documento/TfDocumentoGenerico.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

using namespace orv::idioma;

TfDocumentoOffice::TfDocumentoOffice(const ServicosDocumento& servicos, QWidget* pai)
    : VisualizadorRepassado(pai), servicos_(servicos) {
    setObjectName(QStringLiteral("TfDocumentoOffice"));
    pilha_ = new QStackedLayout(this);
    pilha_->setContentsMargins(0, 0, 0, 0);
    pnDoc = new TfDocumentoGenerico(servicos_, this);
    ORV_SET_OBJECT_NAME(pnDoc);
    // Reads this viewer's handler at each call, so one set later by the tab is still reached.
    pnDoc->aoMudarPagina = [this](int p) {
        if (aoMudarPagina) aoMudarPagina(p);
    };
    painel_ = new PainelArquivo(servicos_, this);
    pilha_->addWidget(pnDoc);
    pilha_->addWidget(painel_);
    pilha_->setCurrentWidget(painel_);
}

// Plain text counts with the Word kinds and is converted too.
bool TfDocumentoOffice::tipoWordOuExcel() const {
    const QString ext = QFileInfo(caminho_).suffix().toLower();
    return ext == QLatin1String("doc") || ext == QLatin1String("docx") || ext == QLatin1String("txt") ||
           ext == QLatin1String("xls") || ext == QLatin1String("xlsx");
}

// pdf_ is cleared first and set only once pnDoc shows the PDF; documentoExibido depends on it. A
// failed copy, a failed conversion or a refusal from pnDoc all end on the panel.
void TfDocumentoOffice::exibirDocumento() {
    pdf_.clear();
    painel_->setArquivo(caminho_);
    painel_->setMotivo({});
    if (tipoWordOuExcel() && servicos_.conversor) {
        // The converter reads a private copy and writes beside it, never
        // next to the user's document.
        if (const auto copia = criarCopiaPrivada(caminho_)) {
            const QString pasta = QFileInfo(*copia).absolutePath();
            if (const auto pdf = servicos_.conversor->converterParaPdf(*copia, pasta)) {
                pnDoc->setArquivo(*pdf);
                pnDoc->exibirDocumento();
                if (pnDoc->documentoExibido()) {
                    pdf_ = *pdf;
                    pilha_->setCurrentWidget(pnDoc);
                    return;
                }
            }
        }
    }
    painel_->setMotivo(motivoSemConversor());
    pilha_->setCurrentWidget(painel_);
}

// A reason appears only for a convertible kind when no converter exists; otherwise the panel's
// reason is empty. "plan.xlsx" starts with "xls", so it names the calc package; "nota.txt" names
// the writer package.
QString TfDocumentoOffice::motivoSemConversor() const {
    if (!tipoWordOuExcel() || servicos_.conversor) return {};
    // The view needs LibreOffice: the panel says which package brings it.
    const QString ext = QFileInfo(caminho_).suffix().toLower();
    const bool planilha = ext.startsWith(QLatin1String("xls"));
    return t(txtInstalarPacoteFormato)
        .arg(ext.toUpper(), planilha ? QStringLiteral("libreoffice-calc-nogui") : QStringLiteral("libreoffice-writer-nogui"));
}

bool TfDocumentoOffice::documentoExibido() const { return !pdf_.isEmpty() && pnDoc->documentoExibido(); }

Visualizador& TfDocumentoOffice::alvo() const { return *pnDoc; }
void TfDocumentoOffice::mudeIdioma() {
    painel_->mudeIdioma();
    // The panel's reason is rebuilt only while no PDF is shown.
    if (pdf_.isEmpty()) painel_->setMotivo(motivoSemConversor());
    pnDoc->mudeIdioma();
}

}  // namespace orv::desktop::ui
