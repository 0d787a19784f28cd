#pragma once
// IdiomaPrincipal: the main window's language switch. It fills the language
// menu with its three items (`mn_portugues1`, `mn_ingles1`, `mn_espanhol1`,
// each with its flag: in colour when ticked, in greys otherwise), sets the
// language the user picks for the program and Qt's own dialogs, and writes
// the language in force to `[Geral] Idioma` of the program's settings file.
// The window relabels itself and its tabs when `idiomaEscolhido` arrives.

#include <QObject>

class QAction;
class QMenu;

namespace orv::ui {
class CaixaMensagem;
}

namespace orv::desktop::ui {

class IdiomaPrincipal final : public QObject {
    Q_OBJECT
public:
    // The items go into `menu`; `caixa` says why the settings file could not
    // be written.
    IdiomaPrincipal(QMenu& menu, orv::ui::CaixaMensagem& caixa, QObject* parent = nullptr);

    // Language 1, 2 or 3, as the items do: sets IdiomaAtual and Qt's
    // translations, then `idiomaEscolhido`, then writes it to the settings.
    void selecionar(int idioma);
    // The items' captions in IdiomaAtual and its item ticked with the flags
    // redrawn.
    void mudeIdioma();

Q_SIGNALS:
    void idiomaEscolhido(int idioma);

private:
    void gravar();

    orv::ui::CaixaMensagem& caixa_;
    QAction* itens_[3] = {};
};

}  // namespace orv::desktop::ui
