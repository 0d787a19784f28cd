#pragma once
// The one signing and stamping command. The folder tab (its selected files),
// the document tab (its one file) and the command-line run (the file named on
// the command line) all run sign, stamp and sign-then-stamp through it; they
// differ only in where the files, the dialogs, the servers' wrappers and the
// options come from (ContextoAssinatura, OpcoesAssinatura) and in how they
// show the outcome (ResultadoComando).
//
// A run asks every question before any work: the overwrite question for each
// output that exists (naming, for a link, the file it leads to), the signing
// certificate and the comment, then the authentication certificate and the
// time-stamping authority. Only an explicit answer goes on: a dialog closed
// by its close button, Escape or a signal is a cancel, and once a signal has
// come nothing more is signed, stamped or written (the run asks before each
// file and before each write). No output is ever written over a document of
// the run, its own or another's, by any name, link or hard link, nor two
// outputs of the run on one file (the first in the run's order is written):
// such a file is refused before any question (PlanoSaidas). The work
// follows with a busy cursor and the progress of the files: for each file the
// CRLs of the signing path are brought up to date (when the options say so;
// each download awaited as the stamp is, below, the dialog naming whose list
// and for which file, and its Cancel ends the run before anything is signed),
// the signature or co-signature is written and stamped in a private folder of
// the private temporary folder, and only a complete result replaces the final
// file, flushed to disk and then renamed over it; the intermediate file and
// its folder are removed whatever happens. A file that fails leaves the final
// file as it was.
//
// The time-stamping authority may take long to answer, or never answer until
// the transport's deadline: with a progress (the windows' runs) the stamp
// request runs on a thread of its own, on a stamper made there with the same
// options, while the progress dialog shows that it is busy and offers Cancel.
// Cancel stops the wait at once: the file's result is dropped when it comes
// (its intermediate file is removed then), the final file is not touched, and
// the run ends as interrupted before that file.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/ui/comum/CaminhosSaida.h"
#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/comum/PlanoSaidas.h"

class QProgressDialog;
class QWidget;

namespace orv::ui {
class CaixaMensagem;
}

namespace orv::desktop::ui {

// The progress of a run over its files.
class ProgressoLote {
public:
    virtual ~ProgressoLote() = default;
    virtual void iniciar(int total) = 0;
    // Before file `indice` (0 based) of the run: false when the user asked to
    // stop.
    virtual bool antesDoArquivo(int indice, const QString& caminho) = 0;
    // Runs `trabalho` (which must not touch the caller's objects: it may run
    // on another thread) and gives its result; nothing when the user
    // cancelled while waiting for it. The work gets a check, to be asked on
    // its own thread, that says when the wait was given up: what it still
    // waits for (an authority's answer) should end then. `espera` says what
    // is awaited (empty: the file's progress says enough). By default it
    // runs at once, here, and is never given up.
    using Desistencia = std::function<bool()>;
    using Trabalho = std::function<int(const Desistencia& desistiu)>;
    virtual std::optional<int> aguardar(Trabalho trabalho, const QString& espera) {
        (void)espera;
        return trabalho([] { return false; });
    }
    virtual void concluir() = 0;
};

// The progress dialog of a run over `total` files (not shown), and its text
// and value before file `indice` (0 based).
std::unique_ptr<QProgressDialog> criarDialogoProgresso(QWidget* dono, int total);
void mostrarProgresso(QProgressDialog& dialogo, int indice, int total, const QString& caminho);
// The dialog while a step is awaited: the bar says "busy", Cancel stays;
// `espera`, when given, says below the file what is awaited.
void mostrarAguardando(QProgressDialog& dialogo, const QString& espera = {});
// What the dialog says while the CRL of `certificado` (its name) is awaited
// before `arquivo` is signed.
QString textoAguardandoLCR(const QString& certificado, const QString& arquivo);

// A progress dialog on `dono` (null: a top-level one), application-modal so
// that nothing else can be clicked (nor the main window closed) while the
// files are worked on. It shows once the questions are answered and the work
// starts, one file or many, and keeps the window painted between the
// servers' calls. While a step waits (aguardar) the step runs on a thread of
// its own, the bar says "busy" and Cancel ends the wait at once.
std::unique_ptr<ProgressoLote> criarProgressoLoteQt(QWidget* dono);

// The options a run reads.
struct OpcoesAssinatura {
    bool certificadoFixo = false;
    bool atualizarLCR = false;
    PastaSaida pastaSaida;
    // 0 none, 1 the signing certificate, 2 the configured one.
    int modoAutenticacao = 0;
    bool servidorPadrao = false;
    QString hostPadrao;
    int portaPadrao = 0;
    // The stamp's digest (1, 256, 512); 0 leaves the time-stamp server's
    // default.
    int algoritmo = 0;

