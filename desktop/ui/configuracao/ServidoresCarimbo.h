#pragma once
// The time-stamping server list as every window of the group shows it: a
// grid of name, host and port (the TSPK1..TSPK20 sections of OrvSigner.ini)
// over a ModeloServidoresCarimbo,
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
class QTreeView;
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

class ModeloServidoresCarimbo;

// A grid named `nome` in `pai` over `modelo`: the name column `larguraNome`
// wide, the host taking the rest, the port as wide as its contents; one row
// selected at a time.
QTreeView* criarGradeServidores(QWidget* pai, const char* nome, ModeloServidoresCarimbo* modelo, int larguraNome);
// The column titles: name, server URL and `porta`.
void titularServidores(ModeloServidoresCarimbo& modelo, const orv::idioma::TTextoIdioma& porta);
// The servers of the file that have a host, in their order.
void preencherServidores(ModeloServidoresCarimbo& modelo, const orv::configuracao::TOrvConfiguracaoProtocolacao& p);
// The current row of `grade`, -1 when none.
int linhaAtual(const QTreeView* grade);
// Row `linha` current and selected (none when out of range).
void selecionarLinha(QTreeView* grade, int linha);
// The first row current, when there is one.
void selecionarPrimeiro(QTreeView* grade);
// TSPK1..TSPK20 from the rows (empty past their end); `comMarca` also writes
// each row's mark ("checked": "0" marked, "1" not).
void gravarServidores(orv::ini::ProfileFile& ini, const ModeloServidoresCarimbo& modelo, bool comMarca);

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

    ModeloServidoresCarimbo* modelo = nullptr;
    QTreeView* grade = nullptr;
    QLabel* lblNome = nullptr;
    QLabel* lblHost = nullptr;
    QLabel* lblPorta = nullptr;
    QLineEdit* edtNome = nullptr;
    QLineEdit* edtHost = nullptr;
    QLineEdit* edtPorta = nullptr;
    QPushButton* adicionar = nullptr;
    QPushButton* remover = nullptr;

    // Makes the controls in `pai` and adds them to `coluna`: the grid
    // (stretching) over a model of its own (`comMarca`: rows with a check
    // box), the edits under their labels, the buttons at the right.
    void montar(bool comMarca, QWidget* pai, QVBoxLayout* coluna, const Nomes& nomes, const Medidas& medidas);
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
