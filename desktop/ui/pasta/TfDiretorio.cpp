/*
 * Builds the folder tab: a folder tree on the left and a file list on the right, both over one
 * QFileSystemModel, with a path box, a status bar and a context menu. ModeloArquivos supplies
 * translated headers, type names, the program's date form and fallback icons. FiltroPastas narrows
 * the same model to folders for the tree. The icon list and the detail list share one selection
 * model, and the detail list's root index is the current folder that navigation, selection and
 * pastaAtual all read. Menu actions and file double clicks go to IJanelaPrincipal, and names asked
 * for before a folder has loaded are selected when it finishes loading.
 */
#include "desktop/ui/pasta/TfDiretorio.h"

#include <QAction>
#include <QCompleter>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/NomeObjeto.h"
#include "desktop/ui/comum/DataTexto.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

namespace {


// Holds pointers to language entries rather than texts, so a type name follows a later language
// change.
struct TipoComum {
    const char* extensao;  // lower case, without the dot
    const idioma::TTextoIdioma* texto;
};

// The types a person of this program meets most, in the program's language;
// the system's descriptions follow the desktop's language instead.
constexpr TipoComum kTiposComuns[] = {
    {"pdf", &idioma::txtTipoPdf},           {"p7s", &idioma::txtTipoAssinatura},
    {"sig", &idioma::txtTipoAssinatura},    {"orvsig", &idioma::txtTipoAssinatura},
    {"p7m", &idioma::txtTipoAssinatura},    {"p7d", &idioma::txtTipoAssinaturaDestacada},
    {"tsr", &idioma::txtTipoCarimbo},       {"tspk", &idioma::txtTipoPacoteCarimbo},
    {"txt", &idioma::txtTipoTexto},         {"doc", &idioma::txtTipoWord},
    {"docx", &idioma::txtTipoWord},         {"rtf", &idioma::txtTipoRtf},
    {"odt", &idioma::txtTipoOdt},           {"xls", &idioma::txtTipoExcel},
    {"xlsx", &idioma::txtTipoExcel},        {"ods", &idioma::txtTipoOds},
    {"ppt", &idioma::txtTipoPowerPoint},    {"pptx", &idioma::txtTipoPowerPoint},
    {"pps", &idioma::txtTipoPowerPoint},    {"png", &idioma::txtTipoImagem},
    {"jpg", &idioma::txtTipoImagem},        {"jpeg", &idioma::txtTipoImagem},
    {"gif", &idioma::txtTipoImagem},        {"bmp", &idioma::txtTipoImagem},
    {"tif", &idioma::txtTipoImagem},        {"tiff", &idioma::txtTipoImagem},
    {"zip", &idioma::txtTipoZip},           {"cer", &idioma::txtTipoCertificado},
    {"crt", &idioma::txtTipoCertificado},   {"der", &idioma::txtTipoCertificado},
    {"pem", &idioma::txtTipoCertificado},   {"crl", &idioma::txtTipoLcr},
    {"eml", &idioma::txtTipoEmail},         {"html", &idioma::txtTipoHtml},
    {"htm", &idioma::txtTipoHtml},          {"xml", &idioma::txtTipoXml},
};

// The file model with the tab's own column titles in the language in force.
class ModeloArquivos final : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;
    // Type column: the program's own name for a known extension, else the model's own description.
    QVariant data(const QModelIndex& indice, int papel) const override {
        if (indice.column() == kColunaTipo && papel == Qt::DisplayRole) {
            const QString tipo = tipoNoIdioma(fileInfo(indice));
            if (!tipo.isEmpty()) return tipo;
        }
        // The modified time in the program's one date form, not the
        // system locale's.
        if (indice.column() == kColunaModificado && papel == Qt::DisplayRole)
            return textoDataHora(lastModified(indice));
        // Only the name column carries icons.
        if (indice.column() == 0 && papel == Qt::DecorationRole) {
            // A desktop without an icon theme gives empty icons: Qt's own
            // folder, drive and file pictures stand in, so no row is bare.
            const QIcon icone = QFileSystemModel::data(indice, papel).value<QIcon>();
            // An icon can be non-null and still draw nothing; asking for a 16×16 pixmap tells the
            // two cases apart.
            if (!icone.isNull() && !icone.pixmap(QSize(16, 16)).isNull()) return icone;
            const QFileInfo info = fileInfo(indice);
            // The root gets a drive picture, any other folder a folder picture, and everything
            // else a file picture.
            return QApplication::style()->standardIcon(info.isRoot()  ? QStyle::SP_DriveHDIcon
                                                       : info.isDir() ? QStyle::SP_DirIcon
                                                                      : QStyle::SP_FileIcon);
        }
        return QFileSystemModel::data(indice, papel);
    }
    // Sections are the model's own column numbers (0 name, 1 size, 2 type, 3 modified), whatever
    // order the view shows them in.
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override {
        if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole) {
            switch (secao) {
                case 0: return t(idioma::txtNome);
                case 1: return t(idioma::txtTamanho);
                case 2: return t(idioma::txtTipo);
                case 3: return t(idioma::txtPropModificado);
                default: break;
            }
        }
        return QFileSystemModel::headerData(secao, orientacao, papel);
    }
    // Tells the attached views that every header title changed, so they ask headerData again after
    // a language switch.
    void relabel() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }

