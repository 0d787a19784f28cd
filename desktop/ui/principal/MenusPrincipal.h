#pragma once
// MenusPrincipal: the main window's menu bar `MainMenu1` (File, View,
// Signer, Help) and its two drop-downs, `bsPopupMenu_Pasta` (view modes) and
// `bsPopupMenu_Filtro` (filters), which the toolbar's view and filter buttons
// open. It builds every item under its component name with its shortcut,
// relabels them in IdiomaAtual, ticks the view mode and filter in force and
// enables the items from the window's EstadoComandos. A chosen item becomes
// one of its signals; it acts on nothing itself. The language submenu
// `mn_idioma1` is left empty for the language switch to fill.

#include <QObject>

#include <map>

#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/principal/ComandosPrincipal.h"
#include "desktop/ui/principal/FiltrosPasta.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace orv::desktop::ui {

class MenusPrincipal final : public QObject {
    Q_OBJECT
public:
    // The menus go into `barra`; the items and drop-downs belong to `dono`
    // (the window), as their shortcuts act there.
    MenusPrincipal(QMenuBar& barra, QWidget& dono);

    QMenu* menuModos() const { return bsPopupMenu_Pasta; }
    QMenu* menuFiltros() const { return bsPopupMenu_Filtro; }
    QMenu* menuIdioma() const { return menuIdioma_; }

    void aplicar(const EstadoComandos& estado);
    void mudeIdioma();
    // Ticks both items of `modo`, and the item of `filtro`.
    void marcarModo(IAbaPasta::ModoExibicao modo);
    void marcarFiltro(FiltroPasta filtro);

Q_SIGNALS:
    void comando(orv::desktop::ui::ComandoPrincipal comando);
    void modoEscolhido(orv::desktop::ui::IAbaPasta::ModoExibicao modo);
    void filtroEscolhido(orv::desktop::ui::FiltroPasta filtro);
    void painelRepositorioMarcado(bool visivel);
    void painelExplorarMarcado(bool visivel);

private:
    QMenu* novoMenu(QMenu* pai, const char* nome);
    QAction* novaAcao(QMenu* menu, const char* nome);
    QAction* novoComando(QMenu* menu, const char* nome, ComandoPrincipal c);
    QAction* acao(const char* nome) const;
    void criarMenuArquivo();
    void criarMenuExibir();
    void criarMenuSigner();
    void criarMenuAjuda();
    void criarMenuFiltros();

    QMenuBar& barra_;
    QWidget& dono_;
    QMenu* bsPopupMenu_Pasta = nullptr;
    QMenu* bsPopupMenu_Filtro = nullptr;
    QMenu* menuIdioma_ = nullptr;
    std::map<QString, QAction*> acoes_;
    std::map<QString, QMenu*> menus_;
};

}  // namespace orv::desktop::ui
