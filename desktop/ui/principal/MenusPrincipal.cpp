/*
 * Builds the main window's menu bar with its four menus, plus two drop-downs: the view-mode pop-up
 * and the filter pop-up. Every action and menu is kept in a map by object name. Commands reach the
 * window through comando; the view panels, view modes and filters have their own signals. The
 * window drives the rest: aplicar enables items from EstadoComandos, marcarModo and marcarFiltro
 * tick the item that matches the folder tab, and mudeIdioma relabels everything. Every item is
 * made with empty text, so mudeIdioma must run after construction for any caption to appear.
 */
#include "desktop/ui/principal/MenusPrincipal.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"
#include "desktop/ui/principal/RotulosPrincipal.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

namespace txt = orv::idioma;

// The object is a child of dono, and so are its actions and pop-ups, so all of them go with the
// owner widget.
MenusPrincipal::MenusPrincipal(QMenuBar& barra, QWidget& dono) : QObject(&dono), barra_(barra), dono_(dono) {
    setObjectName(QStringLiteral("menusPrincipal"));
    QMenuBar* MainMenu1 = &barra_;
    ORV_SET_OBJECT_NAME(MainMenu1);
    // Menus are appended to the bar in call order; the filter pop-up is not on the bar.
    criarMenuArquivo();
    criarMenuExibir();
    criarMenuSigner();
    criarMenuAjuda();
    criarMenuFiltros();
}

// Every name asked for must have been registered by novaAcao.
QAction* MenusPrincipal::acao(const char* nome) const { return acoes_.at(QString::fromLatin1(nome)); }

QAction* MenusPrincipal::novaAcao(QMenu* menu, const char* nome) {
    auto* a = new QAction(&dono_);
    a->setObjectName(QString::fromLatin1(nome));
    // A null menu registers the action without showing it anywhere. A later action of the same
    // name replaces the earlier one in the map.
    if (menu) menu->addAction(a);
    acoes_[a->objectName()] = a;
    return a;
}

QAction* MenusPrincipal::novoComando(QMenu* menu, const char* nome, ComandoPrincipal c) {
    QAction* a = novaAcao(menu, nome);
    connect(a, &QAction::triggered, this, [this, c] { Q_EMIT comando(c); });
    return a;
}

QMenu* MenusPrincipal::novoMenu(QMenu* pai, const char* nome) {
    // A null parent puts the menu on the bar. Its menu action gets "_acao" appended to its name,
    // so "mn_idioma1" gives "mn_idioma1_acao" and the two names do not clash.
    QMenu* m = pai ? pai->addMenu(QString()) : barra_.addMenu(QString());
    m->setObjectName(QString::fromLatin1(nome));
    m->menuAction()->setObjectName(QString::fromLatin1(nome) + QStringLiteral("_acao"));
    menus_[m->objectName()] = m;
    return m;
}

void MenusPrincipal::criarMenuArquivo() {
    QMenu* arquivo = novoMenu(nullptr, "mn_arquivo1");
    novoComando(arquivo, "Certificados1", ComandoPrincipal::Certificados);
    arquivo->addSeparator();
    novoComando(arquivo, "mn_sair1", ComandoPrincipal::Sair);
}

void MenusPrincipal::criarMenuExibir() {
    QMenu* exibir = novoMenu(nullptr, "mn_exibir1");
    QAction* repositorio = novaAcao(exibir, "mn_documentos_assinados1");
    repositorio->setCheckable(true);
    repositorio->setChecked(true);
    // toggled fires on changes made in code as well as on clicks, so the panel signals follow any
    // change of the tick.
    connect(repositorio, &QAction::toggled, this, &MenusPrincipal::painelRepositorioMarcado);
    QAction* pastas = novaAcao(exibir, "mn_pastas1");
    pastas->setCheckable(true);
    pastas->setChecked(true);
    connect(pastas, &QAction::toggled, this, &MenusPrincipal::painelExplorarMarcado);
    exibir->addSeparator();
    bsPopupMenu_Pasta = new QMenu(&dono_);
    ORV_SET_OBJECT_NAME(bsPopupMenu_Pasta);
    // There are two separate exclusive groups, one for the View menu and one for the pop-up. Both
    // sets emit modoEscolhido, and marcarModo keeps their ticks in step.
    auto* grupoModos1 = new QActionGroup(&dono_);
    auto* grupoModos2 = new QActionGroup(&dono_);
    for (int i = 0; i < 4; ++i) {
        // The loop index is the mode, so kNomesModos1 and kNomesModos2 must stay in ModoExibicao's
        // order.
        const auto modo = static_cast<IAbaPasta::ModoExibicao>(i);
        QAction* a1 = novaAcao(exibir, kNomesModos1[i]);
        QAction* a2 = novaAcao(bsPopupMenu_Pasta, kNomesModos2[i]);
        for (QAction* a : {a1, a2}) {
            a->setCheckable(true);
            connect(a, &QAction::triggered, this, [this, modo] { Q_EMIT modoEscolhido(modo); });
        }
        grupoModos1->addAction(a1);
        grupoModos2->addAction(a2);
    }
    // Setting the tick does not trigger the items, so the start emits no modoEscolhido.
    acao("mn_detalhes1")->setChecked(true);
    acao("mn_detalhes2")->setChecked(true);
}

