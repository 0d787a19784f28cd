/*
 * Implements the viewer control and the imaging control. DisplayFromFile opens a file through
 * abrirDocumento and registers the document in a process-wide table under an integer identifier.
 * CImagem::CloseNativeImage can drop that identifier, but the viewer keeps its own shared_ptr to
 * the document. Page, zoom and rotation live in members that work with or without a window; each
 * change calls redesenhar, which renders the current page into the label once Hospedar has made
 * one. Page changes are reported to the sink set by SetEventos.
 */
#include "desktop/ui/documento/imaging/CVisualizador.h"

#include <QLabel>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTransform>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/com/Bstr.h"

namespace orv::imaging {

using orv::com::E_POINTER;
using orv::com::E_UNEXPECTED;
using orv::com::S_OK;

namespace {

// Bounds used by ZoomFit and SetZoom: SetZoom(20) stores 8.0 and SetZoom(0.01) stores 0.05.
constexpr double kZoomMinimo = 0.05;
constexpr double kZoomMaximo = 8.0;

// The module's open documents by native-image identifier: a viewer keeps
// its document here while it shows it, and the imaging control frees it, as
// the original pair of controls share their images.
struct TabelaImagens {
    // Guards the table: it is a function-local static shared by every viewer and imaging object in
    // the process.
    std::mutex mutex;
    std::map<int, std::shared_ptr<DocumentoPaginas>> imagens;
    int proximo = 1;
};
TabelaImagens& tabela() {
    static TabelaImagens t;
    return t;
}

int registrar(std::shared_ptr<DocumentoPaginas> doc) {
    auto& t = tabela();
    std::lock_guard l(t.mutex);
    // Identifiers start at 1 and only grow, so 0 keeps meaning "nothing open" and a freed
    // identifier is never handed out again.
    const int id = t.proximo++;
    t.imagens.emplace(id, std::move(doc));
    return id;
}

// False when the identifier was never registered or is already gone, so freeing it twice (imaging
// control, then CloseDocument) does no harm.
bool liberar(int id) {
    auto& t = tabela();
    std::lock_guard l(t.mutex);
    return t.imagens.erase(id) > 0;
}

}  // namespace

void CVisualizador::finalRelease() {
    if (identificador_) liberar(identificador_);
    eventos_.reset();
    // The window's code lives in this module: it must not outlive the
    // control that keeps the module loaded.
    delete janela_.data();
}

HRESULT CVisualizador::Hospedar(void* pai, void** janela) {
    if (!janela) return E_POINTER;
    *janela = nullptr;
    // A second call is refused and *janela stays null.
    if (janela_) return E_UNEXPECTED;
    auto* area = new QScrollArea(static_cast<QWidget*>(pai));
    area->setObjectName(QStringLiteral("GdViewer1"));
    area->setAlignment(Qt::AlignCenter);
    area->setBackgroundRole(QPalette::Dark);
    auto* rotulo = new QLabel;
    rotulo->setObjectName(QStringLiteral("paginaVisualizador"));
    rotulo->setAlignment(Qt::AlignCenter);
    area->setWidget(rotulo);
    // The label keeps the rendered page's size, so a page larger than the viewport scrolls instead
    // of shrinking.
    area->setWidgetResizable(false);
    janela_ = area;
    imagem_ = rotulo;
    // Shows a document opened before the window existed.
    redesenhar();
    *janela = static_cast<QWidget*>(area);
    return S_OK;
}

HRESULT CVisualizador::DisplayFromFile(BSTR caminho, INT* resultado) {
    if (!resultado) return E_POINTER;
    // Both releases come first, so a failed open leaves the control empty rather than still
    // showing the previous file.
    CloseImage();
    CloseDocument();
    Abertura a = abrirDocumento(QString::fromStdString(orv::com::utf8FromBstr(caminho)));
    *resultado = a.resultado;
    // A refused file is not an error: S_OK, with the reason in *resultado.
    if (a.resultado != ExibicaoOk) return S_OK;
    documento_ = a.documento;
    identificador_ = registrar(a.documento);
    zoom_ = 1.0;
    rotacao_ = 0;
    // Zero makes mostrarPagina(1) count as a change, so PaginaMudou is raised for page 1.
    pagina_ = 0;
    mostrarPagina(1);
    return S_OK;
}

QSizeF CVisualizador::tamanhoGirado() const {
    if (!documento_ || pagina_ < 1) return {};
    QSizeF s = documento_->tamanho(pagina_ - 1);
    // A quarter turn swaps the sides: a 794x1123 page fits as 1123x794.
    if (rotacao_ == 90 || rotacao_ == 270) s.transpose();
    return s;
}

HRESULT CVisualizador::ZoomFit() {
    if (!documento_) return S_OK;
    const QSizeF s = tamanhoGirado();
    if (s.isEmpty()) return S_OK;
    // Used when no window is hosted, so ZoomFit still gives a zoom offscreen.
    QSize area(800, 600);
    if (janela_) {
        // The area's own size: its viewport learns a new size only when the
        // window is shown, after the host has been laid out.
        area = janela_->maximumViewportSize();
        // Room for the frame the label draws around the page.
        area -= QSize(4, 4);
    }
    // The smaller ratio fits both sides: a 796x596 area and a 794x1123 page give min(1.0025,
    // 0.531), about 0.53.
    const double z = std::min(area.width() / s.width(), area.height() / s.height());
    zoom_ = std::clamp(z, kZoomMinimo, kZoomMaximo);
    redesenhar();
    return S_OK;
}

HRESULT CVisualizador::SetZoom(double fator) {
    // Written as !(fator > 0) so NaN is ignored as well as zero and negatives.
    if (!(fator > 0)) return S_OK;
    zoom_ = std::clamp(fator, kZoomMinimo, kZoomMaximo);
    redesenhar();
    return S_OK;
}

HRESULT CVisualizador::GetZoom(double* fator) {
    if (!fator) return E_POINTER;
    *fator = zoom_;
    return S_OK;
}

HRESULT CVisualizador::DisplayPreviousPage() {
    if (documento_ && pagina_ > 1) mostrarPagina(pagina_ - 1);
    return S_OK;
}

HRESULT CVisualizador::DisplayNextPage() {
    if (documento_ && pagina_ < documento_->numeroPaginas()) mostrarPagina(pagina_ + 1);
    return S_OK;
}

HRESULT CVisualizador::GetCurrentPage(INT* pagina) {
    if (!pagina) return E_POINTER;
    *pagina = documento_ ? pagina_ : 0;
    return S_OK;
}

HRESULT CVisualizador::GetPageCount(INT* paginas) {
    if (!paginas) return E_POINTER;
    *paginas = documento_ ? documento_->numeroPaginas() : 0;
    return S_OK;
}

HRESULT CVisualizador::DisplayPage(INT pagina) {
    if (documento_ && pagina >= 1 && pagina <= documento_->numeroPaginas()) mostrarPagina(pagina);
    return S_OK;
}

HRESULT CVisualizador::PrintToDevice(void* dispositivo, INT* paginas) {
    if (!dispositivo || !paginas) return E_POINTER;
    *paginas = 0;
    if (!documento_) return S_OK;
    auto* d = static_cast<QPagedPaintDevice*>(dispositivo);
    QPainter p;
    // A device that will not start painting leaves *paginas at 0.
    if (!p.begin(d)) return S_OK;
    for (int i = 0; i < documento_->numeroPaginas(); ++i) {
        // A new sheet is asked for before every page but the first; a refused one ends printing
        // with the count so far.
        if (i > 0 && !d->newPage()) break;
        const QRect folha = p.viewport();
        const QSizeF base = documento_->tamanho(i);
        if (base.isEmpty()) continue;
        // Render at the sheet's resolution, fitted to it.
        const double z = std::min(folha.width() / base.width(), folha.height() / base.height());
        // renderizar may cap the zoom for large pages, so the image is scaled to the sheet again
        // below.
        const QImage img = documento_->renderizar(i, z);
        if (img.isNull()) continue;
        const QSize alvo = img.size().scaled(folha.size(), Qt::KeepAspectRatio);
        // Centred across the sheet and aligned to its top.
        p.drawImage(QRect(QPoint(folha.x() + (folha.width() - alvo.width()) / 2, folha.y()), alvo), img);
        ++*paginas;
    }
    p.end();
    return S_OK;
}

HRESULT CVisualizador::Rotate90() {
    if (!documento_) return S_OK;
    // Kept within 0..270: 270 + 90 wraps to 0.
    rotacao_ = (rotacao_ + 90) % 360;
    redesenhar();
    return S_OK;
}

HRESULT CVisualizador::Rotate270() {
    if (!documento_) return S_OK;
    rotacao_ = (rotacao_ + 270) % 360;
    redesenhar();
    return S_OK;
}

HRESULT CVisualizador::GetRotation(INT* graus) {
    if (!graus) return E_POINTER;
    *graus = rotacao_;
    return S_OK;
}

HRESULT CVisualizador::GetNativeImageID(INT* identificador) {
    if (!identificador) return E_POINTER;
    *identificador = identificador_;
    return S_OK;
}

HRESULT CVisualizador::CloseImage() {
    // Only the shown page goes; the document and its identifier stay, so DisplayPage can show it
    // again.
    if (imagem_) imagem_->clear();
    pagina_ = 0;
    return S_OK;
}

HRESULT CVisualizador::CloseDocument() {
    if (identificador_) liberar(identificador_);
    identificador_ = 0;
    documento_.reset();
    pagina_ = 0;
    rotacao_ = 0;
    if (imagem_) {
        imagem_->clear();
        imagem_->resize(0, 0);
    }
    return S_OK;
}

HRESULT CVisualizador::SetEventos(IEventosVisualizador* eventos) {
    eventos_ = orv::com::ComPtr<IEventosVisualizador>(eventos);
    return S_OK;
}

void CVisualizador::mostrarPagina(int pagina) {
    // Measured before the assignment: showing the same page again redraws and scrolls to the top
    // without raising the event.
    const bool mudou = pagina != pagina_;
    pagina_ = pagina;
    redesenhar();
    if (janela_) {
        janela_->verticalScrollBar()->setValue(0);
        janela_->horizontalScrollBar()->setValue(0);
    }
    if (mudou && eventos_) {
        // Held across the call: the host may drop its sink from inside it.
        orv::com::ComPtr<IEventosVisualizador> e = eventos_;
        e->PaginaMudou(pagina_);
    }
}

void CVisualizador::redesenhar() {
    if (!imagem_) return;
    if (!documento_ || pagina_ < 1) {
        imagem_->clear();
        return;
    }
    QImage img = documento_->renderizar(pagina_ - 1, zoom_);
    if (img.isNull()) {
        imagem_->clear();
        return;
    }
    // Zoom applies to the unturned page and the turned image is sized from the result.
    if (rotacao_ != 0) img = img.transformed(QTransform().rotate(rotacao_), Qt::SmoothTransformation);
    imagem_->setPixmap(QPixmap::fromImage(img));
    // Needed because the scroll area does not resize its widget.
    imagem_->resize(img.size());
}

HRESULT CImagem::CloseNativeImage(INT identificador, INT* resultado) {
    if (!resultado) return E_POINTER;
    *resultado = liberar(identificador) ? 0 : 1;
    return S_OK;
}

}  // namespace orv::imaging
