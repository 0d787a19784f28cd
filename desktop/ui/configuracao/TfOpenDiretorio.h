#pragma once
// TfOpenDiretorio: the small folder picker of the wizard and the
// configuration window: a folder tree and a hidden edit `edtSelecao` that
// carries the result ("Ok" or a double click: the tree's folder; "Cancelar"
// or Escape: empty).
//
// `escolherPasta` is how the windows ask for a folder: through the file
// choosers when the program gave them (tests script them), else this picker
// through the modal runner.

#include <QDialog>

#include <optional>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace orv::ui {
class DialogosArquivo;
}

namespace orv::desktop::ui {

class TfOpenDiretorio final : public QDialog {
    Q_OBJECT
public:
    explicit TfOpenDiretorio(QWidget* dono = nullptr);

    // Activation: the texts, the starting folder expanded and selected, the
    // focus on the tree.
    void ativar(const QString& inicial = QString());
    QString getSelecao() const;
    void selecionarPasta(const QString& pasta);
    void confirmar();

protected:
    void reject() override;

private:
    QLabel* lblTitulo = nullptr;
    QTreeView* lstDiretorio = nullptr;
    QFileSystemModel* modelo_ = nullptr;
    QLineEdit* edtSelecao = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancelar = nullptr;
};

// The folder the user chose (no trailing separator), or nothing.
std::optional<QString> escolherPasta(QWidget* pai, orv::ui::DialogosArquivo* dialogos, const QString& inicial);

}  // namespace orv::desktop::ui
