/*
 * Declares the dialog through which a caller gets a time-stamping server and, optionally, a
 * certificate for authenticating the request, behind the ISelecaoCarimbo interface. The public
 * handlers fill the cached name, host, port, certificate and authentication flag, and the getters
 * only read those fields back. The server list and the certificate chooser are child windows it
 * owns. The controls are plain pointers set when the sections are built, and the warning panel is
 * a member.
 */
#pragma once
// TfrmTelaSelecaoCarimbo: shown before stamping when no server is
// pre-selected. The user picks the time-stamping server from the list (and
// may edit the list), and may pick a certificate to authenticate the
// request with. Modal result 1: a server was chosen.

#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/configuracao/DependenciasConfiguracao.h"
#include "desktop/ui/configuracao/GruposControles.h"

#include <QDialog>

#include <filesystem>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class QVBoxLayout;

namespace orv::desktop::ui {

class TfrmServidorCarimboTempo;
class TfrmSelCertificado;
class ModeloServidoresCarimbo;

class TfrmTelaSelecaoCarimbo final : public QDialog, public ISelecaoCarimbo {
    Q_OBJECT
public:
    TfrmTelaSelecaoCarimbo(std::filesystem::path caminhoIni, const DependenciasConfiguracao& deps,
                           QWidget* dono = nullptr);
    // Declared out of line because the two unique_ptr members point to types that are only
    // forward-declared here, and a unique_ptr's deleter needs the complete type wherever the
    // destructor is compiled.
    ~TfrmTelaSelecaoCarimbo() override;

    // ISelecaoCarimbo: activation, then the modal run.
    int exibir() override;
    // Until a handler or the setter changes them, host_ is an empty QString, porta_ is 0 and
    // autenticada_ is false.
    QString getHost() const override { return host_; }
    int getPorta() const override { return porta_; }
    QString getNome() const { return nome_; }
    bool isRequisicaoAutenticada() const override { return autenticada_; }
    // Hands out a shared_ptr to the same certificate object the dialog holds, so the caller shares
    // ownership of it.
    std::shared_ptr<TOrvCertificado> getCertificadoAutenticacao() const override { return certificado_; }
    void setCertificadoAutenticacao(std::shared_ptr<TOrvCertificado> certificado) override;

    void ativar();
    // The handlers, callable from tests.
    void configurarServidores();
    void alterarCertificado();
    void visualizarCertificado();
    void alternarPainelCertificado();
    void selecionarServidor();
    bool painelCertificadoAberto() const;
    QString mensagemAdvertencia() const;

private:
    void montarServidores(QVBoxLayout* raiz);
    void montarCertificado(QVBoxLayout* raiz);
    void montarRodape(QVBoxLayout* raiz);

    std::filesystem::path caminhoIni_;
    // Held by value, so the dialog keeps its own DependenciasConfiguracao for its whole life.
    DependenciasConfiguracao deps_;
    QString nome_;
    QString host_;
    int porta_ = 0;
    std::unique_ptr<TfrmServidorCarimboTempo> frmServidores_;
    std::unique_ptr<TfrmSelCertificado> frmSeletor_;
    // Null until a certificate is set or chosen; the getter returns it as it stands.
    std::shared_ptr<TOrvCertificado> certificado_;
    bool autenticada_ = false;

    QLabel* lblTitulo = nullptr;
    QGroupBox* gbServidores = nullptr;
    ModeloServidoresCarimbo* modeloServidores_ = nullptr;
    QTreeView* grdServidorCarimboTempo = nullptr;
    QPushButton* btnConfigServidores = nullptr;
    QPushButton* pnCertificado = nullptr;
    QGroupBox* gpbConfigAutenticacao = nullptr;
    QLabel* lblCertificadoAtual = nullptr;
    QLineEdit* edtNomeCertAutenticacao = nullptr;
    QPushButton* btSelecionar3 = nullptr;
    QPushButton* bsSkinButton1 = nullptr;
    QPushButton* btnSelecionarServidor = nullptr;
    QPushButton* btnCancelar = nullptr;
    PainelAdvertencia advertencia_;
};

}  // namespace orv::desktop::ui