private:
    static constexpr int kColunaTipo = 2;
    static constexpr int kColunaModificado = 3;
    static QString tipoNoIdioma(const QFileInfo& info) {
        // The root has no type text; the empty result makes data() fall back to the model's own
        // description.
        if (info.isDir()) return info.isRoot() ? QString() : t(idioma::txtTipoPasta);
        const QString extensao = info.suffix().toLower();
        // Linear search of the fixed table; the first matching entry wins.
        for (const TipoComum& c : kTiposComuns) {
            if (extensao != QLatin1String(c.extensao)) continue;
            const QString tipo = t(*c.texto);
            // A text holding %1 gets the upper-cased extension put in, for example "docx" as
            // "DOCX".
            return tipo.contains(QLatin1String("%1")) ? tipo.arg(extensao.toUpper()) : tipo;
        }
        return {};
    }
};

// The tree shows folders only, from the same model as the list.
class FiltroPastas final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // Keeps only the rows the source model reports as folders. The rows under a folder are
    // filtered the same way when the tree expands it.
    bool filterAcceptsRow(int linha, const QModelIndex& pai) const override {
        const auto* m = static_cast<const QFileSystemModel*>(sourceModel());
        return m->isDir(m->index(linha, 0, pai));
    }
};

// Case-insensitive check of the path's end against the three signature extensions. For example,
// "a.P7s" matches and "a.p7m" does not.
bool isExtensaoAssinatura(const QString& caminho) {
    const QString sufixo = caminho.toUpper();
    return sufixo.endsWith(QStringLiteral(".ORVSIG")) || sufixo.endsWith(QStringLiteral(".SIG")) ||
           sufixo.endsWith(QStringLiteral(".P7S"));
}

}  // namespace

TfDiretorio::TfDiretorio(IJanelaPrincipal& principal, orv::ui::CaixaMensagem& caixa, QWidget* pai)
    : QWidget(pai), principal_(principal), caixa_(caixa) {
    setObjectName(QStringLiteral("fDiretorio"));
    setProperty("skin", QStringLiteral("interna"));

    // The model must exist before the panels that bind views to it. The menu is made later, which
    // works because the views' context-menu lambdas read PopupMenu2 only when they fire.
    criarModelo();
    criarPainelExplorar();
    criarPainelRepositorio();

    auto* divisor = new QSplitter(Qt::Horizontal, this);
    divisor->setObjectName(QStringLiteral("Splitter1"));
    divisor->addWidget(PanelExplorar);
    divisor->addWidget(PanelRepositorio);
    // On resize the tree keeps its width and the file list takes the extra room.
    divisor->setStretchFactor(0, 0);
    divisor->setStretchFactor(1, 1);
    divisor->setSizes({220, 580});
    QWidget* barra = criarBarraStatus();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(divisor, 1);
    layout->addWidget(barra);
    setMinimumSize(480, 300);

    criarMenuPopup();
    ligarSinais();

    setDataAtual(QDate::currentDate());
    // Set before mudeIdioma, which copies it into the status bar. The home folder opens last, once
    // all views and signals exist.
    rotuloFiltro_ = QStringLiteral("*");
    mudeIdioma();
    abrirPasta(QDir::homePath());
}

