#pragma once
// The time-stamping server list as every window of the group shows it: a
// grid of name, host and port (the TSPK1..TSPK20 sections of OrvSigner.ini),
// and, where the list is edited (the server list window and the wizard), the
// name, host and port edits under their labels with the add and remove
// buttons. The controls keep each window's component names and their order
// (the tab order).

#include <QString>

#include <optional>
#include <utility>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

namespace orv::configuracao {
class TOrvConfiguracaoProtocolacao;
}
namespace orv::idioma {
struct TTextoIdioma;
}
namespace orv::ini {
class ProfileFile;
}

namespace orv::desktop::ui {

// The grid's columns: the name `larguraNome` wide, the host taking the rest,
// the port as wide as its contents.
void configurarGradeServidores(QTreeWidget* grade, int larguraNome);
// The servers of the file that have a host, in their order.
void preencherServidores(QTreeWidget* grade, const orv::configuracao::TOrvConfiguracaoProtocolacao& p);
// The first row current, when there is one.
void selecionarPrimeiro(QTreeWidget* grade);
// TSPK1..TSPK20 from the grid's rows (empty past its end); `comMarca` also
// writes each row's mark ("checked": "0" marked, "1" not).
void gravarServidores(orv::ini::ProfileFile& ini, const QTreeWidget* grade, bool comMarca);

struct CamposServidoresCarimbo {
    // The component names of the controls that differ between the windows.
    struct Nomes {
        const char* grade;
        const char* lblHost;
        const char* edtHost;
        const char* adicionar;
        const char* remover;
    };
    struct Medidas {
        int larguraNome;   // the name column
        int larguraPorta;  // the port edit, at the most
    };

    QTreeWidget* grade = nullptr;
    QLabel* lblNome = nullptr;
    QLabel* lblHost = nullptr;
    QLabel* lblPorta = nullptr;
    QLineEdit* edtNome = nullptr;
    QLineEdit* edtHost = nullptr;
    QLineEdit* edtPorta = nullptr;
    QPushButton* adicionar = nullptr;
    QPushButton* remover = nullptr;

    // Makes the controls in `pai` and adds them to `coluna`: the grid
    // (stretching), the edits under their labels, the buttons at the right.
    void montar(QWidget* pai, QVBoxLayout* coluna, const Nomes& nomes, const Medidas& medidas);
    // `porta`: the port's caption (label and column title).
    void mudaIdioma(const orv::idioma::TTextoIdioma& porta) const;
    // The edits emptied, the port back to 318.
    void limpar() const;
    // The list holds as many servers as the file keeps.
    bool listaCheia() const;
    // The first edit whose value is too long or not a port, with its message.
    std::optional<std::pair<QString, QLineEdit*>> validar() const;
};

}  // namespace orv::desktop::ui
