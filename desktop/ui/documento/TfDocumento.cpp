// The servers' interface headers come before any Qt header: Qt's `slots`
// keyword macro would otherwise meet their identifiers.
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"

#include "desktop/ui/documento/TfDocumento.h"

#include <QComboBox>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "desktop/core/texts/Textos.h"
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/comum/EstadoAssinatura.h"
#include "desktop/ui/comum/TfrmCarregando.h"
#include "desktop/ui/documento/AbrirComPrograma.h"
#include "desktop/ui/documento/TTFrmDocTxt.h"
#include "desktop/ui/documento/TfAssinante.h"
#include "desktop/ui/documento/TfDocumentoGenerico.h"
#include "desktop/ui/documento/TfDocumentoOffice.h"
#include "platform/os/AtomicFile.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/DialogosArquivo.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/NomeObjeto.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

using namespace orv::idioma;
namespace mu = orv::ui;

namespace {


// The extensions the imaging viewer takes (compared in lower case).
const QStringList& extensoesImagem() {
    // Built once on first call and shared by every caller afterwards. "pdf" is in this list, so a
    // PDF goes to the imaging viewer and not to the text one.
    static const QStringList l = {"pdf",  "bmp", "dib", "rle", "ico", "emf",  "gif",  "jpg",  "jpeg",
                                  "jpe",  "jfif", "png", "tif", "tiff", "wmf", "pnm",  "ppm",  "pbm",
                                  "pgm",  "rppm", "rpgm", "rpbm", "pcx"};
    return l;
}

// Picks the viewer from the suffix alone, lower-cased. For example "Contrato.PDF" gives "pdf",
// which is in the image list, so Imagem; "planilha.xlsx" gives Office; "notas.txt", an unknown
// suffix or no suffix at all (such as "LEIAME") gives Texto. Every path therefore gets some
// viewer.
TfDocumento::TipoVisualizador tipoPorExtensao(const QString& caminho) {
    const QString ext = QFileInfo(caminho).suffix().toLower();
    if (extensoesImagem().contains(ext)) return TfDocumento::Imagem;
    if (ext == QLatin1String("txt")) return TfDocumento::Texto;
    if (ext == QLatin1String("doc") || ext == QLatin1String("docx") || ext == QLatin1String("xls") ||
        ext == QLatin1String("xlsx"))
        return TfDocumento::Office;
    return TfDocumento::Texto;
}

// Makes a flat, auto-raised tool button with the parent style's standard icon at 20x20. Callers
// then put it into a layout, and the layout hands it to the widget that layout manages.
QToolButton* botao(QWidget* pai, QStyle::StandardPixmap icone) {
    auto* b = new QToolButton(pai);
    b->setIcon(pai->style()->standardIcon(icone));
    b->setAutoRaise(true);
    b->setIconSize(QSize(20, 20));
    return b;
}

// A borderless frame with a tight horizontal layout that serves as one toolbar group. Callers
// reach the layout through layout() to add their widgets. Hiding or disabling the frame then acts
// on the whole group at once.
QFrame* grupo(QWidget* pai) {
    auto* f = new QFrame(pai);
    f->setFrameShape(QFrame::NoFrame);
    auto* l = new QHBoxLayout(f);
    l->setContentsMargins(4, 0, 4, 0);
    l->setSpacing(2);
    return f;
}

}  // namespace

// Ordered from largest to smallest, so a lower index means a bigger zoom. zoomMaior steps towards
// index 0 and zoomMenor towards the end. Index 3, "100%", is the combo's initial choice.
const QStringList& TfDocumento::entradasZoom() {
    static const QStringList l = {"200%", "150%", "120%", "100%", "90%", "80%", "70%",
                                  "60%",  "50%",  "40%",  "30%",  "20%", "10%"};
    return l;
}

// Every control is built before mudeIdioma runs, because mudeIdioma writes tooltips onto them. The
// signatures panel and the viewer are not made here; they appear only when a file or a set of
// results is opened.
TfDocumento::TfDocumento(IJanelaPrincipal& janela, const ServicosDocumento& servicos, AbrirDetalhes detalhes,
                         QWidget* pai, CriarVerificadora criarVerificadora)
    : QWidget(pai),
      janela_(janela),
      servicos_(servicos),
      detalhes_(std::move(detalhes)),
      criarVerificadora_(std::move(criarVerificadora)) {
    setObjectName(QStringLiteral("TfDocumento"));
    criarControles();
    // No verified signature yet. 0 is the same value that abrirArquivo and fecharPainel use for a
    // plain document.
    estado_ = 0;
    mudeIdioma();
}