    // The configuration window's options (its digest included); without a
    // window, choose everything each run.
    static OpcoesAssinatura de(const IConfiguracao* configuracao);
};

// Where a run takes its dialogs and servers' wrappers. A null dialog is one
// the program cannot show: the run reports it, never skips its question.
class ContextoAssinatura {
public:
    virtual ~ContextoAssinatura() = default;
    virtual TOrvAssinadora* assinadora() = 0;
    virtual TOrvCarimbadora* carimbadora() = 0;
    virtual ISeletorCertificado* seletor() = 0;
    virtual IComentario* comentario() = 0;
    virtual ISelecaoCarimbo* selecao() = 0;
    // The configuration window, opened on its second page when the
    // pre-selected certificate is missing; null where there is none (the
    // command-line run): the missing certificate is then an error.
    virtual IConfiguracao* configuracao() = 0;
    // The certificates the settings name (null: none configured, or not in
    // the store); by default the configuration window's.
    virtual std::shared_ptr<TOrvCertificado> certificadoAssinaturaConfigurado();
    virtual std::shared_ptr<TOrvCertificado> certificadoAutenticacaoConfigurado();
    // The certificate kept from the last run (signing, and authentication in
    // mode 1).
    virtual std::shared_ptr<TOrvCertificado> getCertificado() const = 0;
    virtual void setCertificado(std::shared_ptr<TOrvCertificado> certificado) = 0;
};

// The stamper's options for a run, as values: set on the run's stamper and
// on one made for a worker thread alike.
struct AjustesCarimbo {
    std::string servidor;
    int porta = 0;
    bool autenticada = false;
    // The thumbprint of the certificate that signs the requests; empty: none
    // goes out (not even one an earlier run set on the same stamper).
    std::string certificadoAutenticacao;
    // 0 leaves the time-stamp server's default.
    int algoritmo = 0;

