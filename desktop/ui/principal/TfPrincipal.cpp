// The servers' interface headers name a parameter "slots", which Qt's
// keyword macros would rewrite: they come before any Qt header.
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/ui/principal/TfPrincipal.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "desktop/core/services/ArquivoPerfilIni.h"
#include "desktop/core/services/Sincronizador.h"
#include "desktop/core/services/TemporizadorQt.h"
#include "desktop/core/services/UnicaInstancia.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/startup/InstalacaoCertificadoRaiz.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/TfrmCarregando.h"
#include "desktop/ui/principal/TfrmComentario.h"
#include "desktop/ui/principal/Tfsobre.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/ExecutorModal.h"
#include "desktop/ui/principal/Recursos.h"
#include "platform/ui/NomeObjeto.h"
#include "platform/ui/TdmSkins.h"

namespace orv::desktop::ui {

using namespace orv::ui;
namespace id = orv::idioma;

namespace {

QString t(const id::TTextoIdioma& e) { return QString::fromUtf8(id::texto(e)); }

// The stored captions break lines with CR LF or LF CR; a button shows one
// line break.
QString umaQuebra(QString s) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    return s;
}

// A tab caption shows the file name as it is: '&' is no mnemonic there.
QString semMnemonico(QString s) { return s.replace(QLatin1Char('&'), QStringLiteral("&&")); }

const char* const kNomesModos1[] = {"mn_icones_grandes1", "mn_icones_pequenos1", "mn_lista1", "mn_detalhes1"};
const char* const kNomesModos2[] = {"mn_icones_grandes2", "mn_icones_pequenos2", "mn_lista2", "mn_detalhes2"};

const id::TTextoIdioma* const kTextosFiltros[] = {&id::txtTodosArquivos, &id::txtAssinados, &id::txtDocumentos,
                                                  &id::txtExecutaveis, &id::txtImagens};

}  // namespace

const TfPrincipal::DadosFiltro TfPrincipal::kFiltros[5] = {
    {"mn_todos", "*.*", "(*.*)", "(*.*)"},
    {"mn_assinados", "*.p7s;*.sig;*.orvsig;", "(.p7s; .sig; .orvsig;)", "(.p7s; .sig; .orvsig)"},
    {"mn_documentos", "*.doc;*.dot;*.txt;*.rtf;*.xls;*.xlw;*.ppt;*.pps;*.pdf", "(.doc; .txt; .rtf; .xls; .ppt; .pdf;)",
     "(.doc; .txt; .rtf; .xls; .ppt; *.pdf)"},
    {"mn_executaveis", "*.exe;*.bat;*.com;*.dll;*.ocx", "(.exe; .bat; .com; .dll;)", "(.exe; .bat; .com; .dll)"},
    {"mn_imagens", "*.gif;*.jpg;*.bmp;*.cdr;*.jpeg;*.tif", "(.gif; .jpg; .bmp; .cdr;)", "(.gif; .jpg; .bmp; .cdr)"},
};