void TfDiretorio::criarModelo() {
    auto* modelo = new ModeloArquivos(this);
    modelo_ = modelo;
    modelo_->setObjectName(QStringLiteral("JamShellLink1"));
    // Drives brings the root and the drives into the tree; NoDotAndDotDot keeps "." and ".." out
    // of both views.
    modelo_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
    // With this off, files that do not match the name filter are hidden rather than shown greyed.
    modelo_->setNameFilterDisables(false);
    // Watches from the filesystem root, so any folder the tree or the path box reaches can be
    // indexed.
    modelo_->setRootPath(QDir::rootPath());
    soPastas_ = new FiltroPastas(this);
    soPastas_->setSourceModel(modelo_);
    soPastas_->setSortCaseSensitivity(Qt::CaseInsensitive);
    // The proxy sorts and filters again as the model loads entries, so folders stay in order as
    // they arrive.
    soPastas_->setDynamicSortFilter(true);
    soPastas_->sort(0, Qt::AscendingOrder);
}

void TfDiretorio::criarPainelExplorar() {
    PanelExplorar = new QGroupBox(this);
    ORV_SET_OBJECT_NAME(PanelExplorar);
    DirectoryListBox = new QTreeView(PanelExplorar);
    ORV_SET_OBJECT_NAME(DirectoryListBox);
    DirectoryListBox->setModel(soPastas_);
    // Only the name column shows in the tree.
    for (int c = 1; c < modelo_->columnCount(); ++c) DirectoryListBox->hideColumn(c);
    DirectoryListBox->setHeaderHidden(true);
    DirectoryListBox->setMinimumWidth(160);
    auto* layoutExplorar = new QVBoxLayout(PanelExplorar);
    layoutExplorar->setContentsMargins(4, 4, 4, 4);
    layoutExplorar->addWidget(DirectoryListBox);
}

void TfDiretorio::criarPainelRepositorio() {
    PanelRepositorio = new QGroupBox(this);
    ORV_SET_OBJECT_NAME(PanelRepositorio);
    JamShellCombo1 = new QLineEdit(PanelRepositorio);
    ORV_SET_OBJECT_NAME(JamShellCombo1);
    // Completes typed paths from the same file model.
    auto* completar = new QCompleter(modelo_, JamShellCombo1);
    JamShellCombo1->setCompleter(completar);

    ShellListView = new QStackedWidget(PanelRepositorio);
    ORV_SET_OBJECT_NAME(ShellListView);
    lvIcones = new QListView(ShellListView);
    ORV_SET_OBJECT_NAME(lvIcones);
    lvDetalhes = new QTreeView(ShellListView);
    ORV_SET_OBJECT_NAME(lvDetalhes);
    lvIcones->setModel(modelo_);
    lvDetalhes->setModel(modelo_);
    // Both views share one selection, so a change of view keeps it.
    selecao_ = lvDetalhes->selectionModel();
    lvIcones->setSelectionModel(selecao_);
    lvDetalhes->setRootIsDecorated(false);
    lvDetalhes->setItemsExpandable(false);
    lvDetalhes->setSortingEnabled(true);
    lvDetalhes->sortByColumn(0, Qt::AscendingOrder);
    lvDetalhes->header()->moveSection(2, 1);  // Nome, Tipo, Tamanho, Modificado
    // resizeSection takes logical indices: 0 is the name, 2 the type and 1 the size, whatever
    // order they are shown in.
    lvDetalhes->header()->resizeSection(0, 260);
    lvDetalhes->header()->resizeSection(2, 200);
    lvDetalhes->header()->resizeSection(1, 90);
    configurarVisoes();
    ShellListView->addWidget(lvIcones);
    ShellListView->addWidget(lvDetalhes);
    // The detail list is the view shown at start.
    ShellListView->setCurrentWidget(lvDetalhes);
    auto* layoutRepositorio = new QVBoxLayout(PanelRepositorio);
    layoutRepositorio->setContentsMargins(4, 4, 4, 4);
    layoutRepositorio->addWidget(JamShellCombo1);
    layoutRepositorio->addWidget(ShellListView, 1);
}

