#pragma once
// TfrmOrientacao: the configuration wizard the help menu opens. Eight
// pages (welcome, signing certificate, time-stamp authentication, time-stamp
// servers, clock, signed files, proxy, end) walked with "Avançar" and
// "Voltar"; "Concluir" writes OrvSigner.ini and the clock section of
// OrvSincronizer.ini (the user's copies) and reads the start-up values
// again. A confirmed "Cancelar" still marks the wizard as done (Config "1").
//
// The proxy password edit is masked; the password is never shown or put
// into a message.

#include "desktop/ui/configuracao/GruposControles.h"
#include "desktop/ui/configuracao/DependenciasConfiguracao.h"
#include "desktop/ui/configuracao/ServidoresCarimbo.h"

#include <QDialog>

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace orv::ini {
class ProfileFile;
}

namespace orv::desktop::ui {

class TfrmSelCertificado;

class TfrmOrientacao final : public QDialog {
    Q_OBJECT
public:
    enum Pagina : int {
        tbBemVindo = 0, tbAssinatura, tbCarimboTempo, tbServidor, tbHorario, tbArquivos, tbRede, tbConcluir
    };

    explicit TfrmOrientacao(const DependenciasConfiguracao& deps, QWidget* pai = nullptr);
    ~TfrmOrientacao() override;

    void mudaIdioma();
    int paginaAtual() const { return pagina_; }
    void irPara(int pagina);  // shows a page as it is (the gallery)
    bool passoMarcado(int passo) const;  // 1-6

    // The buttons, callable from tests.
    void avancar();
    void voltar();
    void cancelar();
    void selecionarCertificadoAssinatura();
    void selecionarCertificadoAutenticacao();
    void adicionarServidor();
    void removerServidor();
    void selecionarPasta();

private:
    QWidget* pagina(QWidget* conteudo, const char* nome);
    QWidget* montarBemVindo();
    QWidget* montarAssinatura();
    QWidget* montarCarimbo();
    QWidget* montarServidor();
    QWidget* montarHorario();
    QWidget* montarArquivos();
    QWidget* montarRede();
    QWidget* montarConcluir();
    void carregar();
    void carregarAssinatura(const orv::ini::ProfileFile& ini);
    void carregarAutenticacao(const orv::ini::ProfileFile& ini);
    void carregarServidores(const orv::ini::ProfileFile& ini);
    void salvar();
    void marcarPasso(int passo);
    bool perguntar(const QString& pergunta);
    TfrmSelCertificado* seletor();
    void mostrarCertificadoAssinatura();

    DependenciasConfiguracao deps_;
    int pagina_ = 0;
    std::shared_ptr<TOrvCertificado> certAssinatura_;
    std::shared_ptr<TOrvCertificado> certAutenticacao_;
    std::unique_ptr<TfrmSelCertificado> frmSeletor_;

    QLabel* lblPassos = nullptr;
    QListWidget* chkOrientacao = nullptr;
    QLabel* lblTituloPagina = nullptr;
    QStackedWidget* pgOrientacao = nullptr;
    QPushButton* btnVoltar = nullptr;
    QPushButton* btnAvancar = nullptr;
    QPushButton* btnCancelar = nullptr;
    // 0
    QLabel* lblBemVindo = nullptr;
    QLabel* lblSoftware = nullptr;
    QLabel* lblInstrucoes = nullptr;
    // 1
    QLabel* lblExplicaAssinatura = nullptr;
    QGroupBox* rgCertificadoAssinatura = nullptr;
    // rbEscolherSempre, rbPreSelecionar, edtNomeAmigavel and bt_selecionar2.
    CamposCertificadoAssinatura assinatura_;
    QToolButton* btAjuda1 = nullptr;
    QToolButton* btAjuda2 = nullptr;
    QLabel* pnAjuda1 = nullptr;
    QLabel* pnAjuda2 = nullptr;
    // 2
    QLabel* lblExplicaCarimbo = nullptr;
    // rbNaoAutenticar, rbMesmoCertificado, rbCertificadoFixo,
    // edtNomeCertAutenticacao and btnSelecionarAutentica.
    CamposAutenticacao autenticacao_;
    // 3
    QLabel* lblExplicaServidor = nullptr;
    // lstServidorCarimbo, the name, URL and port edits, btnAddServidorSCT
    // and btnRemoverServidorSCT.
    CamposServidoresCarimbo servidores_;
    // 4
    QLabel* lblExplicaHorario = nullptr;
    CamposSincronismo sincronismo_;
    // 5
    QLabel* lblExplicaArquivos = nullptr;
    // rbPastaCorrente, rbUsarPasta, edtRepositorio and bt_selecionar1.
    CamposPasta pasta_;
    // 6
    QLabel* lblExplicaRede = nullptr;
    CamposProxy proxy_;
    // 7
    QLabel* lblConcluir = nullptr;
};

}  // namespace orv::desktop::ui
