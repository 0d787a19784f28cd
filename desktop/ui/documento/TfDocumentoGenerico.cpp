#include "desktop/ui/documento/TfDocumentoGenerico.h"

#include <QFileInfo>
#include <QResizeEvent>
#include <QStackedLayout>

#include <functional>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/documento/PainelArquivo.h"
#include "platform/com/Bstr.h"
#include "platform/com/Object.h"
#include "platform/com/Runtime.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

using namespace orv::idioma;
namespace img = orv::imaging;

namespace {


// OnPageChange's sink: forwards to the window while it lives.
class EventosPagina final : public orv::com::Object<EventosPagina, img::IEventosVisualizador> {
public:
    explicit EventosPagina(std::function<void(int)> f) : f_(std::move(f)) {}
    orv::com::HRESULT PaginaMudou(orv::com::INT pagina) override {
        if (f_) f_(pagina);
        return orv::com::S_OK;
    }
    void desligar() { f_ = nullptr; }

private:
    std::function<void(int)> f_;
};

}  // namespace

TfDocumentoGenerico::TfDocumentoGenerico(const ServicosDocumento& servicos, QWidget* pai)
    : Visualizador(pai), servicos_(servicos) {
    setObjectName(QStringLiteral("TfDocumentoGenerico"));
    pilha_ = new QStackedLayout(this);
    pilha_->setContentsMargins(0, 0, 0, 0);
    painel_ = new PainelArquivo(servicos_, this);
    pilha_->addWidget(painel_);

    orv::com::createInstance(img::CLSID_Visualizador, viewer_);
    orv::com::createInstance(img::CLSID_Imagem, imaging_);
    if (viewer_) {
        void* janela = nullptr;
        if (orv::com::SUCCEEDED(viewer_->Hospedar(this, &janela)) && janela) {
            GdViewer1 = static_cast<QWidget*>(janela);
            pilha_->addWidget(GdViewer1);
        }
        img::IEventosVisualizador* e = nullptr;
        EventosPagina::create(&e, [this](int pagina) {
            if (aoMudarPagina) aoMudarPagina(pagina);
        });
        eventos_ = orv::com::ComPtr<img::IEventosVisualizador>::attach(e);
        viewer_->SetEventos(eventos_.get());
    }
    pilha_->setCurrentWidget(painel_);
}

TfDocumentoGenerico::~TfDocumentoGenerico() {
    fecharDocumento();
    if (viewer_) viewer_->SetEventos(nullptr);
    if (eventos_) static_cast<EventosPagina*>(eventos_.get())->desligar();
    // The control deletes its own window on its last release.
    pilha_->removeWidget(GdViewer1);
    viewer_.reset();
    imaging_.reset();
}

void TfDocumentoGenerico::exibirDocumento() {
    exibido_ = true;
    resultado_ = 0;
    try {
        if (!viewer_) {
            exibido_ = false;
            resultado_ = -1;
            painel_->setArquivo(caminho_);
            painel_->setMotivo(t(txtComponentePDFNaoEncontrado));
            pilha_->setCurrentWidget(painel_);
            return;
        }
        if (!QFileInfo(caminho_).isFile()) {
            mostrarRecusa(img::ExibicaoArquivoInexistente);
            return;
        }
        orv::com::INT r = 0;
        const orv::com::Bstr caminho(caminho_.toStdString());
        viewer_->DisplayFromFile(caminho.get(), &r);
        if (r != img::ExibicaoOk) {
            mostrarRecusa(r);
            return;
        }
        pilha_->setCurrentWidget(GdViewer1);
        ajustarZoom();
    } catch (...) {
        mostrarRecusa(img::ExibicaoIlegivel);
    }
}

QString TfDocumentoGenerico::motivoRecusa(int resultado) const {
    switch (resultado) {
        case img::ExibicaoArquivoInexistente: return t(txtArquivoInexistente);
        case img::ExibicaoFormatoNaoSuportado:
            return t(txtFormatoNaoSuportado).arg(QFileInfo(caminho_).suffix().toUpper());
        case img::ExibicaoVazio: return t(txtDocumentoVazio);
        default: return t(txtDocumentoIlegivel);
    }
}

void TfDocumentoGenerico::mostrarRecusa(int resultado) {
    exibido_ = false;
    resultado_ = resultado;
    painel_->setArquivo(caminho_);
    painel_->setMotivo(motivoRecusa(resultado));
    pilha_->setCurrentWidget(painel_);
}

void TfDocumentoGenerico::mudeIdioma() {
    painel_->mudeIdioma();
    if (!exibido_ && resultado_ > 0) painel_->setMotivo(motivoRecusa(resultado_));
    else if (resultado_ < 0) painel_->setMotivo(t(txtComponentePDFNaoEncontrado));
}

void TfDocumentoGenerico::ajustarZoom() {
    if (!exibido_) return;
    ajustado_ = true;
    viewer_->ZoomFit();
}

void TfDocumentoGenerico::setZoom(int percentual) {
    if (!exibido_) return;
    ajustado_ = false;
    viewer_->SetZoom(percentual / 100.0);
}

void TfDocumentoGenerico::resizeEvent(QResizeEvent* evento) {
    Visualizador::resizeEvent(evento);
    // A document fitted before its window had its size (opening happens
    // before the tab is shown) is fitted again to the real one.
    if (exibido_ && ajustado_) viewer_->ZoomFit();
}

void TfDocumentoGenerico::paginaAnterior() {
    if (exibido_) viewer_->DisplayPreviousPage();
}

void TfDocumentoGenerico::proximaPagina() {
    if (exibido_) viewer_->DisplayNextPage();
}

int TfDocumentoGenerico::getPaginaAtual() const {
    orv::com::INT p = 0;
    if (exibido_) viewer_->GetCurrentPage(&p);
    return p;
}

int TfDocumentoGenerico::getNumeroPaginas() const {
    orv::com::INT n = 0;
    if (exibido_) viewer_->GetPageCount(&n);
    return n;
}

void TfDocumentoGenerico::irParaPagina(int pagina) {
    if (exibido_) viewer_->DisplayPage(pagina);
}

int TfDocumentoGenerico::imprimir(QPagedPaintDevice& dispositivo) {
    orv::com::INT folhas = 0;
    if (exibido_) viewer_->PrintToDevice(&dispositivo, &folhas);
    return folhas;
}

void TfDocumentoGenerico::girar90() {
    if (exibido_) viewer_->Rotate90();
}

void TfDocumentoGenerico::girar270() {
    if (exibido_) viewer_->Rotate270();
}

void TfDocumentoGenerico::fecharDocumento() {
    if (!exibido_ || !viewer_) return;
    orv::com::INT id = 0;
    viewer_->GetNativeImageID(&id);
    if (imaging_ && id) {
        orv::com::INT r = 0;
        imaging_->CloseNativeImage(id, &r);
    }
    viewer_->CloseImage();
    viewer_->CloseDocument();
    exibido_ = false;
}

double TfDocumentoGenerico::zoomAtual() const {
    double z = 0;
    if (viewer_) viewer_->GetZoom(&z);
    return z;
}

int TfDocumentoGenerico::rotacaoAtual() const {
    orv::com::INT g = 0;
    if (viewer_) viewer_->GetRotation(&g);
    return g;
}

}  // namespace orv::desktop::ui
