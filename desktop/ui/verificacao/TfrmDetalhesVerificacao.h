#pragma once
// TfrmDetalhesVerificacao ("Detalhes da Assinatura"): the results of one
// verification. The signatures tree (tvCertificados); for the selected
// signature its five verdicts (treeAssinatura), its certification path from
// the root down to the signer with the checker's level per certificate
// (tvCaminho) and the messages of the selected path certificate (mmStatus),
// the signer certificate's details and the comment (mmDetalhesAss) and the
// dates (mmDataHora). From it the user shows a certificate or a CRL, installs
// CRLs from a file or by download, opens the time-stamp details and shows the
// verification report.
//
// The result list belongs to the verification driver and must outlive the
// window's use; the window never frees it. Shown modally through the modal
// runner by the verification flow and by the signatures panel.

#include <QDialog>

#include <memory>
#include <vector>

#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/ui/verificacao/ModeloVerificacao.h"
#include "desktop/ui/verificacao/ServicosVerificacao.h"

class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv::desktop::ui {

class TfrmDetalhesVerificacao final : public QDialog {
    Q_OBJECT
public:
    // The role under which every tree item keeps its state image number.
    static constexpr int kPapelImagem = Qt::UserRole + 1;

    TfrmDetalhesVerificacao(const TOrvVerificadora::ListaAssinaturas* lista, QWidget* dono,
                            ServicosVerificacao servicos = {});
    ~TfrmDetalhesVerificacao() override;

    // Takes a new result list (not owned) and fills the signatures tree again.
    void setAssinaturas(const TOrvVerificadora::ListaAssinaturas* lista);
    // Shows fixed models without results (the gallery): nothing that needs
    // a server is offered.
    void setModelos(std::vector<ModeloAssinatura> modelos);
    // CRLs were installed by download.
    bool isAlterado() const { return alterado_; }
    void mudeIdioma();

    // The user's actions.
    void selecionarAssinatura(int indice);
    void selecionarCaminho(int no);  // 0 is the root
    int assinaturaSelecionada() const { return selecionada_; }
    void exibirCertificado();
    void abrirLCR();
    void baixarLCRs();
    void visualizarLCR();
    void mostrarCarimbo();
    void relatorio();

    // Escape and the window's close button close with the cancel result, as "Fechar" does.
    void reject() override { done(2); }

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void construir();
    void criarRotulos();
    void criarArvores();
    void criarMemos();
    void criarBotoes();
    void montarLayout();
    void ligarSinais();
    void preencherAssinaturas();
    void tvCertificadosClick(QTreeWidgetItem* item);
    void tvCaminhoClick(QTreeWidgetItem* item);
    TOrvCertificadoCadeia* elementoSelecionado() const;
    const TOrvAssinaturaDigital* resultadoSelecionado() const;

    ServicosVerificacao servicos_;
    const TOrvVerificadora::ListaAssinaturas* lista_ = nullptr;
    std::vector<ModeloAssinatura> modelos_;
    int selecionada_ = -1;
    int noCaminho_ = -1;
    bool alterado_ = false;

    QLabel* lbAssinadoPor;
    QLabel* lbDetalhesAss;
    QLabel* lbCaminho;
    QLabel* lbStatusCert;
    QLabel* lbDataHora;
    QLabel* lblDetalhesAssinatura;
    QTreeWidget* tvCertificados;
    QTreeWidget* tvCaminho;
    QTreeWidget* treeAssinatura;
    QPlainTextEdit* mmStatus;
    QPlainTextEdit* mmDataHora;
    QTextEdit* mmDetalhesAss;
    QPushButton* btExibirCert;
    QPushButton* btnInstalaCRL;
    QPushButton* btnVisualizarLCR;
    QPushButton* btnCarimbo;
    QPushButton* btnRelatorio;
    QToolButton* btnRelatorio2;
    QPushButton* btn_fechar;
    QMenu* popupCRL;
    QAction* AbrirLCR1;
    QAction* Download1;
};

}  // namespace orv::desktop::ui
