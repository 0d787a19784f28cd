// The main window's menus, toolbar and their actions.

#include "desktop/ui/principal/TfPrincipal.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <utility>

#include "platform/ui/NomeObjeto.h"

#include "desktop/ui/principal/TfPrincipalApoio.h"

namespace orv::desktop::ui {

using namespace orv::ui;
namespace txt = orv::idioma;
using namespace apoio_principal;

// Creates an action owned by the window and files it in acoes_ under its object name; its caption
// comes later from rotularMenus. An empty `acao` connects nothing. A null `menu` adds the action
// to no menu but still registers it. A repeated name replaces the map entry.
QAction* TfPrincipal::novaAcao(QMenu* menu, const char* nome, const std::function<void()>& acao) {
    auto* a = new QAction(this);
    a->setObjectName(QString::fromLatin1(nome));
    // The lambda holds its own copy of the std::function, so the caller's temporary may end.
    if (acao) connect(a, &QAction::triggered, this, [acao] { acao(); });
    if (menu) menu->addAction(a);
    acoes_[a->objectName()] = a;
    return a;
}

// A null `pai` puts the menu on the menu bar. The menu's own action gets the name with "_acao"
// added, so it does not share the QMenu's name. The title stays empty until rotularMenu sets it.
QMenu* TfPrincipal::novoMenu(QMenu* pai, const char* nome) {
    QMenu* m = pai ? pai->addMenu(QString()) : menuBar()->addMenu(QString());
    m->setObjectName(QString::fromLatin1(nome));
    m->menuAction()->setObjectName(QString::fromLatin1(nome) + QStringLiteral("_acao"));
    menus_[m->objectName()] = m;
    return m;
}

// The call order is the menu bar's left-to-right order. criarMenuFiltros adds only a pop-up menu.
// criarBarra attaches bsPopupMenu_Pasta and bsPopupMenu_Filtro to buttons, so this must run before
// it.
void TfPrincipal::criarMenus() {
    QMenuBar* MainMenu1 = menuBar();
    ORV_SET_OBJECT_NAME(MainMenu1);
    criarMenuArquivo();
    criarMenuExibir();
    criarMenuSigner();
    criarMenuAjuda();
    criarMenuFiltros();
}

void TfPrincipal::criarMenuArquivo() {
    QMenu* arquivo = novoMenu(nullptr, "mn_arquivo1");
    novaAcao(arquivo, "Certificados1", [this] { mostrarSeletor(); });
    arquivo->addSeparator();
    novaAcao(arquivo, "mn_sair1", [this] { close(); });
}

void TfPrincipal::criarMenuExibir() {
    QMenu* exibir = novoMenu(nullptr, "mn_exibir1");
    // The item is ticked before it is connected, so this first tick reaches no tab. Later toggles
    // show or hide the panel only while a folder tab exists.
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
    // The pop-up for btn_modos, holding the second copy of the view modes.
    bsPopupMenu_Pasta = new QMenu(this);
    ORV_SET_OBJECT_NAME(bsPopupMenu_Pasta);
    grupoModos1_ = new QActionGroup(this);
    grupoModos2_ = new QActionGroup(this);
    // i runs from 0 to 3, cast to ModoExibicao in kNomesModos order. The two groups keep each menu
    // exclusive on its own, and both items of a mode call setModoExibicao.
    for (int i = 0; i < 4; ++i) {
        const auto modo = static_cast<IAbaPasta::ModoExibicao>(i);
        QAction* a1 = novaAcao(exibir, kNomesModos1[i], [this, modo] { setModoExibicao(modo); });
        QAction* a2 = novaAcao(bsPopupMenu_Pasta, kNomesModos2[i], [this, modo] { setModoExibicao(modo); });
        for (QAction* a : {a1, a2}) a->setCheckable(true);
        grupoModos1_->addAction(a1);
        grupoModos2_->addAction(a2);
    }
    // setChecked emits toggled, not triggered, so these initial ticks do not call setModoExibicao.
    acoes_["mn_detalhes1"]->setChecked(true);
    acoes_["mn_detalhes2"]->setChecked(true);
}

void TfPrincipal::criarMenuSigner() {
    QMenu* signer = novoMenu(nullptr, "mn_signer1");
    // F6 to F10 go, in turn, to sign, sign and stamp, stamp, open and verify.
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
    QMenu* idiomas = novoMenu(signer, "mn_idioma1");
    grupoIdiomas_ = new QActionGroup(this);
    // 1, 2 and 3 are the IdiomaAtual values that mudeIdioma maps back to these items. None is
    // ticked here; mudeIdioma ticks the current one.
    const std::pair<const char*, int> kIdiomas[] = {{"mn_portugues1", 1}, {"mn_ingles1", 2}, {"mn_espanhol1", 3}};
    for (const auto& [nome, numero] : kIdiomas) {
        QAction* a = novaAcao(idiomas, nome, [this, n = numero] { selecionarIdioma(n); });
        a->setCheckable(true);
        grupoIdiomas_->addAction(a);
    }
}

void TfPrincipal::criarMenuAjuda() {
    QMenu* ajuda = novoMenu(nullptr, "mn_ajuda1");
    novaAcao(ajuda, "mn_ajuda2", [this] { abrirAjuda(); })->setShortcut(QKeySequence(Qt::Key_F1));
    novaAcao(ajuda, "mnConfigurador", [this] { mostrarAssistente(); });
    novaAcao(ajuda, "mnAtualizacao", [this] { executarAtualizacao(); });
    ajuda->addSeparator();
    // The two items differ only in the flag passed to instalarRaiz.
    novaAcao(ajuda, "mn_Instala_Certificado1", [this] { instalarRaiz(false); });
    novaAcao(ajuda, "mn_Instala_CertificadoICPBrasil1", [this] { instalarRaiz(true); });
    ajuda->addSeparator();
    novaAcao(ajuda, "mn_site_orv1", [this] { abrirSite(); });
    novaAcao(ajuda, "mn_sobre1", [this] { mostrarSobre(); });
}

void TfPrincipal::criarMenuFiltros() {
    bsPopupMenu_Filtro = new QMenu(this);
    ORV_SET_OBJECT_NAME(bsPopupMenu_Filtro);
    grupoFiltros_ = new QActionGroup(this);
    for (int i = 0; i < 5; ++i) {
        // i is copied into the lambda, so each item keeps its own index, 0 to 4 in kFiltros order.
        QAction* a = novaAcao(bsPopupMenu_Filtro, kFiltros[i].nomeObjeto, [this, i] { setFiltro(Filtro(i)); });
        a->setCheckable(true);
        grupoFiltros_->addAction(a);
    }
    // "mn_todos" must be one of kFiltros' object names for this initial tick to find its action.
    acoes_["mn_todos"]->setChecked(true);
}

// The icon from the desktop's theme where it has one, else Qt's own
// `reserva`.
QToolButton* TfPrincipal::novoBotao(const char* nome, const QString& icone, QStyle::StandardPixmap reserva,
                                    const std::function<void()>& acao) {
    // Each button is appended after the previous one, so the call order in criarBarra is the
    // toolbar's order.
    auto* b = new QToolButton(bsPanelBotao);
    b->setObjectName(QString::fromLatin1(nome));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // QIcon::fromTheme returns the style's standard icon when the theme has no icon of that name.
    b->setIcon(QIcon::fromTheme(icone, style()->standardIcon(reserva)));
    b->setIconSize(QSize(32, 32));
    b->setMinimumWidth(84);
    b->setAutoRaise(true);
    if (acao) connect(b, &QToolButton::clicked, this, [acao] { acao(); });
    bsPanelBotao->addWidget(b);
    return b;
}

// The toolbar cannot be moved, floated or hidden: with its toggle action invisible, no context
// menu offers to hide it.
void TfPrincipal::criarBarra() {
    bsPanelBotao = new QToolBar(this);
    ORV_SET_OBJECT_NAME(bsPanelBotao);
    bsPanelBotao->setMovable(false);
    bsPanelBotao->setFloatable(false);
    bsPanelBotao->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, bsPanelBotao);

