/*
 * Shows one file in a hosted viewer control, inside a stacked layout with three pages: the file
 * panel, a busy page and the control's own window. exibirDocumento asks the control to display
 * caminho_, so setArquivo must come first. When the control refuses the file, exibido_ becomes
 * false, the code goes into resultado_ and the panel says why. When the format is unsupported and
 * the image converter accepts the file, a Tarefa converts it into a private folder and
 * conversaoConcluida shows the result. Every toolbar operation checks exibido_ and does nothing
 * while no document is shown.
 */
#include "desktop/ui/documento/TfDocumentoGenerico.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cstdlib>
#include <functional>
#include <string>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/documento/ConversorImagem.h"
#include "desktop/ui/documento/PainelArquivo.h"
#include "platform/com/Bstr.h"
#include "platform/com/Object.h"
#include "platform/com/Runtime.h"
#include "platform/os/StateLocations.h"
#include "platform/ui/NomeObjeto.h"
#include "platform/ui/Tarefa.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

using namespace orv::idioma;
namespace img = orv::imaging;

namespace {

// How a conversion ended, in the task's result code.
enum CodigoConversao { ConversaoFalhou = 1, ConversaoSemFerramenta = 2 };

// The busy page shown while a conversion runs.
QWidget* criarPaginaOcupada(QWidget* pai) {
    auto* pagina = new QWidget(pai);
    pagina->setObjectName(QStringLiteral("pnConvertendo"));
    auto* lblConvertendo = new QLabel(pagina);
    ORV_SET_OBJECT_NAME(lblConvertendo);
    lblConvertendo->setAlignment(Qt::AlignCenter);
    auto* barConvertendo = new QProgressBar(pagina);
    ORV_SET_OBJECT_NAME(barConvertendo);
    barConvertendo->setRange(0, 0);  // no steps to count: a busy bar
    barConvertendo->setTextVisible(false);
    barConvertendo->setMaximumWidth(320);
    // Stretches above and below the label and bar keep them centred vertically on the page.
    auto* l = new QVBoxLayout(pagina);
    l->addStretch(1);
    l->addWidget(lblConvertendo);
    l->addWidget(barConvertendo, 0, Qt::AlignHCenter);
    l->addStretch(1);
    return pagina;
}


// OnPageChange's sink: forwards to the window while it lives.
class EventosPagina final : public orv::com::Object<EventosPagina, img::IEventosVisualizador> {
public:
    explicit EventosPagina(std::function<void(int)> f) : f_(std::move(f)) {}
    // Always answers S_OK; the window's callback runs only while f_ is set.
    orv::com::HRESULT PaginaMudou(orv::com::INT pagina) override {
        if (f_) f_(pagina);
        return orv::com::S_OK;
    }
    // Called by the destructor, so a page event the control sends later reaches no destroyed
    // window.
    void desligar() { f_ = nullptr; }

private:
    std::function<void(int)> f_;
};

}  // namespace

// The panel is added first and shown at the end. The control's window joins the stack only when
// Hospedar succeeds and returns a window. If the module cannot be created, viewer_ stays null and
// exibirDocumento reports the missing component.
TfDocumentoGenerico::TfDocumentoGenerico(const ServicosDocumento& servicos, QWidget* pai)
    : Visualizador(pai), servicos_(servicos) {
    setObjectName(QStringLiteral("TfDocumentoGenerico"));
    pilha_ = new QStackedLayout(this);
    pilha_->setContentsMargins(0, 0, 0, 0);
    painel_ = new PainelArquivo(servicos_, this);
    pilha_->addWidget(painel_);
    ocupado_ = criarPaginaOcupada(this);
    pilha_->addWidget(ocupado_);
    // The label is found by the object name given at creation; mudeIdioma sets it again the same
    // way.
    ocupado_->findChild<QLabel*>(QStringLiteral("lblConvertendo"))->setText(t(txtConvertendoDocumento));

    // imaging_ is used only in fecharDocumento, to free the native image the viewer reports.
    orv::com::createInstance(img::CLSID_Visualizador, viewer_);
    orv::com::createInstance(img::CLSID_Imagem, imaging_);
    if (viewer_) {
        void* janela = nullptr;
        if (orv::com::SUCCEEDED(viewer_->Hospedar(this, &janela)) && janela) {
            GdViewer1 = static_cast<QWidget*>(janela);
            pilha_->addWidget(GdViewer1);
        }
        img::IEventosVisualizador* e = nullptr;
        // The lambda reads aoMudarPagina at each call, so a handler set after construction is
        // still reached, as the Office viewer's is.
        EventosPagina::create(&e, [this](int pagina) {
            if (aoMudarPagina) aoMudarPagina(pagina);
        });
        // attach adopts the reference that create handed out, without adding another.
        eventos_ = orv::com::ComPtr<img::IEventosVisualizador>::attach(e);
        viewer_->SetEventos(eventos_.get());
    }
    pilha_->setCurrentWidget(painel_);
}