void TfDiretorio::configurarVisoes() {
    // Both views are set up alike; the casts give the initializer list one element type.
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(lvIcones), static_cast<QAbstractItemView*>(lvDetalhes)}) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Files can be dragged out to other programs; nothing is moved by a
        // drop here, where a slip of the mouse would move a document.
        v->setDragEnabled(true);
        v->setDragDropMode(QAbstractItemView::DragOnly);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        // The tab filters their key presses; eventFilter handles Enter, Return and Backspace.
        v->installEventFilter(this);
        connect(v, &QAbstractItemView::doubleClicked, this, &TfDiretorio::ShellListViewDblClick);
        connect(v, &QWidget::customContextMenuRequested, this,
                [this, v](const QPoint& p) { PopupMenu2->popup(v->viewport()->mapToGlobal(p)); });
    }
}

QWidget* TfDiretorio::criarBarraStatus() {
    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("StatusBar1"));
    edtArquivo = new QLabel(barra);
    ORV_SET_OBJECT_NAME(edtArquivo);
    // The shown path can be selected and copied but not edited.
    edtArquivo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    edtArquivo->setMinimumWidth(120);
    edtDataHora = new QLabel(barra);
    ORV_SET_OBJECT_NAME(edtDataHora);
    edtFiltros = new QLabel(barra);
    ORV_SET_OBJECT_NAME(edtFiltros);
    for (QLabel* l : {edtArquivo, edtDataHora, edtFiltros}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
    }
    auto* layoutBarra = new QHBoxLayout(barra);
    layoutBarra->setContentsMargins(2, 0, 2, 0);
    layoutBarra->addWidget(edtArquivo, 1);
    layoutBarra->addWidget(edtDataHora);
    layoutBarra->addWidget(edtFiltros);
    return barra;
}

void TfDiretorio::criarMenuPopup() {
    PopupMenu2 = new QMenu(this);
    ORV_SET_OBJECT_NAME(PopupMenu2);
    // Each action is made with empty text and named for lookup by object name; mudeIdioma gives
    // the texts later.
    auto acao = [this](QAction*& membro, const char* nome) {
        membro = PopupMenu2->addAction(QString());
        membro->setObjectName(QString::fromLatin1(nome));
    };
    acao(mn_assinar2, "mn_assinar2");
    acao(mn_assinar_carimbar, "mn_assinar_carimbar");
    acao(mnCarimbar, "mnCarimbar");
    PopupMenu2->addSeparator();
    acao(mn_AbrirVerificar2, "mn_AbrirVerificar2");
    acao(Verificar1, "Verificar1");
    PopupMenu2->addSeparator();
    mn_enviar_para1 = PopupMenu2->addMenu(QString());
    ORV_SET_OBJECT_NAME(mn_enviar_para1);
    mn_correio1 = mn_enviar_para1->addAction(QString());
    mn_correio1->setObjectName(QStringLiteral("mn_correio1"));
    PopupMenu2->addSeparator();
    acao(mn_propriedades2, "mn_propriedades2");

    // The three operations are handed to the main window instead of running here.
    connect(mn_assinar2, &QAction::triggered, this, [this] { principal_.executarOperacao(OperacaoArquivo::Assinar); });
    connect(mn_assinar_carimbar, &QAction::triggered, this,
            [this] { principal_.executarOperacao(OperacaoArquivo::AssinarECarimbar); });
    connect(mnCarimbar, &QAction::triggered, this, [this] { principal_.executarOperacao(OperacaoArquivo::Carimbar); });
    connect(mn_AbrirVerificar2, &QAction::triggered, this, [this] { principal_.abrirSelecionado(); });
    connect(Verificar1, &QAction::triggered, this, [this] { principal_.verificarSelecionado(); });
    connect(mn_correio1, &QAction::triggered, this, [this] { enviarParaCorreio(); });
    connect(mn_propriedades2, &QAction::triggered, this, [this] { mostrarPropriedades(); });
}

