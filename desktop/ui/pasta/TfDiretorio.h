#pragma once
// TfDiretorio: the folder tab, the main window's first tab. A folder tree
// beside a file list over one QFileSystemModel, an editable path box above
// the list, a status line (last selected file, today's date, the filter) and
// the list's popup menu. The main window's sign, stamp, open and verify
// commands act on the files selected here; the tab tells the main window
// when the selection holds a file that is not a signature, so that stamping
// and verifying are offered only for signatures.

#include <QDate>
#include <QModelIndex>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/pasta/MensagemEmail.h"

class QAbstractItemView;
class QAction;
class QFileSystemModel;
class QGroupBox;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QModelIndex;
class QSortFilterProxyModel;
class QStackedWidget;
class QTreeView;

namespace orv::ui {
class CaixaMensagem;
}

namespace orv::desktop::ui {

class TfDiretorio final : public QWidget, public IAbaPasta {
    Q_OBJECT
public:
    TfDiretorio(IJanelaPrincipal& principal, orv::ui::CaixaMensagem& caixa, QWidget* pai = nullptr);
    ~TfDiretorio() override;

    // IAbaPasta
    QWidget* widget() override { return this; }
    void mudeIdioma() override;
    void setModoExibicao(ModoExibicao modo) override;
    void setFiltro(const QString& filtro, const QString& rotulo) override;
    void setPainelRepositorioVisivel(bool visivel) override;
    bool isPainelRepositorioVisivel() const override;
    void setPainelExplorarVisivel(bool visivel) override;
    bool isPainelExplorarVisivel() const override;
    QString pastaAtual() const override;
    QStringList arquivosSelecionados() const override;
    bool haSelecao() const override;
    bool listaComFoco() const override;
    void executarPadrao() override;
    void mostrarPropriedades() override;

    // Shows `pasta` in the tree, the path box and the list.
    void abrirPasta(const QString& pasta);
    // Selects these entries of the current folder (names or full paths),
    // the last one current; entries not yet listed are selected once the
    // folder is read.
    void selecionar(const QStringList& nomes);
    ModoExibicao modoExibicao() const { return modo_; }
    // Today's date in the status line (the gallery fixes it).
    void setDataAtual(const QDate& data);
    // Prepares the e-mail message of the selected files ("Send to / Mail
    // recipient"); the .eml written, or nothing.
    std::optional<QString> enviarParaCorreio();
    void setEntregaEmail(EntregaEmail entrega) { entregaEmail_ = std::move(entrega); }
    QMenu* menuPopup() const { return PopupMenu2; }
    // True when the last selection held a file that is not a signature.
    bool selecaoComNaoAssinatura() const { return naoAssinatura_; }

signals:
    // The list has read the folder it shows.
    void pastaCarregada(const QString& pasta);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // The construction's steps: the file model, the folder tree, the file
    // views, the status bar, the popup menu and the wiring.
    void criarModelo();
    void criarPainelExplorar();
    void criarPainelRepositorio();
    void configurarVisoes();
    QWidget* criarBarraStatus();
    void criarMenuPopup();
    void ligarSinais();
    void ShellListViewSelectItem();
    void ShellListViewDblClick(const QModelIndex& indice);
    void aplicarSelecaoPendente();
    QAbstractItemView* listaAtiva() const;
    // The selected rows of the list's folder, each once, in no set order.
    std::vector<QModelIndex> linhasSelecionadas() const;

    IJanelaPrincipal& principal_;
    orv::ui::CaixaMensagem& caixa_;
    EntregaEmail entregaEmail_;

    QFileSystemModel* modelo_;
    QSortFilterProxyModel* soPastas_;
    QItemSelectionModel* selecao_;

    QGroupBox* PanelExplorar;
    QTreeView* DirectoryListBox;
    QGroupBox* PanelRepositorio;
    QLineEdit* JamShellCombo1;
    QStackedWidget* ShellListView;
    QListView* lvIcones;
    QTreeView* lvDetalhes;
    QLabel* edtArquivo;
    QLabel* edtDataHora;
    QLabel* edtFiltros;

    QMenu* PopupMenu2;
    QAction* mn_assinar2;
    QAction* mn_assinar_carimbar;
    QAction* mnCarimbar;
    QAction* mn_AbrirVerificar2;
    QAction* Verificar1;
    QMenu* mn_enviar_para1;
    QAction* mn_correio1;
    QAction* mn_propriedades2;

    ModoExibicao modo_ = ModoExibicao::Detalhes;
    QString rotuloFiltro_;
    QStringList selecaoPendente_;
    bool naoAssinatura_ = false;
};

}  // namespace orv::desktop::ui