// The running task goes first, so its finished signal cannot call conversaoConcluida during
// destruction. The sink is detached from the control and disconnected before the control is
// released. The window is taken out of the layout because the control deletes it itself.
TfDocumentoGenerico::~TfDocumentoGenerico() {
    // A conversion still running is dropped: its result never reaches here.
    conversao_.reset();
    fecharDocumento();
    if (viewer_) viewer_->SetEventos(nullptr);
    if (eventos_) static_cast<EventosPagina*>(eventos_.get())->desligar();
    // The control deletes its own window on its last release.
    pilha_->removeWidget(GdViewer1);
    viewer_.reset();
    imaging_.reset();
}

// Starts by assuming success (exibido_ true, resultado_ 0) and undoes that on each refusal. The
// outcomes are: no control gives -1 with the missing-component text; a path that is not a file
// gives ArquivoInexistente; an unsupported but convertible format starts a conversion; any other
// non-Ok code is shown as given; an exception counts as unreadable.
void TfDocumentoGenerico::exibirDocumento() {
    conversao_.reset();
    exibido_ = true;
    resultado_ = 0;
    exibindo_.clear();
    try {
        if (!viewer_) {
            exibido_ = false;
            // -1 marks the missing control, so mudeIdioma can tell it from the positive refusal
            // codes.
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
        // Conversion is tried only when the control reported the format unsupported and the
        // converter exists and accepts this path; otherwise the unsupported code falls through to
        // the refusal below.
        if (r == img::ExibicaoFormatoNaoSuportado && servicos_.conversorImagem &&
            servicos_.conversorImagem->converte(caminho_)) {
            iniciarConversao();
            return;
        }
        if (r != img::ExibicaoOk) {
            mostrarRecusa(r);
            return;
        }
        // exibindo_ is set only once the control shows the file; it stays empty after a refusal.
        exibindo_ = caminho_;
        pilha_->setCurrentWidget(GdViewer1);
        ajustarZoom();
    } catch (...) {
        mostrarRecusa(img::ExibicaoIlegivel);
    }
}

bool TfDocumentoGenerico::carregando() const { return conversao_ && conversao_->emAndamento(); }

// exibido_ goes false so that toolbar operations do nothing while the busy page is up.
void TfDocumentoGenerico::iniciarConversao() {
    exibido_ = false;
    // The converted file goes into a folder of its own in the private
    // temporary folder, never beside the user's document.
    std::string pasta;
    try {
        // A folder that cannot be made is reported as an unreadable document.
        pasta = orv::os::newPrivateSubfolder("conversao-").string();
    } catch (const std::exception&) {
        mostrarRecusa(img::ExibicaoIlegivel);
        return;
    }
    pilha_->setCurrentWidget(ocupado_);
    // The work holds its own references: the window may close meanwhile.
    auto conversor = servicos_.conversorImagem;
    const QString origem = caminho_;
    const QString saida = QString::fromStdString(pasta);
    // The work captures the converter, source and folder by value and reads no member of the
    // window.
    conversao_ = std::make_unique<orv::ui::Tarefa>([conversor, origem, saida](orv::ui::ControleTarefa&) {
        const ResultadoConversaoImagem r = conversor->converter(origem, saida);
        orv::ui::ResultadoTarefa fim;
        // Convertido means success, with the output file in detalhe. SemFerramenta gives code 2,
        // with the package to install in detalhe. Falhou gives code 1.
        switch (r.situacao) {
            case ResultadoConversaoImagem::Situacao::Convertido:
                fim.desfecho = orv::ui::DesfechoTarefa::Sucesso;
                fim.detalhe = r.arquivo;
                break;
            case ResultadoConversaoImagem::Situacao::SemFerramenta:
                fim.codigo = ConversaoSemFerramenta;
                fim.detalhe = r.pacote;
                break;
            case ResultadoConversaoImagem::Situacao::Falhou: fim.codigo = ConversaoFalhou; break;
        }
        return fim;
    });
    // Connected with this as context. conversao_.reset() in exibirDocumento, fecharDocumento and
    // the destructor deletes the task together with its pending result.
    connect(conversao_.get(), &orv::ui::Tarefa::finished, this,
            [this](const orv::ui::ResultadoTarefa& r) { conversaoConcluida(r); });
    conversao_->start();
}

// Zoom is fitted only after a successful show. A failure with code 1, or any other end, is shown
// as unreadable. documentoCarregado is emitted in every case.
void TfDocumentoGenerico::conversaoConcluida(const orv::ui::ResultadoTarefa& r) {
    if (r.desfecho == orv::ui::DesfechoTarefa::Sucesso) {
        if (exibirNoControle(r.detalhe)) ajustarZoom();
    } else if (r.desfecho == orv::ui::DesfechoTarefa::Falha && r.codigo == ConversaoSemFerramenta) {
        pacoteAusente_ = r.detalhe;
        mostrarRecusa(kSemConversor);
    } else {
        mostrarRecusa(img::ExibicaoIlegivel);
    }
    Q_EMIT documentoCarregado();
}

// Used for the converter's output. ExibicaoVazio keeps its own message, but any other refusal
// becomes "unreadable", since the converted file reflects the source.
bool TfDocumentoGenerico::exibirNoControle(const QString& arquivo) {
    try {
        orv::com::INT r = 0;
        const orv::com::Bstr caminho(arquivo.toStdString());
        viewer_->DisplayFromFile(caminho.get(), &r);
        if (r != img::ExibicaoOk) {
            // What the converter wrote did not read: the source is damaged.
            mostrarRecusa(r == img::ExibicaoVazio ? r : img::ExibicaoIlegivel);
            return false;
        }
    } catch (...) {
        mostrarRecusa(img::ExibicaoIlegivel);
        return false;
    }
    exibido_ = true;
    resultado_ = 0;
    // After a conversion this is the converted file, so arquivoExibido differs from getArquivo.
    exibindo_ = arquivo;
    pilha_->setCurrentWidget(GdViewer1);
    return true;
}

// Format messages use caminho_'s suffix in upper case: "scan.pcx" gives "PCX". kSemConversor also
// names pacoteAusente_. Unknown codes, -1 included, read as unreadable.
QString TfDocumentoGenerico::motivoRecusa(int resultado) const {
    switch (resultado) {
        case img::ExibicaoArquivoInexistente: return t(txtArquivoInexistente);
        case img::ExibicaoFormatoNaoSuportado:
            return t(txtFormatoNaoSuportado).arg(QFileInfo(caminho_).suffix().toUpper());
        case img::ExibicaoVazio: return t(txtDocumentoVazio);
        case kSemConversor:
            return t(txtInstalarPacoteFormato).arg(QFileInfo(caminho_).suffix().toUpper(), pacoteAusente_);
        default: return t(txtDocumentoIlegivel);
    }
}

void TfDocumentoGenerico::mostrarRecusa(int resultado) {
    exibido_ = false;
    // The code is kept so mudeIdioma can rebuild the reason in a new language.
    resultado_ = resultado;
    painel_->setArquivo(caminho_);
    painel_->setMotivo(motivoRecusa(resultado));
    pilha_->setCurrentWidget(painel_);
}

void TfDocumentoGenerico::mudeIdioma() {
    painel_->mudeIdioma();
    ocupado_->findChild<QLabel*>(QStringLiteral("lblConvertendo"))->setText(t(txtConvertendoDocumento));
    // Positive codes are worded again only while nothing is shown; -1 gets the missing-component
    // text back.
    if (!exibido_ && resultado_ > 0) painel_->setMotivo(motivoRecusa(resultado_));
    else if (resultado_ < 0) painel_->setMotivo(t(txtComponentePDFNaoEncontrado));
}

void TfDocumentoGenerico::ajustarZoom() {
    if (!exibido_) return;
    // Remembered so resizeEvent fits again; setZoom clears it.
    ajustado_ = true;
    viewer_->ZoomFit();
}

void TfDocumentoGenerico::setZoom(int percentual) {
    if (!exibido_) return;
    ajustado_ = false;
    // The percentage becomes the control's factor: 150 becomes 1.5.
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

// Page queries give 0 when nothing is shown.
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

// Returns the sheets the control reports printed, or 0 when nothing is shown.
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

// Drops any conversion even when nothing is shown. Otherwise it frees the imaging control's native
// image (id 0 means there is none) before closing the viewer's image and document.
void TfDocumentoGenerico::fecharDocumento() {
    conversao_.reset();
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

// Asks the control whenever it exists, even with no document shown, unlike the page queries.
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