// Lets the viewer release its document before QWidget's destructor deletes the child widgets.
TfDocumento::~TfDocumento() {
    if (visualizador_) visualizador_->fecharDocumento();
}

// The order matters. The toolbar groups, the strip and the splitter must exist before montarLayout
// places them, and ligarSinais connects their buttons last.
void TfDocumento::criarControles() {
    criarBarra();
    criarFaixa();
    criarDivisor();
    montarLayout();
    ligarSinais();
}

void TfDocumento::criarBarra() {
    // Toolbar.
    bsSkinControlBar1 = new QFrame(this);
    ORV_SET_OBJECT_NAME(bsSkinControlBar1);
    bsSkinControlBar1->setFrameShape(QFrame::StyledPanel);
    auto* barra = new QHBoxLayout(bsSkinControlBar1);
    barra->setContentsMargins(4, 2, 4, 2);
    barra->setSpacing(2);
    // The buttons are parented to the tab for now; the addWidget loop below moves them into the
    // bar's frame.
    bsButtonSalvar = botao(this, QStyle::SP_DialogSaveButton);
    bsButtonImprimir = botao(this, QStyle::SP_FileDialogDetailedView);
    bsEnviarEmail = botao(this, QStyle::SP_MessageBoxInformation);
    bsAbrir = botao(this, QStyle::SP_DirOpenIcon);
    bsFechar = botao(this, QStyle::SP_DialogCloseButton);
    bsFechar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ORV_SET_OBJECT_NAME(bsButtonSalvar);
    ORV_SET_OBJECT_NAME(bsButtonImprimir);
    ORV_SET_OBJECT_NAME(bsEnviarEmail);
    ORV_SET_OBJECT_NAME(bsAbrir);
    ORV_SET_OBJECT_NAME(bsFechar);
    // Still added to the bar below while hidden, so showing it later needs no layout change.
    bsEnviarEmail->hide();  // no action behind it

    // The groups take bsSkinControlBar1 as their parent, so they are made after it and before the
    // loop below adds them to the bar.
    criarGrupoZoom();
    criarGrupoPaginas();
    criarGrupoRotacao();

    for (QWidget* w : std::initializer_list<QWidget*>{bsButtonSalvar, bsButtonImprimir, bsEnviarEmail, bsAbrir})
        barra->addWidget(w);
    barra->addWidget(bsSkinPanelPorcentagem);
    barra->addWidget(bsPanelPagina);
    barra->addWidget(bsPanelRotate);
    barra->addStretch(1);
    barra->addWidget(bsFechar);
}

void TfDocumento::criarGrupoZoom() {
    bsSkinPanelPorcentagem = grupo(bsSkinControlBar1);
    ORV_SET_OBJECT_NAME(bsSkinPanelPorcentagem);
    bsZoomIn = botao(this, QStyle::SP_ArrowUp);
    bsZoomOut = botao(this, QStyle::SP_ArrowDown);
    bsZoomFit = botao(this, QStyle::SP_TitleBarMaxButton);
    bsZoom = new QComboBox(this);
    ORV_SET_OBJECT_NAME(bsZoomIn);
    ORV_SET_OBJECT_NAME(bsZoomOut);
    ORV_SET_OBJECT_NAME(bsZoomFit);
    ORV_SET_OBJECT_NAME(bsZoom);
    bsZoom->addItems(entradasZoom());
    // Index 3 of entradasZoom is "100%".
    bsZoom->setCurrentIndex(3);
    bsZoom->setMinimumContentsLength(5);
    for (QWidget* w : std::initializer_list<QWidget*>{bsZoomIn, bsZoomOut, bsZoomFit, bsZoom})
        bsSkinPanelPorcentagem->layout()->addWidget(w);
}