    btnAssina = novoBotao("btnAssina", QStringLiteral("document-edit-sign"), QStyle::SP_FileIcon,
                          [this] { executarOperacao(OperacaoArquivo::Assinar); });
    btnCarimba = novoBotao("btnCarimba", QStringLiteral("appointment-new"), QStyle::SP_BrowserReload,
                           [this] { executarOperacao(OperacaoArquivo::Carimbar); });
    btnAssinarCarimbar = novoBotao("btnAssinarCarimbar", QStringLiteral("document-sign"), QStyle::SP_DialogSaveButton,
                                   [this] { executarOperacao(OperacaoArquivo::AssinarECarimbar); });
    bsPanelBotao->addSeparator();
    btnAbrirVerificar = novoBotao("btnAbrirVerificar", QStringLiteral("document-open"), QStyle::SP_DialogOpenButton,
                                  [this] { abrirSelecionado(); });
    btnVerificar = novoBotao("btnVerificar", QStringLiteral("security-high"), QStyle::SP_DialogApplyButton,
                             [this] { verificarSelecionado(); });
    bsPanelBotao->addSeparator();
    btn_Configuracao = novoBotao("btn_Configuracao", QStringLiteral("preferences-system"),
                                 QStyle::SP_FileDialogDetailedView, [this] { mostrarConfiguracao(); });
    btn_modos = novoBotao("btn_modos", QStringLiteral("view-list-icons"), QStyle::SP_FileDialogListView,
                          [this] { ciclarModos(); });
    // With MenuButtonPopup, a click on the main part of the button calls ciclarModos, while its
    // arrow opens the pop-up built in criarMenuExibir.
    btn_modos->setMenu(bsPopupMenu_Pasta);
    btn_modos->setPopupMode(QToolButton::MenuButtonPopup);
    btn_Filtros = novoBotao("btn_Filtros", QStringLiteral("view-filter"), QStyle::SP_FileDialogContentsView,
                            [this] { ciclarFiltros(); });
    btn_Filtros->setMenu(bsPopupMenu_Filtro);
    btn_Filtros->setPopupMode(QToolButton::MenuButtonPopup);
}

}  // namespace orv::desktop::ui
