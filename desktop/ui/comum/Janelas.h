#pragma once
// How OrvSigner's windows reach each other. The main window (principal/) owns
// the frame, the tabs and the windows it keeps between runs; the other
// folders of desktop/ui build the folder tab, the document tabs, the
// certificate chooser, the configuration windows, the signing and
// verification flows. None of them includes another folder's headers: each
// exposes its windows through the interfaces below and fills its slots of
// `FabricasJanelas` in one `instalar...` function that the program's
// composition root calls. A slot left empty means the program has no such
// window: the main window disables every command that needs it, never
// pretends it ran.
//
// Modal results are the message box's numbers (platform/ui ExecutorModal.h):
// 1 OK, 2 Cancel, 6 Yes, 7 No.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace orv::desktop {
class TOrvCertificado;
class TOrvAssinadora;
class TOrvCarimbadora;
class TOrvVerificadora;
}  // namespace orv::desktop

namespace orv::desktop::ui {

class IJanelaPrincipal;

// The comment dialog, kept by the main window.
class IComentario {
public:
    virtual ~IComentario() = default;
    // Modal: 1 the comment was accepted, 7 sign without comment, 2 cancel
    // the signing.
    virtual int exibir() = 0;
    virtual std::string getComentario() const = 0;
    virtual void setComentario(const std::string& comentario) = 0;
    // The clock synchroniser re-reads its settings (after the configuration
    // window saved).
    virtual void recarregarSincronizacao() = 0;
};

// The certificate chooser, kept by the main window.
class ISeletorCertificado {
public:
    virtual ~ISeletorCertificado() = default;
    // Mode 0 view only, 1 choose the signing certificate, 2 choose a
    // certificate for time-stamp authentication. Modal: 1 chosen (or closed
    // with OK in mode 0), 2 cancelled.
    virtual int exibir(int modo) = 0;
    // The certificate chosen in the last showing; null when none.
    virtual std::shared_ptr<TOrvCertificado> getCertificadoSelecionado() const = 0;
    virtual void setCertificadoSelecionado(std::shared_ptr<TOrvCertificado> certificado) = 0;
};

// The configuration window, kept by the main window; the signing and
// stamping flows read their options from it.
class IConfiguracao {
public:
    virtual ~IConfiguracao() = default;
    // Modal, with page `pagina` (0 based) active: 1 saved, 2 cancelled.
    virtual int exibir(int pagina) = 0;
    virtual QString getDiretorioDocumento() const = 0;
    virtual bool isDiretorioDocumento() const = 0;
    virtual bool isCertificadoFixo() const = 0;
    // A new certificate opened from the configured thumbprint; null when
    // none is configured or it is not in the store.
    virtual std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const = 0;
    virtual bool isAtualizarLCR() const = 0;
    // 2 the configured authentication certificate, 1 the signing
    // certificate, 0 none.
    virtual int getModoAutenticacao() const = 0;
    virtual std::shared_ptr<TOrvCertificado> getCertificadoAutenticacao() const = 0;
    virtual bool isServidorPadrao() const = 0;
    virtual QString getHostServidorPadrao() const = 0;
    virtual int getPortaServidorPadrao() const = 0;
    // 1 SHA-1, 256 SHA-256, 512 SHA-512.
    virtual int getAlgoritmoHash() const = 0;
};

// The time-stamp server selection window, kept by the main window.
class ISelecaoCarimbo {
public:
    virtual ~ISelecaoCarimbo() = default;
    // Modal: 1 a server was chosen.
    virtual int exibir() = 0;
    virtual QString getHost() const = 0;
    virtual int getPorta() const = 0;
    virtual bool isRequisicaoAutenticada() const = 0;
    virtual std::shared_ptr<TOrvCertificado> getCertificadoAutenticacao() const = 0;
    virtual void setCertificadoAutenticacao(std::shared_ptr<TOrvCertificado> certificado) = 0;
};

// The folder tab, the main window's first tab.
class IAbaPasta {
public:
    enum class ModoExibicao { IconesGrandes, IconesPequenos, Lista, Detalhes };