void TfDocumento::criarGrupoPaginas() {
    bsPanelPagina = grupo(bsSkinControlBar1);
    ORV_SET_OBJECT_NAME(bsPanelPagina);
    bsPrevious = botao(this, QStyle::SP_ArrowLeft);
    // The edit starts at "1" and the total at "0" until atualizarPaginas fills both from the
    // viewer.
    edtPagAtual = new QLineEdit(QStringLiteral("1"), this);
    lblBarra = new QLabel(QStringLiteral("/ "), this);
    lbTotalPag = new QLabel(QStringLiteral("0"), this);
    bsNext = botao(this, QStyle::SP_ArrowRight);
    ORV_SET_OBJECT_NAME(bsPrevious);
    ORV_SET_OBJECT_NAME(edtPagAtual);
    ORV_SET_OBJECT_NAME(lblBarra);
    ORV_SET_OBJECT_NAME(lbTotalPag);
    ORV_SET_OBJECT_NAME(bsNext);
    // Digits only (backspace is the edit's own).
    edtPagAtual->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")),
                                                              edtPagAtual));
    // Wide enough for five digit glyphs plus 10 pixels of padding.
    edtPagAtual->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 10);
    edtPagAtual->setAlignment(Qt::AlignRight);
    // At least four digits wide, so the bar does not shift as page counts change.
    lbTotalPag->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    for (QWidget* w : std::initializer_list<QWidget*>{bsPrevious, edtPagAtual, lblBarra, lbTotalPag, bsNext})
        bsPanelPagina->layout()->addWidget(w);
}

void TfDocumento::criarGrupoRotacao() {
    bsPanelRotate = grupo(bsSkinControlBar1);
    ORV_SET_OBJECT_NAME(bsPanelRotate);
    // Both turn buttons start with the same icon; the left one is replaced by its mirror image on
    // the next line.
    bsRotate270 = botao(this, QStyle::SP_BrowserReload);
    bsRotate90 = botao(this, QStyle::SP_BrowserReload);
    // The left turn is the mirror of the right one.
    bsRotate270->setIcon(QIcon(bsRotate90->icon().pixmap(20, 20).transformed(QTransform().scale(-1, 1))));
    ORV_SET_OBJECT_NAME(bsRotate90);
    ORV_SET_OBJECT_NAME(bsRotate270);
    bsPanelRotate->layout()->addWidget(bsRotate270);
    bsPanelRotate->layout()->addWidget(bsRotate90);
}

void TfDocumento::criarFaixa() {
    // Left strip.
    PanelIconeAssinado = new QFrame(this);
    ORV_SET_OBJECT_NAME(PanelIconeAssinado);
    auto* faixa = new QVBoxLayout(PanelIconeAssinado);
    faixa->setContentsMargins(2, 4, 2, 4);
    btnStatus = new QToolButton(PanelIconeAssinado);
    btnDetalhes = new QToolButton(PanelIconeAssinado);
    ORV_SET_OBJECT_NAME(btnStatus);
    ORV_SET_OBJECT_NAME(btnDetalhes);
    btnStatus->setIconSize(QSize(24, 24));
    // Checkable so that its checked state mirrors whether the signatures panel is shown.
    // abrirArquivo, fecharPainel and alternarPainel keep the two in step.
    btnStatus->setCheckable(true);
    btnStatus->setAutoRaise(true);
    btnDetalhes->setIconSize(QSize(24, 24));
    btnDetalhes->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnDetalhes->setAutoRaise(true);
    // Stays disabled until abrirVisualizador or recarregar find a panel whose details are
    // available.
    btnDetalhes->setEnabled(false);
    faixa->addWidget(btnStatus);
    faixa->addWidget(btnDetalhes);
    faixa->addStretch(1);
}

void TfDocumento::criarDivisor() {
    // Signatures on the left with stretch 0, and the document on the right taking any extra width
    // with stretch 1. setChildrenCollapsible(false) stops either side from being dragged down to
    // zero.
    bsSplitter = new QSplitter(Qt::Horizontal, this);
    ORV_SET_OBJECT_NAME(bsSplitter);
    panelAssinantes = new QWidget(bsSplitter);
    panelDocumento = new QWidget(bsSplitter);
    ORV_SET_OBJECT_NAME(panelAssinantes);
    ORV_SET_OBJECT_NAME(panelDocumento);
    auto* la = new QVBoxLayout(panelAssinantes);
    la->setContentsMargins(0, 0, 0, 0);
    auto* ld = new QVBoxLayout(panelDocumento);
    ld->setContentsMargins(0, 0, 0, 0);
    bsSplitter->addWidget(panelAssinantes);
    bsSplitter->addWidget(panelDocumento);
    bsSplitter->setStretchFactor(0, 0);
    bsSplitter->setStretchFactor(1, 1);
    bsSplitter->setChildrenCollapsible(false);
    // Hidden until a .p7s is opened or results are shown; after that, alternarPainel toggles it.
    panelAssinantes->hide();
}