    void aplicar(TOrvCarimbadora& carimbadora) const;
};

// The step where a file's work stopped.
enum class EtapaFalha {
    Nenhuma,
    Extensao,    // stamping a file that is not a .p7s
    Assinatura,  // the signing server's status in `status`
    Carimbo,     // the time-stamp server's result in `status`
    Gravacao,    // the final file could not be replaced
    SaidaEntrada,  // the output (through a link or a hard link) is the document itself: nothing written
    SaidaOutroDocumento,  // the output leads to another document of the same run: nothing written
    SaidaOutraSaida,      // the output lands on the file an earlier file of the run writes: nothing written
};

struct ResultadoArquivo {
    OperacaoArquivo operacao = OperacaoArquivo::Assinar;
    QString arquivo;  // the file the run was given
    QString saida;    // the final file (written when ok() and not jaCarimbado)
    EtapaFalha falha = EtapaFalha::Nenhuma;
    int status = 0;   // the last server status (of the failing step)
    // A stamp run whose every signer carried a token already: the server
    // asked no authority, and the file was left as it was.
    bool jaCarimbado = false;
    // SaidaOutraSaida: the earlier file of the run whose output `saida` is.
    QString arquivoAnterior;
    bool ok() const { return falha == EtapaFalha::Nenhuma; }
};

struct ResultadoComando {
    // Sucesso: the files were worked on (each has its own result, failures
    // included). Cancelado: the user cancelled a question, nothing was
    // written. Falha: the run could not start (`mensagem`), nothing written.
    Desfecho desfecho = Desfecho::Sucesso;
    std::vector<ResultadoArquivo> arquivos;
    // The user stopped the run between two files; `arquivos` holds the ones
    // done.
    bool interrompido = false;
    QString mensagem;
    // The signing or the stamping cancellation text.
    bool canceladoNoCarimbo = false;
};

// The failure line of a file: the step's status text, ": " and the file;
// after a sign-then-stamp run, a second line saying that the file was
// neither signed nor stamped (nothing of the run is kept). `tabelaCarimbo`
// turns a stamp result into its text.
QString textoFalha(const ResultadoArquivo& r, const std::function<std::string(int)>& tabelaCarimbo = {});
// The question before replacing an existing output `saida`: its name, then,
// when it is a link, the file the link leads to (`alvoLigacao`, which "Sim"
// replaces), then the question itself.
QString textoSobrescrita(const QString& saida, const QString& alvoLigacao = {});
// The line of a file a stamp run finished: "Arquivos Carimbados: " and the
// file, or, when every signature was stamped already, that nothing was.
QString textoCarimbado(const ResultadoArquivo& r);

class ComandoAssinatura {
public:
    // `progresso` null: no progress and no busy cursor (tests).
    using FabricaProgresso = std::function<std::unique_ptr<ProgressoLote>()>;

    ComandoAssinatura(ContextoAssinatura& contexto, orv::ui::CaixaMensagem& caixa, OpcoesAssinatura opcoes,
                      FabricaProgresso progresso = {});

    ResultadoComando executar(OperacaoArquivo operacao, const QStringList& arquivos);

private:
    std::shared_ptr<TOrvCertificado> escolherCertificado();
    std::string pedirComentario();
    void confirmarSobrescrita(const QString& arquivo, const QString& saida);
    // Whether the run must stop: the user stopped it, or a signal came.
    bool parar(ProgressoLote* progresso, int indice, const QString& arquivo);
    void configurarCarimbadora(bool perguntarCertificado);
    // File `indice` of the run, its output planned in `plano`. Nothing when
    // the user cancelled while its CRLs or its stamp were awaited, or a
    // signal came.
    std::optional<ResultadoArquivo> trabalhar(OperacaoArquivo operacao, const QString& arquivo, PlanoSaidas& plano,
                                              int indice, TOrvCertificado* certificado,
                                              const std::string& comentario, ProgressoLote* progresso);
    // The stamp of the intermediate file `arquivo`; `dono` keeps its folder
    // until the stamp has returned, also when the wait was cancelled.
    // `nenhumNovo`: the server answered success but stamped no signer.
    std::optional<int> carimbar(const QString& arquivo, std::shared_ptr<const void> dono, ProgressoLote* progresso,
                                bool& nenhumNovo);

    ContextoAssinatura& contexto_;
    orv::ui::CaixaMensagem& caixa_;
    OpcoesAssinatura opcoes_;
    FabricaProgresso progresso_;
    AjustesCarimbo ajustes_;
};

// For each certificate of the path of `certificado` whose issuer's CRL is
// missing, expired or not yet valid, download and install it; download
// results are not reported, and a certificate whose CRL cannot be looked at
// is left alone. Once a signal has come (main thread), the transfer under
// way ends within a moment and nothing more is downloaded.
void atualizarLCRs(TOrvCertificado& certificado);
// The same before signing `arquivo`, each download awaited through
// `progresso` (off the window's thread, the dialog saying whose CRL it
// waits for and for which file; null: here, as above). False when the wait
// was cancelled or a signal came: the run must stop, nothing signed.
bool atualizarLCRs(TOrvCertificado& certificado, const QString& arquivo, ProgressoLote* progresso);

}  // namespace orv::desktop::ui
