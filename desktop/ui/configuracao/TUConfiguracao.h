#pragma once
// TUConfiguracao: OrvSigner's settings window. The main window keeps one for
// the whole run and reads the signing and stamping options through its
// getters, which read the controls as they stand (live). "Ok" checks every
// field, writes OrvSigner.ini and OrvSincronizer.ini (the user's copies in
// the settings folder), hands the proxy to the main window and asks it to
// apply the new settings. Each showing reads both files again, so
// "Cancelar" discards the edits.
//
// The proxy password is typed into a masked edit, written to the settings
// file (0600 in a 0700 folder) and handed to the main window; it is never
// shown, logged or put into a message.

#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/configuracao/GruposControles.h"
#include "desktop/ui/configuracao/DependenciasConfiguracao.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QWidget;

namespace orv::ini {
class ProfileFile;
}

namespace orv::desktop::ui {

class TfrmSelCertificado;
class TfrmServidorCarimboTempo;
class ModeloServidoresCarimbo;

class TUConfiguracao final : public QDialog, public IConfiguracao {
    Q_OBJECT
public:
    enum Pagina : int { pgGeral = 0, pgAssinatura = 1, pgCarimbo = 2, pgHora = 3, pgAtualizacao = 4 };

    explicit TUConfiguracao(const DependenciasConfiguracao& deps, QWidget* pai = nullptr);
    ~TUConfiguracao() override;

    // IConfiguracao
    int exibir(int pagina) override;
    QString getDiretorioDocumento() const override;
    bool isDiretorioDocumento() const override;
    bool isCertificadoFixo() const override;
    std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const override;
    bool isAtualizarLCR() const override;
    int getModoAutenticacao() const override;
    std::shared_ptr<TOrvCertificado> getCertificadoAutenticacao() const override;
    bool isServidorPadrao() const override;
    QString getHostServidorPadrao() const override;
    int getPortaServidorPadrao() const override;
    // 1, 256 or 512 by the digest chosen; saved with the time-stamp
    // settings as [ServidorTSPK] AlgoritmoHash in the same numbers.
    int getAlgoritmoHash() const override;

    // Activation: texts, and both settings files read into the controls.
    void ativar();
    void mudaIdioma();
    // "Ok": false when a check failed (the warning panel then says why, on
    // its page) or the files could not be written.
    bool confirmar();
    int paginaAtual() const;
    // The warning panel's text; empty while it is hidden.
    QString mensagemAdvertencia() const;
    bool isServidoresTempoAlterados() const { return servidoresAlterados_; }

    // The handlers, callable from tests.
    void selecionarPasta();
    void selecionarCertificadoAssinatura();
    void selecionarCertificadoAutenticacao();
    void selecionarServidor();
    void adicionarServidorTempo();
    void removerServidorTempo();
    void limparServidoresTempo();
    void moverServidorTempo(int direcao);  // -1 up, +1 down

private:
    void montar();
    QWidget* montarGeral();
    QWidget* montarAssinatura();
    QWidget* montarCarimbo();
    QWidget* montarAutenticacaoCarimbo();
    QWidget* montarServidorCarimbo();
    QWidget* montarHashCarimbo();
    QWidget* montarHora();
    QWidget* montarOpcoesSincronismo();
    QWidget* montarServidoresTempo();
    QWidget* montarAtualizacao();
    void carregarCriacao();
    void carregarServidoresTempo();
    void lerSincronismo();
    void lerOrvSigner();
    void lerAutenticacao(const orv::ini::ProfileFile& ini);
    void lerProxy(const orv::ini::ProfileFile& ini);
    void lerServidorPadrao(const orv::ini::ProfileFile& ini);
    // The digest list's index for a saved value; SHA1 for anything unknown.
    static int indiceAlgoritmoHash(const std::string& valor);
    void lerAssinatura();
    void colorirEdits();
    void mostrarAdvertencia(const QString& mensagem, int pagina);
    void esconderAdvertencia();
    std::optional<std::pair<QString, int>> validar() const;
    void gravar();
    void setModoSincronismo(int modo);
    void atualizarBotoes();
    TfrmSelCertificado* seletor();
    // The chooser in `modo`; `usar` takes the certificate chosen. A failure
    // is said in a message box.
    void escolherCertificado(int modo, const std::function<void(const std::shared_ptr<TOrvCertificado>&)>& usar);
    orv::ui::CaixaMensagem& caixa();