void TfDocumento::montarLayout() {
    // Has no parent until raiz->addLayout takes it below.
    auto* corpo = new QHBoxLayout;
    corpo->setContentsMargins(0, 0, 0, 0);
    corpo->setSpacing(0);
    corpo->addWidget(PanelIconeAssinado);
    corpo->addWidget(bsSplitter, 1);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(bsSkinControlBar1);
    raiz->addLayout(corpo, 1);
    // This minimum also serves as the width floor in criarPainel when the tab has not been laid
    // out yet.
    setMinimumSize(480, 320);
}

void TfDocumento::ligarSinais() {
    // Connected to activated, which fires only on the user's own choice, rather than to
    // currentIndexChanged. That way the setCurrentIndex calls in zoomMaior, zoomMenor and
    // zoomAjustar do not trigger zoomSelecionado again; zoomMaior and zoomMenor call it
    // themselves.
    connect(bsZoom, qOverload<int>(&QComboBox::activated), this, [this](int i) { zoomSelecionado(i); });
    connect(bsZoomIn, &QToolButton::clicked, this, [this] { zoomMaior(); });
    connect(bsZoomOut, &QToolButton::clicked, this, [this] { zoomMenor(); });
    connect(bsZoomFit, &QToolButton::clicked, this, [this] { zoomAjustar(); });
    connect(bsPrevious, &QToolButton::clicked, this, [this] { paginaAnterior(); });
    connect(bsNext, &QToolButton::clicked, this, [this] { proximaPagina(); });
    // A typed page is applied only when Enter is pressed.
    connect(edtPagAtual, &QLineEdit::returnPressed, this, [this] { irParaPaginaDigitada(); });
    connect(bsRotate90, &QToolButton::clicked, this, [this] { girar90(); });
    connect(bsRotate270, &QToolButton::clicked, this, [this] { girar270(); });
    connect(bsButtonSalvar, &QToolButton::clicked, this, [this] { salvar(); });
    connect(bsButtonImprimir, &QToolButton::clicked, this, [this] { imprimir(); });
    connect(bsAbrir, &QToolButton::clicked, this, [this] { abrirEmProgramaAssociado(); });
    connect(bsFechar, &QToolButton::clicked, this, [this] { fechar(); });
    connect(btnStatus, &QToolButton::clicked, this, [this] { alternarPainel(); });
    connect(btnDetalhes, &QToolButton::clicked, this, [this] { verDetalhes(); });
}

int TfDocumento::mensagem(const QString& texto, mu::TMsgDlgType tipo, mu::TMsgDlgButtons botoes) {
    // With no message service nothing is shown and the result is mrNone. abrirEmProgramaAssociado
    // needs mrYes, so it reads mrNone as "not confirmed".
    if (!servicos_.caixa) return mu::mrNone;
    return servicos_.caixa->MessageDlg(texto, tipo, botoes);
}

// ---- Opening ----------------------------------------------------------

void TfDocumento::criarPainel() {
    // Made once and reused for later verifications. fecharPainel deletes it and clears the
    // pointer, so the next .p7s gets a fresh panel and a fresh verifier.
    if (assinante_) return;
    // The panel gets the same services, details callback and verifier factory that the tab was
    // given.
    assinante_ = new TfAssinante(servicos_, detalhes_, panelAssinantes, criarVerificadora_);
    panelAssinantes->layout()->addWidget(assinante_);
    // Room for the signer's name and the verdict lines; the document keeps the rest.
    const int largura = std::max(width(), minimumWidth());
    bsSplitter->setSizes({std::min(380, largura * 2 / 5), std::max(200, largura - 380)});
}

