#pragma once
// Where signed files go, as the configuration window's "Geral" page and the
// wizard's files page both ask it: beside the document, or in this folder
// (an edit and its "Selecionar" button). The controls keep each window's
// component names and their order (the tab order).

class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace orv::ui {
class DialogosArquivo;
}

namespace orv::desktop::ui {

struct CamposPasta {
    QRadioButton* pastaCorrente = nullptr;
    QRadioButton* usarPasta = nullptr;
    QLineEdit* edtRepositorio = nullptr;
    QPushButton* bt_selecionar1 = nullptr;

    // Makes the controls in `pai` and lays them out in `grade`; the radio
    // buttons under the names given.
    void montar(QWidget* pai, QGridLayout* grade, const char* nomeCorrente, const char* nomeUsar);
    void mudaIdioma() const;
    // The folder picker, opened at the edit's folder: a folder chosen goes
    // into the edit, ending in '/', and "use this folder" is checked.
    void escolher(QWidget* dono, orv::ui::DialogosArquivo* dialogos) const;
};

}  // namespace orv::desktop::ui
