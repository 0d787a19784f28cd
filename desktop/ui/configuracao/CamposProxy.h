#pragma once
// The proxy controls, as the configuration window's "Geral" page and the
// wizard's network page both show them: the "use a proxy" check box, then
// server, port, user and password under their labels. Each window places the
// check box itself and hands the grid the fields go into; the controls keep
// their component names and their order (the tab order).
//
// The password edit is masked and has no context menu: the password is never
// shown or copied out of it.

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace orv::ini {
class ProfileFile;
}

namespace orv::desktop::ui {

struct CamposProxy {
    QCheckBox* chkProxy = nullptr;
    QLabel* lblServidorProxy = nullptr;
    QLabel* lblPortaProxy = nullptr;
    QLabel* lblUsuarioProxy = nullptr;
    QLabel* lblSenhaProxy = nullptr;
    QLineEdit* edServidorProxy = nullptr;
    QLineEdit* edPortaProxy = nullptr;
    QLineEdit* edUsuarioProxy = nullptr;
    QLineEdit* edSenhaProxy = nullptr;

    // Makes the controls in `pai`, the check box first.
    void montar(QWidget* pai);
    // The fields in three rows of `grade` from `linha`: server and port,
    // user, password.
    void dispor(QGridLayout* grade, int linha) const;
    void mudaIdioma() const;

    // The four edits from the [ConfigProxy] section as they stand there.
    void lerCampos(const orv::ini::ProfileFile& ini) const;
    // The whole [ConfigProxy] section: the check box and the four edits.
    void gravar(orv::ini::ProfileFile& ini) const;
};

}  // namespace orv::desktop::ui