    virtual ~IAbaPasta() = default;
    // The tab's content; the main window places it in tab 0 and owns it
    // through this object.
    virtual QWidget* widget() = 0;
    virtual void mudeIdioma() = 0;
    virtual void setModoExibicao(ModoExibicao modo) = 0;
    // `filtro` is a ';'-separated pattern list ("*.p7s;*.sig;*.orvsig;"),
    // `rotulo` the text shown in the tab's filter label.
    virtual void setFiltro(const QString& filtro, const QString& rotulo) = 0;
    virtual void setPainelRepositorioVisivel(bool visivel) = 0;
    virtual bool isPainelRepositorioVisivel() const = 0;
    virtual void setPainelExplorarVisivel(bool visivel) = 0;
    virtual bool isPainelExplorarVisivel() const = 0;
    // The folder the list shows, and the selected files' full paths in list
    // order.
    virtual QString pastaAtual() const = 0;
    virtual QStringList arquivosSelecionados() const = 0;
    // Whether any item of the list is selected, folders included.
    virtual bool haSelecao() const { return !arquivosSelecionados().isEmpty(); }
    // True when the list has the focus with an item selected (what "open"
    // acts on), false when the tree has it.
    virtual bool listaComFoco() const = 0;
    // The "default" action on the list's current item (a folder is entered).
    virtual void executarPadrao() = 0;
    // The properties of the focused item (list or tree).
    virtual void mostrarPropriedades() = 0;
};

// One opened document, shown in a tab of its own.
class IDocumento {
public:
    virtual ~IDocumento() = default;
    virtual QWidget* widget() = 0;
    // Opens `caminho`: 1, or for a signature the verification result.
    virtual int abrirArquivo(const QString& caminho) = 0;
    virtual void atualizarPaginas() = 0;
    // Unsigned documents hide the signed-document icon.
    virtual void esconderIconeAssinado() = 0;
    // The signatures' state (EstadoAssinatura: 0 none, 1 valid, 2 with
    // restrictions, 3 invalid), which the main window's tab shows too.
    virtual int getEstado() const = 0;
    virtual void mudeIdioma() = 0;
    virtual void recarregarSincronizacao() = 0;
    virtual void assinar() = 0;
    virtual void carimbar() = 0;
    virtual void assinarECarimbar() = 0;
};

// The proxy settings the configuration window hands to the main window.
struct ProxyPrincipal {
    bool ativo = false;
    std::string servidor;
    std::string usuario;
    std::string senha;  // never logged or shown
    int porta = 0;
};

// The signing operations on files (folder tab, command line, document tab).
enum class OperacaoArquivo { Assinar = 1, Carimbar = 2, AssinarECarimbar = 3 };

// The main window as the other windows see it.
class IJanelaPrincipal {
public:
    virtual ~IJanelaPrincipal() = default;
    // The window itself: parent of the dialogs it keeps.
    virtual QWidget* janela() = 0;
    virtual void abrirArquivo(const QString& caminho) = 0;
    virtual void abrirSelecionado() = 0;
    virtual void fecharAba() = 0;
    virtual void aplicarConfiguracao() = 0;
    virtual void setProxy(const ProxyPrincipal& proxy) = 0;
    virtual ProxyPrincipal getProxy() const = 0;

    // The windows kept between runs, made on first use; null when the
    // program has no such window or it could not be made.
    virtual IComentario* getFormComentario() = 0;
    virtual ISeletorCertificado* getFormSelCertificado() = 0;
    virtual IConfiguracao* getConfiguracao() = 0;
    virtual ISelecaoCarimbo* getFormSelecaoCarimbo() = 0;
    virtual IAbaPasta* abaPasta() = 0;

    // The certificate last chosen for signing (null at start); stamping
    // reuses it.
    virtual std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const = 0;
    virtual void setCertificadoAssinatura(std::shared_ptr<TOrvCertificado> certificado) = 0;

    // The servers' wrappers the main window made; null when a server failed
    // to start (the commands that need it are then disabled).
    virtual TOrvAssinadora* assinadora() = 0;
    virtual TOrvCarimbadora* carimbadora() = 0;
    virtual TOrvVerificadora* verificadora() = 0;

    // The commands, as the folder tab's popup menu calls them.
    virtual void executarOperacao(OperacaoArquivo operacao) = 0;
    virtual void verificarSelecionado() = 0;

    // The folder tab's selection changed: `soAssinaturas` is false when it
    // holds a file that is not a signature (.p7s, .sig, .orvsig), and the
    // window then disables its stamp and verify commands.
    virtual void selecaoPastaMudou(bool soAssinaturas) { (void)soAssinaturas; }

    // A document tab now shows the signature `assinatura` it wrote (it was
    // an unsigned document, or a signature rewritten): the window re-titles
    // the tab as that signature's, and a language change keeps it so.
    virtual void documentoAssinado(IDocumento& documento, const QString& assinatura) {
        (void)documento;
        (void)assinatura;
    }
};

// The slots the desktop/ui folders fill. Each factory is called on first use
// and its window kept by the caller.
struct FabricasJanelas {
    std::function<std::unique_ptr<IAbaPasta>(IJanelaPrincipal&, QWidget* pai)> abaPasta;
    std::function<std::unique_ptr<IDocumento>(IJanelaPrincipal&, QWidget* pai)> documento;
    std::function<std::unique_ptr<ISeletorCertificado>(IJanelaPrincipal&)> seletorCertificado;
    std::function<std::unique_ptr<IConfiguracao>(IJanelaPrincipal&)> configuracao;
    std::function<std::unique_ptr<ISelecaoCarimbo>(IJanelaPrincipal&)> selecaoCarimbo;
    // The comment dialog without a main window (the command-line run makes
    // its own; `pai` may be null).
    std::function<std::unique_ptr<IComentario>(QWidget* pai)> comentario;
    // The configuration wizard, shown modally; its modal result.
    std::function<int(IJanelaPrincipal&)> assistente;
    // The CRL download dialog for one certificate, shown modally (the
    // certificate chooser's "Instalar a LCR" opens it for each certificate
    // of a path whose CRL is missing or out of date).
    std::function<void(IJanelaPrincipal&, TOrvCertificado&)> downloadLCR;
    // Sign, stamp or sign-then-stamp the folder tab's selected files.
    std::function<void(IJanelaPrincipal&, OperacaoArquivo)> operacaoPasta;
    // Verify the folder tab's selected file (the details window opens).
    std::function<void(IJanelaPrincipal&)> verificar;
    // The verification details window, shown modally over the results of
    // `verificadora`'s last verification (the signatures panel of a document
    // tab opens it). Gives true when CRLs were installed by download while it
    // was open, so that the caller verifies again.
    std::function<bool(IJanelaPrincipal&, TOrvVerificadora&)> detalhesVerificacao;
    // The windowless run of one command given on the command line
    // (argument 1 the file, argument 2 the command); the process's exit code.
    std::function<int(const QStringList& argumentos)> execucaoSemJanela;
};

}  // namespace orv::desktop::ui