    DependenciasConfiguracao deps_;
    bool servidoresAlterados_ = false;
    int modoSincronismo_ = 1;
    int tipoAtualizacao_ = 0;
    std::shared_ptr<TOrvCertificado> certAssinatura_;
    std::shared_ptr<TOrvCertificado> certAutenticacao_;
    std::unique_ptr<TfrmSelCertificado> frmSeletor_;
    std::unique_ptr<TfrmServidorCarimboTempo> frmServidores_;
    std::string hashAssinatura_;
    std::string hashAutenticacao_;
    bool carregando_ = true;

    QLabel* lbTitulo = nullptr;
    QTabWidget* pcConfig = nullptr;
    // Geral
    QWidget* lb_Geral1 = nullptr;
    QGroupBox* gbArmazenamento = nullptr;
    // gp_box1_lb11, gp_box1_lb21, edtRepositorio and bt_selecionar1.
    CamposPasta pasta_;
    QGroupBox* gbProxy = nullptr;
    CamposProxy proxy_;
    QCheckBox* chkLCR = nullptr;
    // Certificado de Assinatura
    QWidget* lb_seguranca1 = nullptr;
    QGroupBox* gbAssinatura = nullptr;
    // lb_escolher_certificado1, lb_utilizar_sempre1, edtNomeAmigavel and bt_selecionar2.
    CamposCertificadoAssinatura assinatura_;
    QLabel* lblCertificadoAssinatura = nullptr;
    QLabel* lblNotaAutenticacao = nullptr;
    // Carimbo do Tempo
    QWidget* pgCarimboTempo = nullptr;
    QTabWidget* pcTSPK = nullptr;
    // lb_nao_autenticar, chkEscolherCertCarimbo, chkUtilizarCertCarimbar,
    // edtNomeCertAutenticacao and btSelecionar3.
    CamposAutenticacao autenticacao_;
    QRadioButton* chkEscolherservidorCarimbo = nullptr;
    QRadioButton* chkUtilizarSempreServidorCarimbo = nullptr;
    // The one pre-selected server.
    ModeloServidoresCarimbo* servidorSelecionado_ = nullptr;
    QTreeView* grdServidorSelecionado = nullptr;
    QPushButton* btSelecionarCarimbo = nullptr;
    QLabel* lblHash = nullptr;
    QComboBox* cmbHash = nullptr;
    QLabel* lblNotaHash = nullptr;
    // Hora na Internet
    QWidget* tabServidoresNTP = nullptr;
    QTabWidget* pcSincronismo = nullptr;
    QGroupBox* gbSincronizacao = nullptr;
    CamposSincronismo sincronismo_;
    QGroupBox* gbFalha = nullptr;
    QLabel* lblSincronizarNovamente = nullptr;
    QSpinBox* edtTentativa = nullptr;
    QLabel* lblMinutosTentativa = nullptr;
    QGroupBox* gbListaServidores = nullptr;
    QTreeWidget* ListaServidores = nullptr;
    QLabel* lblUrl = nullptr;
    QLabel* lblLocal = nullptr;
    QLineEdit* urlEdit = nullptr;
    QLineEdit* localEdit = nullptr;
    QPushButton* adicBtn = nullptr;
    QPushButton* remBtn = nullptr;
    QPushButton* limpaBtn = nullptr;
    QToolButton* udOrdemCima = nullptr;
    QToolButton* udOrdemBaixo = nullptr;
    // Atualização Automática
    QWidget* lbAtualizacao = nullptr;
    QLabel* lblAtualize = nullptr;
    QLabel* lblVerificar = nullptr;
    QGroupBox* gpRadioAtualizacao = nullptr;
    QRadioButton* rbAutomatico = nullptr;
    QRadioButton* rbNotificar = nullptr;
    // Rodapé
    PainelAdvertencia advertencia_;
    QPushButton* botao_ok = nullptr;
    QPushButton* botao_cancelar = nullptr;
};

}  // namespace orv::desktop::ui