void TfDiretorio::ligarSinais() {
    connect(DirectoryListBox, &QTreeView::clicked, this,
            [this](const QModelIndex& i) { abrirPasta(modelo_->filePath(soPastas_->mapToSource(i))); });
    connect(JamShellCombo1, &QLineEdit::returnPressed, this, [this] {
        // Enter in the path box opens the typed folder when it exists; otherwise the box gets the
        // current folder's path back.
        const QString p = QDir::cleanPath(JamShellCombo1->text().trimmed());
        if (QFileInfo(p).isDir()) abrirPasta(p);
        else JamShellCombo1->setText(pastaAtual());
    });
    connect(selecao_, &QItemSelectionModel::selectionChanged, this, [this] { ShellListViewSelectItem(); });
    // directoryLoaded fires for every folder the model reads, the tree's included; only the
    // current folder's load sorts the list and applies the pending selection.
    connect(modelo_, &QFileSystemModel::directoryLoaded, this, [this](const QString& p) {
        if (p == pastaAtual()) {
            // Sorted once its entries are known: folders first, then by the
            // column the user chose.
            const QHeaderView* cabecalho = lvDetalhes->header();
            modelo_->sort(cabecalho->sortIndicatorSection(), cabecalho->sortIndicatorOrder());
            lvIcones->doItemsLayout();
            // Names asked for through selecionar before the entries existed are selected now.
            aplicarSelecaoPendente();
            emit pastaCarregada(p);
        }
    });
}

TfDiretorio::~TfDiretorio() = default;

// Sets every visible text from the language in force, so the panels, the menu and the status
// labels must already exist.
void TfDiretorio::mudeIdioma() {
    PanelExplorar->setTitle(t(idioma::txtDiretorio));
    PanelRepositorio->setTitle(t(idioma::txtDocumentosAssinados));
    mn_assinar2->setText(t(idioma::txtAssinar));
    mn_assinar_carimbar->setText(t(idioma::txtAssinarECarimbar));
    mnCarimbar->setText(t(idioma::txtCarimbar));
    mn_AbrirVerificar2->setText(t(idioma::txtAbrir));
    Verificar1->setText(t(idioma::txtVerificar));
    mn_enviar_para1->setTitle(t(idioma::txtEnviarPara));
    mn_correio1->setText(t(idioma::txtDestinatarioCorreio));
    mn_propriedades2->setText(t(idioma::txtPropriedades));
    edtFiltros->setText(rotuloFiltro_);
    // The cast holds because criarModelo stores a ModeloArquivos.
    static_cast<ModeloArquivos*>(modelo_)->relabel();
    // The type column is drawn from the language in force: paint it again.
    lvDetalhes->viewport()->update();
    lvIcones->viewport()->update();
    update();
}

void TfDiretorio::setDataAtual(const QDate& data) {
    edtDataHora->setText(textoData(data));
}

// Every mode except Detalhes shows the icon list.
QAbstractItemView* TfDiretorio::listaAtiva() const {
    return modo_ == ModoExibicao::Detalhes ? static_cast<QAbstractItemView*>(lvDetalhes)
                                           : static_cast<QAbstractItemView*>(lvIcones);
}