int TfDocumento::abrirArquivo(const QString& caminho) {
    // Stays 1 for a file that is not a signature; for a .p7s it becomes the panel's status. It is
    // returned even after an exception has been reported.
    int resultado = 1;
    try {
        // Reset first, so that nothing from an earlier opening carries over if this one throws.
        tipo_ = Nenhum;
        estado_ = 0;
        const QString ext = QFileInfo(caminho).suffix().toLower();
        if (ext == QLatin1String("p7s")) {
            criarPainel();
            panelAssinantes->show();
            btnStatus->setChecked(true);
            // Verifies and builds the tree before returning, so the panel's state is final on the
            // next line. The status is passed back to the caller even when the panel is dropped
            // below.
            resultado = assinante_->verificar(caminho);
            // The panel keeps a state only for a verification it accepted
            // (1 or -30011; a detached one with results).
            if (assinante_->getEstado() == 0) {
                // Deletes the panel and sets estado_ to 0. The check after this block then opens
                // the .p7s file itself as the document.
                fecharPainel();
            } else {
                // assinatura_ later sets the save chooser's start folder in salvar and is the one
                // file salvar never overwrites.
                assinatura_ = assinante_->getArquivoAssinatura();
                estado_ = assinante_->getEstado();
                documento_ = assinante_->getArquivoExtraido();
            }
        }
        // Covers a plain file and a rejected verification alike: the viewer shows the path that
        // was given.
        if (estado_ == 0) documento_ = caminho;
        // For an accepted signature, documento_ is the extracted file, so its suffix, not "p7s",
        // chooses the viewer.
        abrirVisualizador();
    } catch (const std::exception& e) {
        relatarExcecao(e);
    }
    return resultado;
}

void TfDocumento::exibirResumos(std::vector<ResumoAssinatura> resumos, const QString& assinatura,
                                const QString& documento) {
    // Follows the same path as an accepted .p7s, except that no verification runs; the state is
    // read back from the panel after it takes the results.
    criarPainel();
    panelAssinantes->show();
    btnStatus->setChecked(true);
    assinante_->exibirResumos(std::move(resumos), assinatura);
    assinatura_ = assinatura;
    estado_ = assinante_->getEstado();
    documento_ = documento;
    abrirVisualizador();
}

void TfDocumento::abrirVisualizador() {
    // The viewer comes from documento_'s suffix. Any previous viewer is closed and deleted first,
    // so panelDocumento never holds more than one.
    tipo_ = tipoPorExtensao(documento_);
    if (visualizador_) {
        visualizador_->fecharDocumento();
        delete visualizador_;
        visualizador_ = nullptr;
    }
    switch (tipo_) {
        case Office: {
            auto* v = new TfDocumentoOffice(servicos_, panelDocumento);
            v->setArquivo(documento_);
            visualizador_ = v;
            // The arguments are zoom, pages, rotation and printing in that order: Office documents
            // get everything except rotation.
            mostrarGrupos(true, true, false, true);
            break;
        }
        case Imagem: {
            auto* v = new TfDocumentoGenerico(servicos_, panelDocumento);
            v->setArquivo(documento_);
            visualizador_ = v;
            mostrarGrupos(true, true, true, true);
            break;
        }
        default: {
            auto* v = new TTFrmDocTxt(servicos_, panelDocumento);
            v->setArquivo(documento_);
            visualizador_ = v;
            // The text viewer shows none of the toolbar groups.
            mostrarGrupos(false, false, false, false);
            break;
        }
    }
    // Keeps the page edit in step when the viewer changes page on its own.
    visualizador_->aoMudarPagina = [this](int p) { edtPagAtual->setText(QString::number(p)); };
    panelDocumento->layout()->addWidget(visualizador_);
    {
        // Opening runs on this thread (a conversion may take seconds): the
        // loading window says so meanwhile.
        TfrmCarregando carregando(this);
        // Only an Office document on a visible tab shows the loading window.
        if (tipo_ == Office && isVisible()) carregando.mostrar();
        visualizador_->exibirDocumento();
    }
    visualizador_->show();
    // Enables the groups according to whether the document is displayed right after the
    // synchronous opening.
    habilitarGrupos();
    // A document converted off the screen thread arrives later: the groups
    // and the page count follow it then.
    connect(visualizador_, &Visualizador::documentoCarregado, this, [this] {
        habilitarGrupos();
        atualizarPaginas();
    });
    rotularStatus();
    // Details are offered only when a panel exists and reports that details are available.
    btnDetalhes->setEnabled(assinante_ && assinante_->detalhesDisponiveis());
}

void TfDocumento::habilitarGrupos() {
    // Nothing to zoom, page or turn in a document that is not shown.
    const bool exibido = visualizador_ && visualizador_->documentoExibido();
    // Printing is enabled together with the groups, since imprimir also needs a displayed
    // document.
    for (QWidget* g : std::initializer_list<QWidget*>{bsSkinPanelPorcentagem, bsPanelPagina, bsPanelRotate,
                                                      bsButtonImprimir})
        g->setEnabled(exibido);
}

