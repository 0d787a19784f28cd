#pragma once
// The control groups that more than one configuration window shows, each
// with its texts and, where the windows agree, its reading and writing of
// the settings: the signed-files folder, the proxy, the clock
// synchronisation and the warning panel. A window owns each group it shows
// by value; the group makes its controls in the window's widgets, under the
// component names and in the order (the tab order) the window always had.

#include <QString>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace orv::ini {
class ProfileFile;
}

namespace orv::ui {
class DialogosArquivo;
}

namespace orv::desktop::ui {

// Where signed files go, as the configuration window's "Geral" page and the
// wizard's files page both ask it: beside the document, or in this folder
// (an edit and its "Selecionar" button). The controls keep each window's
// component names and their order (the tab order).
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

// The proxy controls, as the configuration window's "Geral" page and the
// wizard's network page both show them: the "use a proxy" check box, then
// server, port, user and password under their labels. Each window places the
// check box itself and hands the grid the fields go into; the controls keep
// their component names and their order (the tab order).
//
// The password edit is masked and has no context menu: the password is never
// shown or copied out of it.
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

// The clock-synchronisation choices, as the configuration window's "Hora na
// Internet" page and the wizard's clock page both show them: never, at start,
// only before signing, or every so many minutes. Modes 1 to 4, the values of
// "Tipo Sincronismo" in OrvSincronizer.ini; 0 is none chosen. The controls
// keep their component names and their order (the tab order).
struct CamposSincronismo {
    QRadioButton* radioNunca = nullptr;
    QRadioButton* radioIniciar = nullptr;
    QRadioButton* radioDocumentos = nullptr;
    QRadioButton* radioPeriodico = nullptr;
    QSpinBox* edtPeriodo = nullptr;
    QLabel* lblMinutos = nullptr;
    QButtonGroup* grupo = nullptr;  // ids: the modes

    // Makes the controls in `pai` and lays them out in `grade`, the minutes
    // label under the component name `nomeMinutos`. A period of 0 minutes
    // becomes 1.
    void montar(QWidget* pai, QGridLayout* grade, const char* nomeMinutos);
    void mudaIdioma() const;

    void setModo(int modo) const;
    int modo() const;
};

// The signing certificate choice, as the configuration window's "Certificado
// de Assinatura" page and the wizard's signing page both ask it: choose the
// certificate at each signing, or use this one (its name, read-only, and its
// "Selecionar" button). The group makes the controls, in the order (the tab
// order) both windows had, under each window's names for the two choices;
// each window lays them out with what it adds around them.
struct CamposCertificadoAssinatura {
    struct Nomes {
        const char* escolherSempre;
        const char* preSelecionar;
    };
    QRadioButton* escolherSempre = nullptr;
    QRadioButton* preSelecionar = nullptr;
    QLineEdit* edtNomeAmigavel = nullptr;
    QPushButton* bt_selecionar2 = nullptr;

    void montar(QWidget* pai, const Nomes& nomes);
    void mudaIdioma() const;
    // The fixed certificate is chosen.
    bool fixo() const;
};

// How time-stamp requests authenticate, as the configuration window's
// authentication tab and the wizard's time-stamp page both ask it: not at
// all, with the signing certificate, or with this certificate (its name,
// read-only, and its "Selecionar" button). Modes 0, 1 and 2, the values of
// [Autenticacao] EscolherCertificado. The controls keep each window's
// component names and their order (the tab order).
struct CamposAutenticacao {
    struct Nomes {
        const char* naoAutenticar;
        const char* mesmoCertificado;
        const char* certificadoFixo;
        const char* selecionar;
    };
    QRadioButton* naoAutenticar = nullptr;
    QRadioButton* mesmoCertificado = nullptr;
    QRadioButton* certificadoFixo = nullptr;
    QLineEdit* edtNomeCertAutenticacao = nullptr;
    QPushButton* selecionar = nullptr;
    QButtonGroup* grupo = nullptr;  // ids: the modes

    void montar(QWidget* pai, const Nomes& nomes);
    void mudaIdioma() const;
    // 2 the fixed certificate, 1 the signing one, 0 none.
    int modo() const;
    // Any value other than 0 and 2 reads as 1, as the settings file's does.
    void setModo(int modo) const;
};

// The warning panel under a window's controls (panelAdvertencia with its
// message lblMensagem): hidden until a check fails, then yellow with the
// reason, in the window instead of a message box.
struct PainelAdvertencia {
    QFrame* panelAdvertencia = nullptr;
    QLabel* lblMensagem = nullptr;

    // Made hidden in `pai`; `quebrar`: a long message wraps.
    void montar(QWidget* pai, bool quebrar);
    void mostrar(const QString& mensagem) const;
    void esconder() const;
    // Empty while hidden.
    QString mensagem() const;
};

}  // namespace orv::desktop::ui