// Detalhes leaves the icon list as it is; each of the other three modes sets its icon size, grid
// and flow.
void TfDiretorio::setModoExibicao(ModoExibicao modo) {
    modo_ = modo;
    switch (modo) {
        case ModoExibicao::IconesGrandes:
            lvIcones->setViewMode(QListView::IconMode);
            lvIcones->setIconSize(QSize(48, 48));
            lvIcones->setGridSize(QSize(110, 90));
            lvIcones->setFlow(QListView::LeftToRight);
            lvIcones->setWrapping(true);
            lvIcones->setWordWrap(true);
            break;
        case ModoExibicao::IconesPequenos:
            lvIcones->setViewMode(QListView::ListMode);
            lvIcones->setIconSize(QSize(16, 16));
            lvIcones->setGridSize(QSize(200, 22));
            lvIcones->setFlow(QListView::LeftToRight);
            lvIcones->setWrapping(true);
            lvIcones->setWordWrap(false);
            break;
        case ModoExibicao::Lista:
            lvIcones->setViewMode(QListView::ListMode);
            lvIcones->setIconSize(QSize(16, 16));
            // An empty grid size lets each item take its own width in this mode.
            lvIcones->setGridSize(QSize());
            lvIcones->setFlow(QListView::TopToBottom);
            lvIcones->setWrapping(true);
            lvIcones->setWordWrap(false);
            break;
        case ModoExibicao::Detalhes: break;
    }
    lvIcones->setResizeMode(QListView::Adjust);
    // The icon list's root is set again from the detail list's, which holds the current folder.
    lvIcones->setRootIndex(modelo_->index(pastaAtual()));
    ShellListView->setCurrentWidget(listaAtiva());
}

void TfDiretorio::setFiltro(const QString& filtro, const QString& rotulo) {
    // Patterns are split at ';', trimmed, and blank ones dropped. For example, "*.pdf; ;*.p7s"
    // gives *.pdf and *.p7s, and an empty filter becomes "*", which shows everything.
    QStringList padroes;
    for (const QString& p : filtro.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!p.trimmed().isEmpty()) padroes << p.trimmed();
    }
    if (padroes.isEmpty()) padroes << QStringLiteral("*");
    modelo_->setNameFilters(padroes);
    rotuloFiltro_ = rotulo;
    edtFiltros->setText(rotulo);
}

void TfDiretorio::setPainelRepositorioVisivel(bool visivel) { PanelRepositorio->setVisible(visivel); }
// isHidden reports the panel's own setting even while the tab itself is not on screen, unlike
// isVisible.
bool TfDiretorio::isPainelRepositorioVisivel() const { return !PanelRepositorio->isHidden(); }
void TfDiretorio::setPainelExplorarVisivel(bool visivel) { PanelExplorar->setVisible(visivel); }
bool TfDiretorio::isPainelExplorarVisivel() const { return !PanelExplorar->isHidden(); }

// The current folder is the detail list's root; abrirPasta gives both lists the same root.
QString TfDiretorio::pastaAtual() const { return modelo_->filePath(lvDetalhes->rootIndex()); }

// A path the model cannot index is ignored and the views stay as they were. The selection is
// cleared before the roots change, since its rows belong to the old folder.
void TfDiretorio::abrirPasta(const QString& pasta) {
    const QModelIndex indice = modelo_->index(QDir::cleanPath(pasta));
    if (!indice.isValid()) return;
    selecao_->clearSelection();
    lvDetalhes->setRootIndex(indice);
    lvIcones->setRootIndex(indice);
    JamShellCombo1->setText(QDir::toNativeSeparators(modelo_->filePath(indice)));
    const QModelIndex naArvore = soPastas_->mapFromSource(indice);
    DirectoryListBox->setCurrentIndex(naArvore);
    DirectoryListBox->scrollTo(naArvore);
    DirectoryListBox->expand(naArvore);
}

std::vector<QModelIndex> TfDiretorio::linhasSelecionadas() const {
    // Read range by range: asking the selection for its rows checks each
    // row against every range, which grows with the square of the files
    // picked one by one. The list selects whole rows.
    std::vector<QModelIndex> linhas;
    std::unordered_set<int> vistas;
    const QModelIndex raiz = lvDetalhes->rootIndex();
    for (const QItemSelectionRange& faixa : selecao_->selection()) {
        // Only ranges under the current folder count.
        if (faixa.parent() != raiz) continue;
        // vistas drops a row met in two ranges; each row is returned as its column-0 index.
        for (int linha = faixa.top(); linha <= faixa.bottom(); ++linha)
            if (vistas.insert(linha).second) linhas.push_back(faixa.model()->index(linha, 0, raiz));
    }
    return linhas;
}