void MenusPrincipal::criarMenuSigner() {
    QMenu* signer = novoMenu(nullptr, "mn_signer1");
    // F6 to F10 are the shortcuts for sign, sign and stamp, stamp, open and verify.
    novoComando(signer, "mn_assinar1", ComandoPrincipal::Assinar)->setShortcut(QKeySequence(Qt::Key_F6));
    novoComando(signer, "mnassinarcarimbar1", ComandoPrincipal::AssinarECarimbar)
        ->setShortcut(QKeySequence(Qt::Key_F7));
    novoComando(signer, "mnuCarimbar", ComandoPrincipal::Carimbar)->setShortcut(QKeySequence(Qt::Key_F8));
    signer->addSeparator();
    novoComando(signer, "mn_AbrirVerificar1", ComandoPrincipal::AbrirVerificar)->setShortcut(QKeySequence(Qt::Key_F9));
    novoComando(signer, "mnPrVerificar", ComandoPrincipal::Verificar)->setShortcut(QKeySequence(Qt::Key_F10));
    signer->addSeparator();
    novoComando(signer, "mn_propriedades1", ComandoPrincipal::Propriedades);
    novoComando(signer, "mn_configuracao1", ComandoPrincipal::Configuracao);
    // The language submenu is left empty here and kept in menuIdioma_.
    menuIdioma_ = novoMenu(signer, "mn_idioma1");
}

void MenusPrincipal::criarMenuAjuda() {
    QMenu* ajuda = novoMenu(nullptr, "mn_ajuda1");
    novoComando(ajuda, "mn_ajuda2", ComandoPrincipal::Ajuda)->setShortcut(QKeySequence(Qt::Key_F1));
    novoComando(ajuda, "mnConfigurador", ComandoPrincipal::Assistente);
    novoComando(ajuda, "mnAtualizacao", ComandoPrincipal::Atualizacao);
    ajuda->addSeparator();
    novoComando(ajuda, "mn_Instala_Certificado1", ComandoPrincipal::InstalarRaizOrv);
    novoComando(ajuda, "mn_Instala_CertificadoICPBrasil1", ComandoPrincipal::InstalarRaizIcpBrasil);
    ajuda->addSeparator();
    novoComando(ajuda, "mn_site_orv1", ComandoPrincipal::Site);
    novoComando(ajuda, "mn_sobre1", ComandoPrincipal::Sobre);
}

void MenusPrincipal::criarMenuFiltros() {
    bsPopupMenu_Filtro = new QMenu(&dono_);
    ORV_SET_OBJECT_NAME(bsPopupMenu_Filtro);
    auto* grupoFiltros = new QActionGroup(&dono_);
    for (int i = 0; i < 5; ++i) {
        QAction* a = novaAcao(bsPopupMenu_Filtro, kFiltrosPasta[i].nomeObjeto);
        // i is copied into the lambda, so item 3 (mn_executaveis) emits FiltroExecutaveis;
        // kFiltrosPasta's order must match FiltroPasta.
        connect(a, &QAction::triggered, this, [this, i] { Q_EMIT filtroEscolhido(FiltroPasta(i)); });
        a->setCheckable(true);
        grupoFiltros->addAction(a);
    }
    acao("mn_todos")->setChecked(true);
}