void TfDocumento::mostrarGrupos(bool zoom, bool paginas, bool rotacao, bool impressao) {
    // Visibility says which controls suit this kind of viewer; habilitarGrupos separately decides
    // whether they work right now.
    bsSkinPanelPorcentagem->setVisible(zoom);
    bsPanelPagina->setVisible(paginas);
    bsPanelRotate->setVisible(rotacao);
    bsButtonImprimir->setVisible(impressao);
}

void TfDocumento::fecharPainel() {
    // Deleting the panel also destroys its verifier and tree, which the panel owns.
    if (assinante_) {
        delete assinante_;
        assinante_ = nullptr;
    }
    panelAssinantes->hide();
    btnStatus->setChecked(false);
    // Back to the plain-document state, so abrirArquivo shows the given path.
    estado_ = 0;
}

void TfDocumento::atualizarPaginas() {
    // With no viewer the count is 0, and the edit is still reset to page 1.
    const int n = visualizador_ ? visualizador_->getNumeroPaginas() : 0;
    lbTotalPag->setText(QString::number(n));
    edtPagAtual->setText(QStringLiteral("1"));
    // Takes focus only when the page group is visible.
    if (bsPanelPagina->isVisible()) edtPagAtual->setFocus();
}

void TfDocumento::esconderIconeAssinado() { PanelIconeAssinado->hide(); }

void TfDocumento::recarregarSincronizacao() {
    if (comentario_) comentario_->recarregarSincronizacao();
}

// ---- Labels -----------------------------------------------------------

void TfDocumento::rotularStatus() {
    // The tooltip, icon and accessible name all come from estado_, so each one changes whenever
    // the state does.
    btnStatus->setToolTip(t(textoEstado(estado_)));
    btnStatus->setIcon(iconeEstado(*style(), estado_));
    btnStatus->setAccessibleName(t(textoEstado(estado_)));
    // This call only ever shows the button; it never hides it.
    if (estado_ == EstadoNenhum) btnStatus->show();
}

void TfDocumento::mudeIdioma() {
    // Records which language the labels were last written in.
    idioma_ = IdiomaAtual;
    bsAbrir->setToolTip(t(txtAbrirDocumentoProgramaAssociado));
    bsButtonSalvar->setToolTip(t(txtSalvarDocumentoOriginal));
    bsButtonImprimir->setToolTip(t(txtImprimeDocumento));
    bsEnviarEmail->setToolTip(t(txtEnviaEmail));
    bsPrevious->setToolTip(t(txtAnterior));
    bsNext->setToolTip(t(txtProximo));
    bsZoomOut->setToolTip(t(txtZoomMenor));
    bsZoomIn->setToolTip(t(txtZoomMaior));
    bsZoomFit->setToolTip(t(txtAjustar));
    bsRotate270->setToolTip(t(txtGirarEsquerda));
    bsRotate90->setToolTip(t(txtGirarDireita));
    bsFechar->setToolTip(t(txtFechar));
    bsFechar->setText(t(txtFecharAba));
    btnDetalhes->setToolTip(t(txtDetalhesAssinaturas));
    rotularStatus();
    // The panel is relabelled only while it is visible.
    if (assinante_ && panelAssinantes->isVisible()) assinante_->mudeIdioma();
    if (visualizador_) visualizador_->mudeIdioma();
}

// ---- Toolbar ----------------------------------------------------------

void TfDocumento::zoomSelecionado(int indice) {
    // Ignores the call when there is no viewer, when the index is -1 (left by zoomAjustar), or
    // when the index is out of range.
    if (!visualizador_ || indice < 0 || indice >= entradasZoom().size()) return;
    QString e = entradasZoom().at(indice);
    e.remove(QLatin1Char('%'));
    // For example, "150%" loses its '%' and becomes 150.
    visualizador_->setZoom(e.toInt());
}

void TfDocumento::zoomMaior() {
    // After "fit" the combo sits at -1, so the remembered index is restored before stepping. For
    // example, fitting at "100%" (index 3) stores 3; zoomMaior then restores 3 and moves to 2,
    // "120%".
    if (bsZoom->currentIndex() < 0) bsZoom->setCurrentIndex(zoomLembrado_);
    const int i = bsZoom->currentIndex();
    if (i > 0) {
        bsZoom->setCurrentIndex(i - 1);
        zoomSelecionado(i - 1);
    }
}