QStringList TfDiretorio::arquivosSelecionados() const {
    // List order: the place the view shows each item at, asked once per
    // item.
    const QAbstractItemView* vista = listaAtiva();
    struct Linha {
        QModelIndex indice;
        QRect lugar;
    };
    std::vector<Linha> linhas;
    // visualRect is asked once per row here, not inside the comparator.
    for (const QModelIndex& i : linhasSelecionadas()) linhas.push_back({i, vista->visualRect(i)});
    std::sort(linhas.begin(), linhas.end(), [](const Linha& a, const Linha& b) {
        const QRect &ra = a.lugar, &rb = b.lugar;
        // Rows the view has placed sort top to bottom, then left to right. Rows without a valid
        // place, or at the same corner, fall back to model row order. Example: icons at (0,0),
        // (110,0) and (0,90) sort in that order.
        if (ra.isValid() && rb.isValid() && ra.topLeft() != rb.topLeft())
            return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
        return a.indice.row() < b.indice.row();
    });
    QStringList arquivos;
    arquivos.reserve(static_cast<qsizetype>(linhas.size()));
    for (const Linha& linha : linhas)
        if (!modelo_->isDir(linha.indice)) arquivos << modelo_->filePath(linha.indice);
    return arquivos;
}

bool TfDiretorio::haSelecao() const { return !linhasSelecionadas().empty(); }

// True only when the shown list has keyboard focus and something is selected.
bool TfDiretorio::listaComFoco() const {
    return listaAtiva()->hasFocus() && selecao_->hasSelection();
}

// Works on the current index, not the whole selection: a folder is entered, and a file is opened
// by path through the main window.
void TfDiretorio::executarPadrao() {
    const QModelIndex atual = selecao_->currentIndex();
    if (!atual.isValid()) return;
    const QModelIndex linha = atual.siblingAtColumn(0);
    if (modelo_->isDir(linha)) abrirPasta(modelo_->filePath(linha));
    else principal_.abrirArquivo(modelo_->filePath(linha));
}

// A folder is entered. For a file, the main window opens its own notion of the selection, not just
// this index.
void TfDiretorio::ShellListViewDblClick(const QModelIndex& indice) {
    if (!indice.isValid()) return;
    const QModelIndex linha = indice.siblingAtColumn(0);
    if (modelo_->isDir(linha)) abrirPasta(modelo_->filePath(linha));
    else principal_.abrirSelecionado();
}

void TfDiretorio::ShellListViewSelectItem() {
    // The status bar ends on the path of the last selected file. Any selected file without a
    // signature extension hides and disables Carimbar and Verificar. Folders are skipped, so a
    // selection of folders alone counts as all signatures.
    bool naoAssinatura = false;
    for (const QModelIndex& i : linhasSelecionadas()) {
        const QString caminho = modelo_->filePath(i);
        if (!QFileInfo(caminho).isFile()) continue;
        edtArquivo->setText(QDir::toNativeSeparators(caminho));
        if (!isExtensaoAssinatura(caminho)) naoAssinatura = true;
    }
    naoAssinatura_ = naoAssinatura;
    mnCarimbar->setEnabled(!naoAssinatura);
    mnCarimbar->setVisible(!naoAssinatura);
    Verificar1->setEnabled(!naoAssinatura);
    Verificar1->setVisible(!naoAssinatura);
    principal_.selecaoPastaMudou(!naoAssinatura);
}

void TfDiretorio::selecionar(const QStringList& nomes) {
    // Names not yet in the model stay pending and are tried again when the current folder finishes
    // loading.
    selecaoPendente_ = nomes;
    aplicarSelecaoPendente();
}

