#pragma once
// The folder tab's signing, stamping and sign-then-stamp runs over the
// selected files: the signing certificate (configured or chosen), the
// comment, the authentication and the time-stamping authority, then one file
// after the other with the main window's signer and stamper, and one summary
// box with a line per file. The options are read from the configuration
// window the main window keeps; the dialogs are the main window's.
//
// A run over several files shows its progress and stops between two files
// when the user cancels: the lines of the files done are shown with the
// cancellation text after them. The user's cancellation of a dialog ends the
// run silently; any other error is shown in an error box and nothing of the
// partly built summary.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/pasta/CaminhosSaida.h"

class QProgressDialog;
class QWidget;

namespace orv::ui {
class CaixaMensagem;
}

namespace orv::desktop::ui {

// The progress of a run over many files.
class ProgressoLote {
public:
    virtual ~ProgressoLote() = default;
    virtual void iniciar(int total) = 0;
    // Before file `indice` (0 based) of the run: false when the user asked to
    // stop.
    virtual bool antesDoArquivo(int indice, const QString& caminho) = 0;
    virtual void concluir() = 0;
};

// The progress dialog of a run over `total` files (not shown), and its text
// and value before file `indice` (0 based).
std::unique_ptr<QProgressDialog> criarDialogoProgresso(QWidget* dono, int total);
void mostrarProgresso(QProgressDialog& dialogo, int indice, int total, const QString& caminho);

// A progress dialog on `dono`, application-modal so that nothing else can be
// clicked (nor the main window closed) while the files are worked on; shown
// for runs of two or more files.
std::unique_ptr<ProgressoLote> criarProgressoLoteQt(QWidget* dono);

// The options the runs read, taken from the configuration window.
struct OpcoesFluxo {
    bool certificadoFixo = false;
    bool atualizarLCR = false;
    PastaSaida pastaSaida;
    int modoAutenticacao = 0;
    bool servidorPadrao = false;
    QString hostPadrao;
    int portaPadrao = 0;
    int algoritmo = 1;

    // The window's options; without a window, choose everything each run.
    static OpcoesFluxo de(const IConfiguracao* configuracao);
};

class FluxosPasta {
public:
    using FabricaProgresso = std::function<std::unique_ptr<ProgressoLote>()>;

    // `progresso` null: no progress is shown (a single file, tests).
    FluxosPasta(IJanelaPrincipal& principal, orv::ui::CaixaMensagem& caixa, FabricaProgresso progresso = {});

    void executar(OperacaoArquivo operacao);
    void assinarSelecionados();
    void carimbarSelecionados();
    void assinarECarimbarSelecionados();

    // The date and time written after each signed file (the system's short
    // format); tests fix it.
    std::function<QString()> agora;

private:
    QStringList selecionados() const;
    std::shared_ptr<TOrvCertificado> escolherCertificadoAssinatura(const OpcoesFluxo& opcoes);
    std::string pedirComentario();
    void configurarCarimbadora(const OpcoesFluxo& opcoes, bool fluxoCarimbo);
    int assinarArquivo(const QString& caminho, const std::string& comentario, const TOrvCertificado& certificado,
                       const OpcoesFluxo& opcoes);
    int carimbarArquivo(const QString& caminho);
    void confirmarSobrescrita(const QString& saida);
    // Runs `arquivo` over each file with progress; false when stopped.
    bool percorrer(const QStringList& arquivos, const std::function<void(const QString&)>& arquivo);
    void mostrarResumo(const QString& resumo);
    void mostrarErro(const QString& mensagem);

    IJanelaPrincipal& principal_;
    orv::ui::CaixaMensagem& caixa_;
    FabricaProgresso progresso_;
};

// For each certificate of the path of `certificado` whose issuer's CRL is
// missing (-705), expired (-704) or not yet valid (-703), download and
// install it; download results are not reported.
void atualizarLCRs(TOrvCertificado& certificado);

}  // namespace orv::desktop::ui