void TfDocumento::zoomMenor() {
    if (bsZoom->currentIndex() < 0) bsZoom->setCurrentIndex(zoomLembrado_);
    const int i = bsZoom->currentIndex();
    // Stops at the last entry, "10%".
    if (i < bsZoom->count() - 1) {
        bsZoom->setCurrentIndex(i + 1);
        zoomSelecionado(i + 1);
    }
}

void TfDocumento::zoomAjustar() {
    if (visualizador_) visualizador_->ajustarZoom();
    // Remembers the index only when one is selected, so a second "fit" (already at -1) keeps the
    // earlier value.
    if (bsZoom->currentIndex() >= 0) zoomLembrado_ = bsZoom->currentIndex();
    // -1 selects no entry, because a fitted zoom has no listed percentage.
    bsZoom->setCurrentIndex(-1);
}

void TfDocumento::mostrarPaginaAtual() {
    if (!visualizador_) return;
    // Shows the page the viewer reports, so the first and last page limits come from the viewer.
    edtPagAtual->setText(QString::number(visualizador_->getPaginaAtual()));
    edtPagAtual->setFocus();
}

void TfDocumento::paginaAnterior() {
    if (!visualizador_) return;
    visualizador_->paginaAnterior();
    mostrarPaginaAtual();
}

void TfDocumento::proximaPagina() {
    if (!visualizador_) return;
    visualizador_->proximaPagina();
    mostrarPaginaAtual();
}

void TfDocumento::irParaPaginaDigitada() {
    if (!visualizador_) return;
    bool ok = false;
    // An empty edit, which the validator allows, fails toInt and leaves ok false.
    const int n = edtPagAtual->text().toInt(&ok);
    const int total = lbTotalPag->text().toInt();
    // Moves only for a page between 1 and the total shown. Either way the edit is rewritten with
    // the viewer's page, so with a total of 12, typing 40 snaps the edit back to the current page.
    if (ok && n >= 1 && n <= total) visualizador_->irParaPagina(n);
    edtPagAtual->setText(QString::number(visualizador_->getPaginaAtual()));
}

void TfDocumento::girar90() {
    if (visualizador_) visualizador_->girar90();
}

void TfDocumento::girar270() {
    if (visualizador_) visualizador_->girar270();
}

void TfDocumento::imprimir() {
    // Nothing is printed unless a document is displayed.
    if (!visualizador_ || !visualizador_->documentoExibido()) return;
    QPrinter impressora(QPrinter::HighResolution);
    QPrintDialog dialogo(&impressora, this);
    // A cancelled print dialog ends the call without printing.
    if (mu::executorModal().executar(dialogo) != QDialog::Accepted) return;
    visualizador_->imprimir(impressora);
}

void TfDocumento::salvar() {
    // Without a document or a dialog service there is nothing to save, and nothing is shown.
    if (documento_.isEmpty() || !servicos_.dialogos) return;
    const QFileInfo documento(documento_);
    mu::PedidoArquivo pedido;
    pedido.titulo = t(txtSalvarDocumentoOriginal);
    // The chooser starts where the user keeps the file: the document's own
    // folder, or for a document extracted from a signature (which lies in
    // the private temporary folder) the signature's folder; the document's
    // name is proposed.
    const QString pasta = assinatura_.isEmpty() ? documento.absolutePath() : QFileInfo(assinatura_).absolutePath();
    // For example, a signature at docs/contrato.pdf.p7s whose extracted document is contrato.pdf
    // proposes docs/contrato.pdf.
    pedido.pasta = QDir(pasta).filePath(documento.fileName());
    // For a "pdf" suffix this gives "*.pdf (*.pdf);;* (*)".
    pedido.filtro = QStringLiteral("*.%1 (*.%1);;* (*)").arg(documento.suffix());
    // The chooser itself asks before it gives back a file that exists: one
    // that comes back was confirmed for replacing.
    const auto destino = servicos_.dialogos->salvarArquivo(this, pedido);
    // The user cancelled the chooser.
    if (!destino) return;
    const QFileInfo alvo(*destino);
    // The document itself chosen: it already is there, nothing to copy.
    if (alvo.exists() && alvo.canonicalFilePath() == documento.canonicalFilePath()) {
        mensagem(t(txtArquivoSalvoSucesso), mu::mtInformation, {mu::mbOK});
        return;
    }
    // A whole copy takes the chosen name in one rename: a failure at any
    // step leaves a file that was there as it was. The signature the
    // document came from is never the file replaced.
    orv::os::ReplaceOptions opcoes{.mode = 0666, .applyUmask = true, .keepMode = true};
    // notOnto names the signature as a path the copy must not replace.
    if (!assinatura_.isEmpty()) opcoes.notOnto.push_back(assinatura_.toStdString());
    const orv::os::ReplaceResult r = orv::os::replaceFileWithCopy(
        destino->toStdString(), documento_.toStdString(), std::numeric_limits<std::uint64_t>::max(), opcoes);
    // TargetIsInput gets its own message; every other failed step gets the general folder error.
    if (r.ok())
        mensagem(t(txtArquivoSalvoSucesso), mu::mtInformation, {mu::mbOK});
    else if (r.failedAt == orv::os::ReplaceStep::TargetIsInput)
        mensagem(t(txtSalvarSobreAAssinatura), mu::mtError, {mu::mbOK});
    else
        mensagem(t(txtProblemaSalvarArquivoPasta), mu::mtError, {mu::mbOK});
}