void TfDiretorio::aplicarSelecaoPendente() {
    if (selecaoPendente_.isEmpty()) return;
    QStringList faltam;
    QModelIndex ultimo;
    QItemSelection s;
    for (const QString& nome : selecaoPendente_) {
        // Relative names are taken against the current folder.
        const QString caminho = QFileInfo(nome).isAbsolute() ? nome : QDir(pastaAtual()).filePath(nome);
        const QModelIndex i = modelo_->index(caminho);
        // An entry that is missing, or outside the current folder, is kept for a later try.
        if (!i.isValid() || i.parent() != lvDetalhes->rootIndex()) {
            faltam << nome;
            continue;
        }
        // Selects the whole row, from the first column to the last.
        s.select(i, i.siblingAtColumn(modelo_->columnCount() - 1));
        ultimo = i;
    }
    // ClearAndSelect replaces the previous selection, so a list where no name was found clears it.
    selecao_->select(s, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The last found entry becomes current without changing the selection, so Enter and Properties
    // act on it.
    if (ultimo.isValid()) selecao_->setCurrentIndex(ultimo, QItemSelectionModel::NoUpdate);
    selecaoPendente_ = faltam;
}

std::optional<QString> TfDiretorio::enviarParaCorreio() {
    bool entregue = false;
    // With no file selected there is no message and nothing is shown; a written message that no
    // program took gets the notice below.
    auto eml = enviarPorEmail(arquivosSelecionados(), t(idioma::txtAssunto), entregaEmail_, &entregue);
    // A message no program took would vanish without a word.
    if (eml && !entregue) caixa_.MessageDlg(t(idioma::txtSemProgramaCorreio), orv::ui::mtInformation, {orv::ui::mbOK});
    return eml;
}

void TfDiretorio::mostrarPropriedades() {
    QString caminho;
    // With focus in the tree, the tree's current folder is used; otherwise the list's current row,
    // or the current folder when there is no current row.
    if (DirectoryListBox->hasFocus()) {
        caminho = modelo_->filePath(soPastas_->mapToSource(DirectoryListBox->currentIndex()));
    } else {
        const QModelIndex atual = selecao_->currentIndex();
        caminho = atual.isValid() ? modelo_->filePath(atual.siblingAtColumn(0)) : pastaAtual();
    }
    // An empty path, such as from an invalid tree index, shows nothing.
    if (caminho.isEmpty()) return;
    const QFileInfo info(caminho);
    // Sizes follow the system locale, while the date keeps the program's one form.
    const QLocale local = QLocale::system();
    QString texto = t(idioma::txtNome) + QStringLiteral(": ") + info.fileName() + QLatin1Char('\n') +
                    t(idioma::txtPropCaminho) + QStringLiteral(": ") + QDir::toNativeSeparators(info.absolutePath()) +
                    QLatin1Char('\n') + t(idioma::txtTipo) + QStringLiteral(": ") +
                    (info.isDir() ? t(idioma::txtPropPasta) : t(idioma::txtPropArquivo)) + QLatin1Char('\n');
    if (info.isFile())
        texto += t(idioma::txtTamanho) + QStringLiteral(": ") + local.formattedDataSize(info.size()) + QLatin1Char('\n');
    texto += t(idioma::txtPropModificado) + QStringLiteral(": ") +
             textoDataHora(info.lastModified()) + QLatin1Char('\n');
    const auto p = info.permissions();
    QString rwx;
    // Builds the usual nine-character owner, group and other string, for example rw-r--r--.
    for (auto [bit, c] : {std::pair{QFile::ReadOwner, 'r'}, {QFile::WriteOwner, 'w'}, {QFile::ExeOwner, 'x'},
                          {QFile::ReadGroup, 'r'}, {QFile::WriteGroup, 'w'}, {QFile::ExeGroup, 'x'},
                          {QFile::ReadOther, 'r'}, {QFile::WriteOther, 'w'}, {QFile::ExeOther, 'x'}})
        rwx += (p & bit) ? QLatin1Char(c) : QLatin1Char('-');
    texto += t(idioma::txtPropPermissoes) + QStringLiteral(": ") + rwx;
    caixa_.MessageDlg(texto, orv::ui::mtInformation, {orv::ui::mbOK});
}

bool TfDiretorio::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress && (objeto == lvIcones || objeto == lvDetalhes)) {
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        // Enter and Return act as a double click on the current item. The event is consumed so the
        // view does not handle it too.
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            ShellListViewDblClick(selecao_->currentIndex());
            return true;
        }
        if (tecla->key() == Qt::Key_Backspace) {
            // absolutePath of a folder gives its parent. At the root it gives the same path, so
            // Backspace does nothing there.
            const QString acima = QFileInfo(pastaAtual()).absolutePath();
            if (acima != pastaAtual()) abrirPasta(acima);
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

}  // namespace orv::desktop::ui
