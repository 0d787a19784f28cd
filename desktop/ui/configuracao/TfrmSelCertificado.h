#pragma once
// TfrmSelCertificado: the certificates of the user's personal store ("MY",
// token certificates included once they are linked there) in a list under
// one of four filters, with the selected certificate's ICP-Brasil type,
// usages, personal data and certification path, each path certificate with
// the ICP-Brasil checker's verdict. Mode 0 only shows; modes 1 (signing) and
// 2 (authenticating time-stamp requests) choose one, asking first when the
// checker finds nonconformities (TfrmFinalidades). "Instalar a LCR" installs
// the CRLs the selected certificate's path lacks.
//
// The store is read when the chooser is made and again at each showing, so
// a certificate linked meanwhile (a token inserted) appears. Every server
// call goes through the wrappers; this window opens no store itself.

#include "desktop/core/icpbrasil/TVerificaICPBrasil.h"
#include "desktop/core/services/Internet.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/configuracao/DependenciasConfiguracao.h"
#include "desktop/ui/configuracao/ModeloCertificados.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QGroupBox;
class QSplitter;
class QVBoxLayout;

namespace orv::ui {
class CaixaMensagem;
}

namespace orv::desktop {
class TOrvRepositorio;
}

namespace orv::desktop::ui {

class TfrmCarregando;
class TfrmFinalidades;

// The store could not be opened or read: "Erro desconhecido ao inicializar
// repositório" (callers show their own message).
class ErroInicializarRepositorio : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TfrmSelCertificado final : public QDialog, public ISeletorCertificado {
    Q_OBJECT
public:
    enum Modo : int { mdVisualizar = 0, mdAssinatura = 1, mdAutenticacao = 2 };
    enum Filtro : int { ftICPBrasil = 0, ftOrv = 1, ftValidos = 2, ftQualquer = 3 };

    // What the list, the path tree and the details show, as values: the
    // chooser computes them from the wrappers; the gallery gives fixed ones.
    using LinhaCertificado = ui::LinhaCertificado;
    struct NoCaminho {
        QString legenda;
        int icone = 2;
        QStringList status;
    };
    // A chooser without a store, showing only what it is given.
    struct SemRepositorio {};

    // Opens the store (0 "MY") and reads every certificate; raises
    // ErroInicializarRepositorio.
    explicit TfrmSelCertificado(const DependenciasConfiguracao& deps, QWidget* pai = nullptr, int tipoRepositorio = 0);
    TfrmSelCertificado(const DependenciasConfiguracao& deps, QWidget* pai, SemRepositorio);
    void exibirLinhas(const std::vector<LinhaCertificado>& linhas);
    void exibirCaminho(const std::vector<NoCaminho>& nos);
    void exibirDetalhes(const QString& html);
    ~TfrmSelCertificado() override;

    // ISeletorCertificado: sets the mode, reads the store again, runs the
    // activation steps and shows the chooser modally.
    int exibir(int modo) override;
    std::shared_ptr<TOrvCertificado> getCertificadoSelecionado() const override { return escolhido_; }
    void setCertificadoSelecionado(std::shared_ptr<TOrvCertificado> certificado) override {
        escolhido_ = std::move(certificado);
    }

    void setModo(int modo) { modo_ = modo; }
    int getModo() const { return modo_; }
    // The activation steps: texts, no selection, the mode's buttons and
    // title, the stored filter (which rebuilds the list).
    void ativar();
    void mudaIdioma();
    // The mode's buttons, title and label.
    void aplicarModo();

    // What the list shows, in list order; the certificate whose path and
    // details are shown (null when none).
    const std::vector<std::shared_ptr<TOrvCertificado>>& certificadosExibidos() const { return exibidos_; }
    const std::vector<std::shared_ptr<TOrvCertificado>>& todosCertificados() const { return todos_; }
    TOrvCertificado* certificadoEmFoco() const { return emFoco_.get(); }
    const TVerificaICPBrasil& verificador() const { return verificador_; }

    // The commands of the buttons, callable from tests.
    void selecionarItem(int indice);
    void exibirCertificado();
    void exibirLCR();
    void instalarLCR();
    void atualizarListaCertificados();
    void selecionar();

private:
    void montar();
    void montarTopo(QVBoxLayout* raiz);
    void montarLista(QSplitter* divisor);
    QWidget* montarDetalhes(QSplitter* divisor);
    void montarRodape(QVBoxLayout* raiz);
    void conectar();
    void carregarCertificados();
    void reabrirRepositorio();
    void reconstruirLista(int filtro);
    // The loading window with "Carregando Certificados", shown and painted.
    void mostrarCarregando();
    bool isICPBrasil(TOrvCertificado& c);
    void preencherCaminho();
    void mostrarStatusNo(QTreeWidgetItem* no);
    void preencherDetalhes();
    orv::ui::CaixaMensagem& caixa();

    DependenciasConfiguracao deps_;
    std::vector<std::shared_ptr<TOrvCertificado>> todos_;
    std::vector<std::shared_ptr<TOrvCertificado>> exibidos_;
    std::shared_ptr<TOrvCertificado> emFoco_;     // the list's selected certificate
    std::shared_ptr<TOrvCertificado> escolhido_;  // the chosen one
    std::vector<TOrvCertificado*> caminho_;       // root first
    std::unique_ptr<TOrvRepositorio> repositorio_;
    int tipoRepositorio_;
    TInternet internet_;
    int modo_ = mdVisualizar;
    TfrmCarregando* carregando_ = nullptr;
    TVerificaICPBrasil verificador_;

    QLabel* lblTitulo = nullptr;
    QLabel* lblVisualizar = nullptr;
    QComboBox* cboFiltroCertificado = nullptr;
    QGroupBox* gbCertificados = nullptr;
    ModeloCertificados* certificados_ = nullptr;  // the list's rows, in exibidos_ order
    QTreeView* lvCertificados = nullptr;
    QLabel* lblDetalhes = nullptr;
    QTreeWidget* tvCaminho = nullptr;
    QLabel* lblStatus = nullptr;
    QTextEdit* mmStatus = nullptr;
    QTextEdit* mmDetalhesAss = nullptr;
    QPushButton* btnInstalaCRL = nullptr;
    QPushButton* btExibirCert = nullptr;
    QPushButton* btAtualizarListaCert = nullptr;
    QPushButton* btSelecionarCert = nullptr;
    QPushButton* btCancelar = nullptr;
    QPushButton* btnVisualizar = nullptr;
    QPushButton* btnLCR = nullptr;
};

}  // namespace orv::desktop::ui