TfPrincipal::TfPrincipal(DependenciasPrincipal dependencias, QWidget* parent)
    : QMainWindow(parent), dep_(std::move(dependencias)) {
    iniciarRecursosPrincipal();
    setObjectName(QStringLiteral("fPrincipal"));
    setProperty("skin", QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Orv Signer"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("orvsigner"), QIcon(QStringLiteral(":/principal/orvsigner.svg"))));
    setMinimumSize(760, 480);

    pagecontrolPrincipal = new QTabWidget(this);
    ORV_SET_OBJECT_NAME(pagecontrolPrincipal);
    pagecontrolPrincipal->setDocumentMode(true);
    setCentralWidget(pagecontrolPrincipal);

    timerPeriodo = new QTimer(this);
    ORV_SET_OBJECT_NAME(timerPeriodo);
    timerTentativa = new QTimer(this);
    ORV_SET_OBJECT_NAME(timerTentativa);

    criarMenus();
    criarBarra();

    // The folder tab first: every command that acts on files starts there.
    abrirAba(t(id::txtDiretorio), QString(), TipoAba::Pasta);
    mudeIdioma();

    temporizadorTentativa_ = std::make_unique<TemporizadorQt>(*timerTentativa);
    temporizadorPeriodo_ = std::make_unique<TemporizadorQt>(*timerPeriodo);
    if (dep_.criarSincronizador) {
        try {
            sincronizador_ = dep_.criarSincronizador(*temporizadorTentativa_, *temporizadorPeriodo_);
        } catch (const std::exception&) {
            // A settings file that cannot be read leaves the clock alone; the
            // configuration window shows what is wrong with it.
            sincronizador_.reset();
        }
    }
    auto sincronizar = [this] {
        if (sincronizador_) sincronizador_->sincronizar();
    };
    connect(timerPeriodo, &QTimer::timeout, this, sincronizar);
    connect(timerTentativa, &QTimer::timeout, this, sincronizar);

    iniciarServidores();
    carregando_ = new TfrmCarregando(this);

    connect(pagecontrolPrincipal, &QTabWidget::currentChanged, this, [this] { pagecontrolPrincipalChange(); });
    pagecontrolPrincipalChange();

    // A file on the command line: argument 2 "0", or one argument alone.
    const QStringList& args = dep_.argumentos;
    const bool abrir = (args.size() >= 2 && args[1] == QLatin1String("0")) || args.size() == 1;
    if (abrir && QFileInfo(args[0]).isFile()) {
        show();
        abrirArquivo(args[0]);
    }

    unica_ = dep_.unicaInstancia;
    if (unica_) {
        unica_->OnParametro = [janela = QPointer<TfPrincipal>(this)](const std::string& p) {
            if (janela) janela->receberParametro(QString::fromStdString(p));
        };
        connect(unica_, &TUnicaInstancia::restauracaoPedida, this, [this] {
            if (isMinimized()) showNormal();
            show();
            raise();
            activateWindow();
        });
    }
}

TfPrincipal::~TfPrincipal() {
    if (unica_) unica_->OnParametro = nullptr;
    // The documents first: each one's window may refer to the main window.
    while (!abas_.empty()) fecharPagina(static_cast<int>(abas_.size()) - 1);
}

// ---- construction ---------------------------------------------------------

QAction* TfPrincipal::novaAcao(QMenu* menu, const char* nome, const std::function<void()>& acao) {
    auto* a = new QAction(this);
    a->setObjectName(QString::fromLatin1(nome));
    if (acao) connect(a, &QAction::triggered, this, [acao] { acao(); });
    if (menu) menu->addAction(a);
    acoes_[a->objectName()] = a;
    return a;
}

void TfPrincipal::criarMenus() {
    QMenuBar* MainMenu1 = menuBar();
    ORV_SET_OBJECT_NAME(MainMenu1);
    auto menu = [&](QMenu* pai, const char* nome) {
        QMenu* m = pai ? pai->addMenu(QString()) : MainMenu1->addMenu(QString());
        m->setObjectName(QString::fromLatin1(nome));
        m->menuAction()->setObjectName(QString::fromLatin1(nome) + QStringLiteral("_acao"));
        menus_[m->objectName()] = m;
        return m;
    };

    QMenu* arquivo = menu(nullptr, "mn_arquivo1");
    novaAcao(arquivo, "Certificados1", [this] { mostrarSeletor(); });
    arquivo->addSeparator();
    novaAcao(arquivo, "mn_sair1", [this] { close(); });

    QMenu* exibir = menu(nullptr, "mn_exibir1");
    QAction* repositorio = novaAcao(exibir, "mn_documentos_assinados1", nullptr);
    repositorio->setCheckable(true);
    repositorio->setChecked(true);
    connect(repositorio, &QAction::toggled, this, [this](bool marcado) {
        if (abaPasta_) abaPasta_->setPainelRepositorioVisivel(marcado);
    });
    QAction* pastas = novaAcao(exibir, "mn_pastas1", nullptr);
    pastas->setCheckable(true);
    pastas->setChecked(true);
    connect(pastas, &QAction::toggled, this, [this](bool marcado) {
        if (abaPasta_) abaPasta_->setPainelExplorarVisivel(marcado);
    });
    exibir->addSeparator();
    bsPopupMenu_Pasta = new QMenu(this);
    ORV_SET_OBJECT_NAME(bsPopupMenu_Pasta);
    grupoModos1_ = new QActionGroup(this);
    grupoModos2_ = new QActionGroup(this);
    for (int i = 0; i < 4; ++i) {
        const auto modo = static_cast<IAbaPasta::ModoExibicao>(i);
        QAction* a1 = novaAcao(exibir, kNomesModos1[i], [this, modo] { setModoExibicao(modo); });
        QAction* a2 = novaAcao(bsPopupMenu_Pasta, kNomesModos2[i], [this, modo] { setModoExibicao(modo); });
        for (QAction* a : {a1, a2}) a->setCheckable(true);
        grupoModos1_->addAction(a1);
        grupoModos2_->addAction(a2);
    }
    acoes_["mn_detalhes1"]->setChecked(true);
    acoes_["mn_detalhes2"]->setChecked(true);

    QMenu* signer = menu(nullptr, "mn_signer1");
    novaAcao(signer, "mn_assinar1", [this] { executarOperacao(OperacaoArquivo::Assinar); })
        ->setShortcut(QKeySequence(Qt::Key_F6));
    novaAcao(signer, "mnassinarcarimbar1", [this] { executarOperacao(OperacaoArquivo::AssinarECarimbar); })
        ->setShortcut(QKeySequence(Qt::Key_F7));
    novaAcao(signer, "mnuCarimbar", [this] { executarOperacao(OperacaoArquivo::Carimbar); })
        ->setShortcut(QKeySequence(Qt::Key_F8));
    signer->addSeparator();
    novaAcao(signer, "mn_AbrirVerificar1", [this] { abrirSelecionado(); })->setShortcut(QKeySequence(Qt::Key_F9));
    novaAcao(signer, "mnPrVerificar", [this] { verificarSelecionado(); })->setShortcut(QKeySequence(Qt::Key_F10));
    signer->addSeparator();
    novaAcao(signer, "mn_propriedades1", [this] {
        if (abaPasta_) abaPasta_->mostrarPropriedades();
    });
    novaAcao(signer, "mn_configuracao1", [this] { mostrarConfiguracao(); });
    QMenu* idiomas = menu(signer, "mn_idioma1");
    grupoIdiomas_ = new QActionGroup(this);
    const std::pair<const char*, int> kIdiomas[] = {{"mn_portugues1", 1}, {"mn_ingles1", 2}, {"mn_espanhol1", 3}};
    for (const auto& [nome, numero] : kIdiomas) {
        QAction* a = novaAcao(idiomas, nome, [this, n = numero] { selecionarIdioma(n); });
        a->setCheckable(true);
        grupoIdiomas_->addAction(a);
    }

    QMenu* ajuda = menu(nullptr, "mn_ajuda1");
    novaAcao(ajuda, "mn_ajuda2", [this] { abrirAjuda(); })->setShortcut(QKeySequence(Qt::Key_F1));
    novaAcao(ajuda, "mnConfigurador", [this] { mostrarAssistente(); });
    novaAcao(ajuda, "mnAtualizacao", [this] { executarAtualizacao(); });
    ajuda->addSeparator();
    novaAcao(ajuda, "mn_Instala_Certificado1", [this] { instalarRaiz(false); });
    novaAcao(ajuda, "mn_Instala_CertificadoICPBrasil1", [this] { instalarRaiz(true); });
    ajuda->addSeparator();
    novaAcao(ajuda, "mn_site_orv1", [this] { abrirSite(); });
    novaAcao(ajuda, "mn_sobre1", [this] { mostrarSobre(); });

    bsPopupMenu_Filtro = new QMenu(this);
    ORV_SET_OBJECT_NAME(bsPopupMenu_Filtro);
    grupoFiltros_ = new QActionGroup(this);
    for (int i = 0; i < 5; ++i) {
        QAction* a = novaAcao(bsPopupMenu_Filtro, kFiltros[i].nomeObjeto, [this, i] { setFiltro(Filtro(i)); });
        a->setCheckable(true);
        grupoFiltros_->addAction(a);
    }
    acoes_["mn_todos"]->setChecked(true);
}

QToolButton* TfPrincipal::novoBotao(const char* nome, const QString& icone, const std::function<void()>& acao) {
    auto* b = new QToolButton(bsPanelBotao);
    b->setObjectName(QString::fromLatin1(nome));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIcon(QIcon::fromTheme(icone, style()->standardIcon(QStyle::SP_FileIcon)));
    b->setIconSize(QSize(32, 32));
    b->setMinimumWidth(84);
    b->setAutoRaise(true);
    if (acao) connect(b, &QToolButton::clicked, this, [acao] { acao(); });
    bsPanelBotao->addWidget(b);
    return b;
}

void TfPrincipal::criarBarra() {
    bsPanelBotao = new QToolBar(this);
    ORV_SET_OBJECT_NAME(bsPanelBotao);
    bsPanelBotao->setMovable(false);
    bsPanelBotao->setFloatable(false);
    bsPanelBotao->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, bsPanelBotao);

    btnAssina = novoBotao("btnAssina", QStringLiteral("document-edit-sign"),
                          [this] { executarOperacao(OperacaoArquivo::Assinar); });
    btnCarimba = novoBotao("btnCarimba", QStringLiteral("appointment-new"),
                           [this] { executarOperacao(OperacaoArquivo::Carimbar); });
    btnAssinarCarimbar = novoBotao("btnAssinarCarimbar", QStringLiteral("document-sign"),
                                   [this] { executarOperacao(OperacaoArquivo::AssinarECarimbar); });
    bsPanelBotao->addSeparator();
    btnAbrirVerificar = novoBotao("btnAbrirVerificar", QStringLiteral("document-open"), [this] { abrirSelecionado(); });
    btnVerificar = novoBotao("btnVerificar", QStringLiteral("security-high"), [this] { verificarSelecionado(); });
    bsPanelBotao->addSeparator();
    btn_Configuracao = novoBotao("btn_Configuracao", QStringLiteral("preferences-system"),
                                 [this] { mostrarConfiguracao(); });
    btn_modos = novoBotao("btn_modos", QStringLiteral("view-list-icons"), [this] { ciclarModos(); });
    btn_modos->setMenu(bsPopupMenu_Pasta);
    btn_modos->setPopupMode(QToolButton::MenuButtonPopup);
    btn_Filtros = novoBotao("btn_Filtros", QStringLiteral("view-filter"), [this] { ciclarFiltros(); });
    btn_Filtros->setMenu(bsPopupMenu_Filtro);
    btn_Filtros->setPopupMode(QToolButton::MenuButtonPopup);

    // Icons from the desktop's theme where it has them, else Qt's own.
    btnAbrirVerificar->setIcon(QIcon::fromTheme(QStringLiteral("document-open"),
                                                style()->standardIcon(QStyle::SP_DialogOpenButton)));
    btnVerificar->setIcon(QIcon::fromTheme(QStringLiteral("security-high"),
                                           style()->standardIcon(QStyle::SP_DialogApplyButton)));
    btn_Configuracao->setIcon(QIcon::fromTheme(QStringLiteral("preferences-system"),
                                               style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    btn_modos->setIcon(QIcon::fromTheme(QStringLiteral("view-list-icons"),
                                        style()->standardIcon(QStyle::SP_FileDialogListView)));
    btn_Filtros->setIcon(QIcon::fromTheme(QStringLiteral("view-filter"),
                                          style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    btnCarimba->setIcon(QIcon::fromTheme(QStringLiteral("appointment-new"),
                                         style()->standardIcon(QStyle::SP_BrowserReload)));
    btnAssinarCarimbar->setIcon(QIcon::fromTheme(QStringLiteral("document-sign"),
                                                 style()->standardIcon(QStyle::SP_DialogSaveButton)));
    btnAssina->setIcon(QIcon::fromTheme(QStringLiteral("document-edit-sign"),
                                        style()->standardIcon(QStyle::SP_FileIcon)));
}

void TfPrincipal::iniciarServidores() {
    // Each server on its own: one that fails leaves the others working, and
    // its commands disabled (atualizarComandos) with one notice at the first
    // showing instead of an error at every click.
    auto iniciar = [this](auto& destino, const auto& criador, const char* nome) {
        if (!criador) return;
        try {
            destino = criador();
        } catch (...) {
            destino.reset();
        }
        if (!destino) indisponiveis_ << QString::fromLatin1(nome);
    };
    iniciar(assinadora_, dep_.criarAssinadora, "OrvSignerCOM.Assinador");
    iniciar(carimbadora_, dep_.criarCarimbadora, "OrvTSPKCom.TSPK");
    iniciar(verificadora_, dep_.criarVerificadora, "OrvSignerCOM.Verificador");
}

// ---- tabs -------------------------------------------------------------------

TfPrincipal::Aba* TfPrincipal::abaDe(QWidget* pagina) {
    for (auto& a : abas_)
        if (a->pagina == pagina) return a.get();
    return nullptr;
}

const TfPrincipal::Aba* TfPrincipal::abaDe(QWidget* pagina) const {
    for (const auto& a : abas_)
        if (a->pagina == pagina) return a.get();
    return nullptr;
}

IDocumento* TfPrincipal::documentoAtivo() const {
    const Aba* a = abaDe(pagecontrolPrincipal->currentWidget());
    return a ? a->documento.get() : nullptr;
}

QString TfPrincipal::legendaAba(const Aba& aba) const {
    switch (aba.tipo) {
        case TipoAba::Pasta: return t(id::txtDiretorio);
        case TipoAba::Assinado: return aba.nomeArquivo;
        case TipoAba::NaoAssinado:
            return aba.nomeArquivo + QStringLiteral(" (") + t(id::txtNaoAssinado) + QLatin1Char(')');
    }
    return aba.nomeArquivo;
}

QString TfPrincipal::nomeLivreAba() const {
    // "aba" and a number below 10000 drawn at random, as documents have
    // always been named; one already in use is never given twice.
    auto emUso = [this](const QString& nome) {
        for (const auto& a : abas_)
            if (a->pagina->objectName().compare(nome, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    const int inicio = static_cast<int>(QRandomGenerator::global()->bounded(10000));
    for (int i = 0; i < 10000; ++i) {
        const QString nome = QStringLiteral("aba") + QString::number((inicio + i) % 10000);
        if (!emUso(nome)) return nome;
    }
    // Ten thousand open documents: past the numbered names.
    int n = 10000;
    while (emUso(QStringLiteral("aba") + QString::number(n))) ++n;
    return QStringLiteral("aba") + QString::number(n);
}

void TfPrincipal::abrirAba(const QString& legenda, const QString& caminho, TipoAba tipo) {
    // The same unsigned document twice: back to its tab. (A signature opened
    // again gets a tab of its own, as its verification may have changed.)
    if (tipo == TipoAba::NaoAssinado) {
        for (const auto& a : abas_) {
            if (a->tipo == TipoAba::NaoAssinado && a->caminho == caminho) {
                pagecontrolPrincipal->setCurrentWidget(a->pagina);
                informar(t(id::txtDocumentoJaAberto), mtInformation);
                return;
            }
        }
    }
    auto aba = std::make_unique<Aba>();
    aba->tipo = tipo;
    aba->nomeArquivo = legenda;
    aba->caminho = caminho;
    aba->pagina = new QWidget(this);
    auto* layout = new QVBoxLayout(aba->pagina);
    layout->setContentsMargins(0, 0, 0, 0);

    if (tipo == TipoAba::Pasta) {
        aba->pagina->setObjectName(QStringLiteral("TabDiretorio"));
        if (dep_.fabricas.abaPasta) {
            abaPasta_ = dep_.fabricas.abaPasta(*this, aba->pagina);
            if (abaPasta_ && abaPasta_->widget()) layout->addWidget(abaPasta_->widget());
        }
        if (!abaPasta_) {
            // Said plainly rather than an empty page that looks broken.
            auto* aviso = new QLabel(aba->pagina);
            aviso->setObjectName(QStringLiteral("lblPastaIndisponivel"));
            aviso->setAlignment(Qt::AlignCenter);
            aviso->setWordWrap(true);
            aviso->setEnabled(false);
            layout->addWidget(aviso);
        }
        Aba* bruta = aba.get();
        abas_.push_back(std::move(aba));
        const int i = pagecontrolPrincipal->addTab(bruta->pagina, style()->standardIcon(QStyle::SP_DirIcon),
                                                   semMnemonico(legendaAba(*bruta)));
        pagecontrolPrincipal->setCurrentIndex(i);
        if (abaPasta_) {
            abaPasta_->setModoExibicao(modo_);
            abaPasta_->setFiltro(QString::fromLatin1(kFiltros[filtro_].padrao),
                                 t(*kTextosFiltros[filtro_]) + QString::fromLatin1(kFiltros[filtro_].sufixoRotulo));
        }
        return;
    }

    if (!dep_.fabricas.documento) {
        delete aba->pagina;
        return;
    }
    aba->pagina->setObjectName(nomeLivreAba());
    aba->documento = dep_.fabricas.documento(*this, aba->pagina);
    if (!aba->documento || !aba->documento->widget()) {
        delete aba->pagina;
        return;
    }
    QWidget* doc = aba->documento->widget();
    doc->setObjectName(QStringLiteral("Doc") + aba->pagina->objectName());
    layout->addWidget(doc);
    if (tipo == TipoAba::NaoAssinado) aba->documento->esconderIconeAssinado();
    const int resultado = aba->documento->abrirArquivo(caminho);
    if (tipo == TipoAba::Assinado && resultado != 1 && resultado != -30011) {
        // The document tab told the user why; no tab for it.
        aba->documento.reset();
        delete aba->pagina;
        return;
    }
    aba->documento->atualizarPaginas();
    Aba* bruta = aba.get();
    abas_.push_back(std::move(aba));
    const QIcon icone = style()->standardIcon(tipo == TipoAba::Assinado ? QStyle::SP_DialogApplyButton
                                                                         : QStyle::SP_FileIcon);
    const int i = pagecontrolPrincipal->addTab(bruta->pagina, icone, semMnemonico(legendaAba(*bruta)));
    pagecontrolPrincipal->setCurrentIndex(i);
}

void TfPrincipal::abrirArquivo(const QString& caminho) {
    const QFileInfo info(caminho);
    if (!info.isFile()) {
        informar(t(id::txtArquivoInexistente) + QStringLiteral("\n\r") + caminho, mtInformation);
        return;
    }
    if (!dep_.fabricas.documento) {
        informar(t(id::txtVisualizadorIndisponivel), mtWarning);
        return;
    }
    if (carregando_) {
        carregando_->setTexto(t(id::txtCarregandoDocumento));
        carregando_->mostrar();
    }
    try {
        const bool assinado = info.suffix().compare(QLatin1String("p7s"), Qt::CaseInsensitive) == 0;
        abrirAba(info.fileName(), info.absoluteFilePath(), assinado ? TipoAba::Assinado : TipoAba::NaoAssinado);
    } catch (...) {
        if (carregando_) carregando_->hide();
        throw;
    }
    if (carregando_) carregando_->hide();
}

void TfPrincipal::receberParametro(const QString& caminho) {
    const QFileInfo info(caminho);
    if (info.isFile() && info.suffix().toUpper() == QLatin1String("P7S") && dep_.fabricas.documento)
        abrirArquivo(caminho);
}

void TfPrincipal::abrirSelecionado() {
    if (!abaPasta_) return;
    QString caminho = abaPasta_->pastaAtual();
    if (abaPasta_->listaComFoco()) {
        const QStringList selecionados = abaPasta_->arquivosSelecionados();
        if (!selecionados.isEmpty()) caminho = selecionados.first();
    }
    if (QFileInfo(caminho).isFile()) abrirArquivo(caminho);
    else abaPasta_->executarPadrao();
    pagecontrolPrincipalChange();
}

void TfPrincipal::fecharPagina(int indice) {
    if (indice < 0 || indice >= static_cast<int>(abas_.size())) return;
    std::unique_ptr<Aba> aba = std::move(abas_[static_cast<std::size_t>(indice)]);
    abas_.erase(abas_.begin() + indice);
    const int i = pagecontrolPrincipal->indexOf(aba->pagina);
    if (i >= 0) pagecontrolPrincipal->removeTab(i);
    // The window's object first, then its page: the object may own the widget.
    aba->documento.reset();
    if (aba->tipo == TipoAba::Pasta) abaPasta_.reset();
    delete aba->pagina;
}

void TfPrincipal::fecharAba() {
    try {
        QWidget* atual = pagecontrolPrincipal->currentWidget();
        for (std::size_t i = 0; i < abas_.size(); ++i)
            if (abas_[i]->pagina == atual) {
                fecharPagina(static_cast<int>(i));
                break;
            }
    } catch (...) {
    }
    pagecontrolPrincipalChange();
}

// ---- commands ---------------------------------------------------------------

void TfPrincipal::atualizarComandos() {
    const bool naPasta = pagecontrolPrincipal->currentIndex() == 0;
    IDocumento* doc = documentoAtivo();
    const bool temPasta = abaPasta_ != nullptr;
    const bool alvo = (naPasta && dep_.fabricas.operacaoPasta && temPasta) || (!naPasta && doc);
    // Stamping and verifying act on signatures: a selection with another
    // file in it leaves them disabled on the folder tab.
    const bool soAssinaturas = !naPasta || selecaoSoAssinaturas_;
    const bool assinar = alvo && assinadora_;
    const bool carimbar = alvo && carimbadora_;
    const bool carimbarSo = carimbar && soAssinaturas;
    const bool verificar = naPasta && temPasta && dep_.fabricas.verificar && verificadora_ && selecaoSoAssinaturas_;
    const bool abrir = naPasta && temPasta;

    auto ligar = [this](const char* nome, bool ligado) { acoes_.at(QString::fromLatin1(nome))->setEnabled(ligado); };
    ligar("mn_assinar1", assinar);
    btnAssina->setEnabled(assinar);
    ligar("mnuCarimbar", carimbarSo);
    btnCarimba->setEnabled(carimbarSo);
    ligar("mnassinarcarimbar1", assinar && carimbar);
    btnAssinarCarimbar->setEnabled(assinar && carimbar);
    ligar("mn_AbrirVerificar1", abrir);
    btnAbrirVerificar->setEnabled(abrir);
    ligar("mnPrVerificar", verificar);
    btnVerificar->setEnabled(verificar);
    btn_modos->setEnabled(naPasta && temPasta);
    btn_Filtros->setEnabled(naPasta && temPasta);
    for (const char* n : kNomesModos1) ligar(n, temPasta);
    for (const char* n : kNomesModos2) ligar(n, temPasta);
    for (const auto& f : kFiltros) ligar(f.nomeObjeto, temPasta);
    ligar("mn_documentos_assinados1", temPasta);
    ligar("mn_pastas1", temPasta);
    ligar("mn_propriedades1", temPasta);
    ligar("Certificados1", static_cast<bool>(dep_.fabricas.seletorCertificado));
    ligar("mn_configuracao1", static_cast<bool>(dep_.fabricas.configuracao));
    btn_Configuracao->setEnabled(static_cast<bool>(dep_.fabricas.configuracao));
    ligar("mnConfigurador", static_cast<bool>(dep_.fabricas.assistente));
    ligar("mnAtualizacao", static_cast<bool>(dep_.criarAtualizador));
    ligar("mn_Instala_Certificado1", static_cast<bool>(dep_.instalarRaiz));
    ligar("mn_Instala_CertificadoICPBrasil1", static_cast<bool>(dep_.instalarRaiz));
}

void TfPrincipal::pagecontrolPrincipalChange() {
    try {
        atualizarComandos();
        if (pagecontrolPrincipal->currentIndex() != 0)
            if (IDocumento* doc = documentoAtivo()) doc->mudeIdioma();
    } catch (...) {
    }
}

void TfPrincipal::executarOperacao(OperacaoArquivo operacao) {
    const bool precisaAssinadora = operacao != OperacaoArquivo::Carimbar;
    const bool precisaCarimbadora = operacao != OperacaoArquivo::Assinar;
    if ((precisaAssinadora && !assinadora_) || (precisaCarimbadora && !carimbadora_)) return;
    if (pagecontrolPrincipal->currentIndex() != 0) {
        IDocumento* doc = documentoAtivo();
        if (!doc) return;
        switch (operacao) {
            case OperacaoArquivo::Assinar: doc->assinar(); break;
            case OperacaoArquivo::Carimbar: doc->carimbar(); break;
            case OperacaoArquivo::AssinarECarimbar: doc->assinarECarimbar(); break;
        }
        return;
    }
    if (dep_.fabricas.operacaoPasta && abaPasta_) dep_.fabricas.operacaoPasta(*this, operacao);
}

void TfPrincipal::selecaoPastaMudou(bool soAssinaturas) {
    selecaoSoAssinaturas_ = soAssinaturas;
    atualizarComandos();
}

void TfPrincipal::verificarSelecionado() {
    if (pagecontrolPrincipal->currentIndex() != 0 || !verificadora_ || !abaPasta_) return;
    if (dep_.fabricas.verificar) dep_.fabricas.verificar(*this);
}

void TfPrincipal::setModoExibicao(IAbaPasta::ModoExibicao modo) {
    modo_ = modo;
    const int i = static_cast<int>(modo);
    acoes_.at(QString::fromLatin1(kNomesModos1[i]))->setChecked(true);
    acoes_.at(QString::fromLatin1(kNomesModos2[i]))->setChecked(true);
    if (abaPasta_) abaPasta_->setModoExibicao(modo);
}

void TfPrincipal::ciclarModos() {
    // Large icons, small icons, list, details, and round again.
    setModoExibicao(static_cast<IAbaPasta::ModoExibicao>((static_cast<int>(modo_) + 1) % 4));
}

void TfPrincipal::setFiltro(Filtro filtro) {
    filtro_ = filtro;
    acoes_.at(QString::fromLatin1(kFiltros[filtro].nomeObjeto))->setChecked(true);
    if (abaPasta_)
        abaPasta_->setFiltro(QString::fromLatin1(kFiltros[filtro].padrao),
                             t(*kTextosFiltros[filtro]) + QString::fromLatin1(kFiltros[filtro].sufixoRotulo));
}

void TfPrincipal::ciclarFiltros() {
    // All, signed, executables, documents, images, and round again.
    static constexpr Filtro kProximo[] = {FiltroAssinados, FiltroExecutaveis, FiltroImagens, FiltroDocumentos,
                                          FiltroTodos};
    setFiltro(kProximo[filtro_]);
}

IComentario* TfPrincipal::getFormComentario() {
    // The comment dialog belongs to this group: no slot, made here on first
    // use with a clock synchroniser of its own.
    if (!comentario_) {
        auto dialogo = std::make_unique<TfrmComentario>(dep_.criarSincronizador, this);
        if (dep_.skins) dep_.skins->bsInternas->aplicar(*dialogo);
        comentario_ = std::move(dialogo);
    }
    return comentario_.get();
}

ISeletorCertificado* TfPrincipal::getFormSelCertificado() {
    if (!seletor_ && dep_.fabricas.seletorCertificado) seletor_ = dep_.fabricas.seletorCertificado(*this);
    return seletor_.get();
}

IConfiguracao* TfPrincipal::getConfiguracao() {
    if (!configuracao_ && dep_.fabricas.configuracao) configuracao_ = dep_.fabricas.configuracao(*this);
    return configuracao_.get();
}

ISelecaoCarimbo* TfPrincipal::getFormSelecaoCarimbo() {
    if (!selecaoCarimbo_ && dep_.fabricas.selecaoCarimbo) selecaoCarimbo_ = dep_.fabricas.selecaoCarimbo(*this);
    return selecaoCarimbo_.get();
}

void TfPrincipal::aplicarConfiguracao() {
    if (sincronizador_) sincronizador_->recarregarConfiguracao();
    if (comentario_) comentario_->recarregarSincronizacao();
    if (IDocumento* doc = documentoAtivo()) doc->recarregarSincronizacao();
}

void TfPrincipal::mostrarSeletor() {
    try {
        if (ISeletorCertificado* s = getFormSelCertificado()) s->exibir(0);
    } catch (const std::exception& e) {
        informar(QString::fromUtf8(e.what()), mtError);
    }
}

void TfPrincipal::mostrarConfiguracao() {
    try {
        if (IConfiguracao* c = getConfiguracao()) c->exibir(0);
    } catch (const std::exception& e) {
        informar(QString::fromUtf8(e.what()), mtError);
    }
}

void TfPrincipal::mostrarAssistente() {
    if (dep_.fabricas.assistente) dep_.fabricas.assistente(*this);
}

void TfPrincipal::mostrarSobre() {
    Tfsobre sobre(dep_.pastaPrograma, this);
    if (dep_.skins) dep_.skins->bsInternas->aplicar(sobre);
    sobre.setAbrirUrl(dep_.abrirUrl);
    executorModal().executar(sobre);
}

void TfPrincipal::abrirAjuda() {
    const QString arquivo = QString::fromStdString((dep_.pastaPrograma / kArquivoAjuda).string());
    if (!QFileInfo(arquivo).isFile()) {
        informar(t(id::txtArquivoInexistente) + QStringLiteral("\n\r") + arquivo, mtInformation);
        return;
    }
    if (dep_.abrirUrl) dep_.abrirUrl(QUrl::fromLocalFile(arquivo));
}

void TfPrincipal::abrirSite() {
    const QString pergunta = t(id::txtNavegadorSeraAberto) + QStringLiteral("\n\n\t\t") + t(id::txtDesejaContinuar);
    if (dep_.caixa->MessageDlg(pergunta, mtConfirmation, {mbYes, mbNo}) == mrYes && dep_.abrirUrl)
        dep_.abrirUrl(QUrl(QString::fromLatin1(kSiteFabricante)));
}

void TfPrincipal::instalarRaiz(bool icpBrasil) {
    if (!dep_.instalarRaiz) return;
    try {
        const inicio::InstalacaoRaiz r = dep_.instalarRaiz(icpBrasil);
        informar(QString::fromStdString(r.mensagem), r.tipoMensagem);
    } catch (const std::exception& e) {
        informar(QString::fromUtf8(e.what()), mtError);
    }
}

void TfPrincipal::verificarAtualizacaoInicial() {
    if (atualizacaoVerificada_ || !dep_.criarAtualizador) return;
    std::unique_ptr<AtualizadorPrograma> atualizador;
    try {
        atualizador = dep_.criarAtualizador();
    } catch (const std::exception& e) {
        // Tried again at the next activation.
        informar(QString::fromUtf8(e.what()), mtError);
        return;
    }
    if (atualizador) {
        const int tipo = atualizador->getUpdateType();
        if (tipo == 1) {
            const int r = atualizador->checkForUpdates();
            if ((r == 1 || r == 2) &&
                dep_.caixa->MessageDlg(t(id::txtNovaVersaoDisponivel), mtConfirmation, {mbYes, mbNo}) == mrYes) {
                atualizador->setLanguage(id::IdiomaAtual);
                atualizador->setUpdateMode(1);
                atualizador->runUpdate();
            }
        } else if (tipo == 0) {
            const int r = atualizador->checkForUpdates();
            if (r == 1 || r == 2) {
                atualizador->setLanguage(id::IdiomaAtual);
                atualizador->setUpdateMode(2);
                atualizador->runUpdate();
            }
        }
    }
    atualizacaoVerificada_ = true;
}

void TfPrincipal::executarAtualizacao() {
    if (!dep_.criarAtualizador) return;
    try {
        std::unique_ptr<AtualizadorPrograma> atualizador = dep_.criarAtualizador();
        if (!atualizador) return;
        atualizador->setLanguage(id::IdiomaAtual);
        atualizador->setUpdateMode(1);
        atualizador->runUpdate();
    } catch (const std::exception& e) {
        informar(QString::fromUtf8(e.what()), mtError);
    }
}

void TfPrincipal::primeiraAtivacao() {
    if (!ativada_) {
        ativada_ = true;
        if (!indisponiveis_.isEmpty())
            informar(t(id::txtServidoresIndisponiveis) + QStringLiteral("\n\n") +
                         indisponiveis_.join(QStringLiteral("\n")),
                     mtWarning);
    }
    verificarAtualizacaoInicial();
}

void TfPrincipal::showEvent(QShowEvent* evento) {
    QMainWindow::showEvent(evento);
    // After the window is on screen, as its first activation.
    if (!atualizacaoVerificada_ || !ativada_)
        QTimer::singleShot(0, this, [janela = QPointer<TfPrincipal>(this)] {
            if (janela) janela->primeiraAtivacao();
        });
}

void TfPrincipal::informar(const QString& texto, int tipo) {
    dep_.caixa->MessageDlg(texto, static_cast<TMsgDlgType>(tipo), {mbOK});
}

// ---- language -----------------------------------------------------------------

void TfPrincipal::gravarIdioma() {
    if (inicio::CaminhoIniPrograma.empty()) return;
    try {
        ArquivoPerfilIni().gravar(inicio::CaminhoIniPrograma, "Geral", "Idioma", std::to_string(id::IdiomaAtual));
    } catch (const std::exception& e) {
        informar(QString::fromUtf8(e.what()), mtError);
    }
}

void TfPrincipal::mudeIdioma() {
    auto rotular = [this](const char* nome, const id::TTextoIdioma& e) {
        acoes_.at(QString::fromLatin1(nome))->setText(t(e));
    };
    auto rotularMenu = [this](const char* nome, const id::TTextoIdioma& e) {
        menus_.at(QString::fromLatin1(nome))->setTitle(t(e));
    };
    rotular("Certificados1", id::txtCertificado);
    rotularMenu("mn_arquivo1", id::txtMenuArquivo);
    rotular("mn_sair1", id::txtMenuFechar);
    rotularMenu("mn_exibir1", id::txtMenuExibir);
    rotular("mn_documentos_assinados1", id::txtDocumentosAssinados);
    rotular("mn_pastas1", id::txtDiretorio);
    const id::TTextoIdioma* modos[] = {&id::txtIconesGrandes, &id::txtIconesPequenos, &id::txtLista, &id::txtDetalhes};
    for (int i = 0; i < 4; ++i) {
        rotular(kNomesModos1[i], *modos[i]);
        rotular(kNomesModos2[i], *modos[i]);
    }
    rotular("mnConfigurador", id::txtAssistenteConfiguracao);
    rotular("mnAtualizacao", id::txtVerificarAtualizacoes);
    rotularMenu("mn_signer1", id::txtMenuSigner);
    rotular("mn_assinar1", id::txtAssinar);
    acoes_.at("mnassinarcarimbar1")->setText(umaQuebra(t(id::txtAssinarCarimbar)).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    rotular("mnuCarimbar", id::txtCarimbar);
    rotular("mn_AbrirVerificar1", id::txtAbrir);
    rotular("mnPrVerificar", id::txtVerificar);
    rotular("mn_propriedades1", id::txtPropriedades);
    rotular("mn_configuracao1", id::txtConfiguracao);
    rotularMenu("mn_idioma1", id::txtIdioma);
    rotular("mn_portugues1", id::txtPortugues);
    rotular("mn_espanhol1", id::txtEspanhol);
    rotular("mn_ingles1", id::txtIngles);
    rotularMenu("mn_ajuda1", id::txtMenuAjuda);
    rotular("mn_ajuda2", id::txtMenuAjuda);
    rotular("mn_site_orv1", id::txtSiteOrv);
    rotular("mn_sobre1", id::txtSobre);
    rotular("mn_Instala_Certificado1", id::txtInstalaCertificadoOrv);
    rotular("mn_Instala_CertificadoICPBrasil1", id::txtInstalaCertificadoICPBrasil);

    for (int i = 0; i < 5; ++i)
        acoes_.at(QString::fromLatin1(kFiltros[i].nomeObjeto))
            ->setText(t(*kTextosFiltros[i]) + QString::fromLatin1(kFiltros[i].sufixoMenu));

    btnVerificar->setText(t(id::txtVerificar));
    btn_modos->setText(umaQuebra(t(id::txtModosExibicao)));
    btn_Filtros->setText(umaQuebra(t(id::txtFiltrosExtensao)));
    btn_Configuracao->setText(t(id::txtConfiguracao));
    btnAssina->setText(t(id::txtAssinar));
    btnCarimba->setText(t(id::txtCarimbar));
    btnAssinarCarimbar->setText(umaQuebra(t(id::txtAssinarCarimbar)));
    btnAbrirVerificar->setText(t(id::txtAbrir));
    btnAssina->setToolTip(t(id::txtHintAssinar));
    btn_Filtros->setToolTip(t(id::txtHintFiltros));
    btnAbrirVerificar->setToolTip(t(id::txtHintAbrirVerificar));
    btn_Configuracao->setToolTip(t(id::txtHintConfiguracao));
    btn_modos->setToolTip(t(id::txtHintModos));
    // The buttons without a hint of their own say what they do.
    btnCarimba->setToolTip(t(id::txtCarimbar));
    btnAssinarCarimbar->setToolTip(acoes_.at("mnassinarcarimbar1")->text());
    btnVerificar->setToolTip(t(id::txtVerificar));

    // The buttons as high as the tallest caption, so that their icons line up.
    int altura = 0;
    for (QToolButton* b : bsPanelBotao->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        b->setMinimumHeight(0);
        altura = std::max(altura, b->sizeHint().height());
    }
    for (QToolButton* b : bsPanelBotao->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        b->setMinimumHeight(altura);

    gravarIdioma();

    const char* idiomaMarcado = id::IdiomaAtual == 2 ? "mn_ingles1" : id::IdiomaAtual == 3 ? "mn_espanhol1"
                                                                                           : "mn_portugues1";
    acoes_.at(QString::fromLatin1(idiomaMarcado))->setChecked(true);

    // Every tab from what it was opened with: the unsigned suffix follows
    // the language, and a file name holding "(" keeps its name.
    try {
        for (const auto& a : abas_) {
            const int i = pagecontrolPrincipal->indexOf(a->pagina);
            if (i >= 0) pagecontrolPrincipal->setTabText(i, semMnemonico(legendaAba(*a)));
        }
    } catch (...) {
    }
    if (carregando_) carregando_->setTexto(t(id::txtCarregandoDocumento));
    if (auto* aviso = findChild<QLabel*>(QStringLiteral("lblPastaIndisponivel")))
        aviso->setText(t(id::txtPastaIndisponivel));
    update();
    menuBar()->update();
}

void TfPrincipal::selecionarIdioma(int idioma) {
    id::IdiomaAtual = idioma;
    mudeIdioma();
    if (abaPasta_) abaPasta_->mudeIdioma();
    if (IDocumento* doc = documentoAtivo()) doc->mudeIdioma();
}

// ---- closing ------------------------------------------------------------------

void TfPrincipal::closeEvent(QCloseEvent* evento) {
    while (!abas_.empty()) fecharPagina(static_cast<int>(abas_.size()) - 1);
    seletor_.reset();
    comentario_.reset();
    configuracao_.reset();
    verificadora_.reset();
    assinadora_.reset();
    carimbadora_.reset();
    certificado_.reset();
    if (sincronizador_) sincronizador_->pararTimers();
    sincronizador_.reset();
    QMainWindow::closeEvent(evento);
}

}  // namespace orv::desktop::ui