void TfDocumento::abrirEmProgramaAssociado() {
    // Nothing has been opened yet.
    if (documento_.isEmpty()) return;
    if (mensagem(t(txtAbrirDocumentoProgramaAssociado) + QStringLiteral("?"), mu::mtConfirmation,
                 {mu::mbYes, mu::mbNo}) != mu::mrYes)
        return;
    // A cancelled "open with" is no error.
    if (abrirEmOutroPrograma(servicos_, this, documento_) == DesfechoAbertura::Falhou)
        mensagem(t(txtErroAbrirArquivo), mu::mtError, {mu::mbOK});
}

void TfDocumento::fechar() {
    try {
        // Only the viewer's closing is guarded, so janela_.fecharAba is always reached.
        if (visualizador_) visualizador_->fecharDocumento();
    } catch (...) {
        // The tab closes whatever happened on the way.
    }
    janela_.fecharAba();
}

void TfDocumento::alternarPainel() {
    // Without a panel the button must not stay checked.
    if (!assinante_) {
        btnStatus->setChecked(false);
        return;
    }
    // Shows the panel if it is hidden and hides it if it is shown, keeping the button in step.
    const bool mostrar = !panelAssinantes->isVisible();
    panelAssinantes->setVisible(mostrar);
    btnStatus->setChecked(mostrar);
}

void TfDocumento::verDetalhes() {
    if (!assinante_) return;
    // May verify the same file again inside the panel, so the state is read back right after.
    assinante_->verDetalhes();
    const int antes = estado_;
    estado_ = assinante_->getEstado();
    rotularStatus();
    // A CRL installed from the details can change the verdict: the main
    // window's tab shows the new one.
    if (estado_ != antes && !assinatura_.isEmpty()) janela_.documentoAssinado(*this, assinatura_);
}

void TfDocumento::recarregar(const QString& caminho) {
    try {
        // Only a .p7s is verified again; any other path keeps the current state and viewer.
        if (QFileInfo(caminho).suffix().toLower() == QLatin1String("p7s")) {
            criarPainel();
            // The status returned here is not used; the state is read from the panel instead.
            assinante_->verificar(caminho);
            estado_ = assinante_->getEstado();
            // Falls back to the given path when the panel reports no signature file.
            assinatura_ = assinante_->getArquivoAssinatura().isEmpty() ? caminho : assinante_->getArquivoAssinatura();
            setWindowTitle(QFileInfo(caminho).fileName());
            // The tab is now the signature's: the main window re-titles it.
            janela_.documentoAssinado(*this, caminho);
        }
        rotularStatus();
        // A panel that exists but is hidden is revealed. The strip is shown first, then
        // alternarPainel sees the panel hidden and shows it, checking btnStatus.
        if (!panelAssinantes->isVisible() && assinante_) {
            PanelIconeAssinado->show();
            alternarPainel();
        }
        btnDetalhes->setEnabled(assinante_ && assinante_->detalhesDisponiveis());
    } catch (...) {
    }
}

}  // namespace orv::desktop::ui