void MenusPrincipal::aplicar(const EstadoComandos& e) {
    // Only the items named here change; this method never disables exit, help, site or about.
    auto ligar = [this](const char* nome, bool ligado) { acao(nome)->setEnabled(ligado); };
    ligar("mn_assinar1", e.assinar);
    ligar("mnuCarimbar", e.carimbar);
    ligar("mnassinarcarimbar1", e.assinarECarimbar);
    ligar("mn_AbrirVerificar1", e.abrir);
    ligar("mnPrVerificar", e.verificar);
    // Views, filters, both panels and properties all follow e.pasta: with no folder tab, none of
    // them can act.
    for (const char* n : kNomesModos1) ligar(n, e.pasta);
    for (const char* n : kNomesModos2) ligar(n, e.pasta);
    for (const auto& f : kFiltrosPasta) ligar(f.nomeObjeto, e.pasta);
    ligar("mn_documentos_assinados1", e.pasta);
    ligar("mn_pastas1", e.pasta);
    ligar("mn_propriedades1", e.pasta);
    ligar("Certificados1", e.certificados);
    ligar("mn_configuracao1", e.configuracao);
    ligar("mnConfigurador", e.assistente);
    ligar("mnAtualizacao", e.atualizacao);
    ligar("mn_Instala_Certificado1", e.instalarRaiz);
    ligar("mn_Instala_CertificadoICPBrasil1", e.instalarRaiz);
}

// Ticks the same mode in both groups. setChecked does not emit triggered, so mirroring the tab's
// mode sends no modoEscolhido back.
void MenusPrincipal::marcarModo(IAbaPasta::ModoExibicao modo) {
    const int i = static_cast<int>(modo);
    acao(kNomesModos1[i])->setChecked(true);
    acao(kNomesModos2[i])->setChecked(true);
}

// The same holds for the filters: ticking sends no filtroEscolhido.
void MenusPrincipal::marcarFiltro(FiltroPasta filtro) { acao(kFiltrosPasta[filtro].nomeObjeto)->setChecked(true); }

void MenusPrincipal::mudeIdioma() {
    // Menu titles come from menus_, item captions from acoes_.
    auto rotular = [this](const char* nome, const txt::TTextoIdioma& e) { acao(nome)->setText(t(e)); };
    auto rotularMenu = [this](const char* nome, const txt::TTextoIdioma& e) {
        menus_.at(QString::fromLatin1(nome))->setTitle(t(e));
    };
    rotular("Certificados1", txt::txtCertificado);
    rotularMenu("mn_arquivo1", txt::txtMenuArquivo);
    rotular("mn_sair1", txt::txtMenuFechar);
    rotularMenu("mn_exibir1", txt::txtMenuExibir);
    rotular("mn_documentos_assinados1", txt::txtDocumentosAssinados);
    rotular("mn_pastas1", txt::txtDiretorio);
    const txt::TTextoIdioma* modos[] = {&txt::txtIconesGrandes, &txt::txtIconesPequenos, &txt::txtLista,
                                        &txt::txtDetalhes};
    for (int i = 0; i < 4; ++i) {
        rotular(kNomesModos1[i], *modos[i]);
        rotular(kNomesModos2[i], *modos[i]);
    }
    rotular("mnConfigurador", txt::txtAssistenteConfiguracao);
    rotular("mnAtualizacao", txt::txtVerificarAtualizacoes);
    rotularMenu("mn_signer1", txt::txtMenuSigner);
    rotular("mn_assinar1", txt::txtAssinar);
    // The sign-and-stamp caption comes from textoItemAssinarECarimbar rather than from a single
    // text of the table.
    acao("mnassinarcarimbar1")->setText(textoItemAssinarECarimbar());
    rotular("mnuCarimbar", txt::txtCarimbar);
    rotular("mn_AbrirVerificar1", txt::txtAbrir);
    rotular("mnPrVerificar", txt::txtVerificar);
    rotular("mn_propriedades1", txt::txtPropriedades);
    rotular("mn_configuracao1", txt::txtConfiguracao);
    rotularMenu("mn_idioma1", txt::txtIdioma);
    rotularMenu("mn_ajuda1", txt::txtMenuAjuda);
    rotular("mn_ajuda2", txt::txtMenuAjuda);
    rotular("mn_site_orv1", txt::txtSiteOrv);
    rotular("mn_sobre1", txt::txtSobre);
    rotular("mn_Instala_Certificado1", txt::txtInstalaCertificadoOrv);
    rotular("mn_Instala_CertificadoICPBrasil1", txt::txtInstalaCertificadoICPBrasil);
    // Filter captions take the menu suffix, which textoMenuFiltro adds after the name.
    for (int i = 0; i < 5; ++i) acao(kFiltrosPasta[i].nomeObjeto)->setText(textoMenuFiltro(FiltroPasta(i)));
}

}  // namespace orv::desktop::ui
