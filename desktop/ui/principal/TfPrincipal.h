#pragma once
// TfPrincipal: OrvSigner's main window. A menu bar, the toolbar `bsPanelBotao`
// and the page control `pagecontrolPrincipal`: tab 0 the folder tab, each
// further tab one opened document. The frame itself does no signing or
// verifying: those commands reach the windows the other groups install in
// FabricasJanelas, and a command whose window is missing (slot empty) or
// whose server failed to start is disabled, never faked.
//
// Everything the window reaches outside itself comes in DependenciasPrincipal,
// so that tests build it with fakes: the message box, the servers' wrappers,
// the clock synchroniser, the updater, the root-certificate installer and the
// shell's "open".

#include <QMainWindow>
#include <QStyle>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/ui/comum/Janelas.h"

class QAction;
class QActionGroup;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class QUrl;

namespace orv::ui {
class CaixaMensagem;
class TdmSkins;
}
namespace orv::inicio {
struct InstalacaoRaiz;
}
namespace orv::desktop {
class Sincronizador;
class Temporizador;
class TUnicaInstancia;
}  // namespace orv::desktop

namespace orv::desktop::ui {

class TfrmCarregando;

// The external updater as the main window drives it (TUpdater in the
// program; a fake in tests).
class AtualizadorPrograma {
public:
    virtual ~AtualizadorPrograma() = default;
    // [Atualizacao] tipo: 0 automatic, 1 notify, 2 never at start.
    virtual int getUpdateType() const = 0;
    // 1 or 2: an update exists.
    virtual int checkForUpdates() = 0;
    virtual void setLanguage(int idioma) = 0;
    virtual void setUpdateMode(int modo) = 0;
    virtual void runUpdate() = 0;
};

struct DependenciasPrincipal {
    FabricasJanelas fabricas;
    // Required: every message of the window goes through it.
    orv::ui::CaixaMensagem* caixa = nullptr;
    // The look of the dialogs the window opens; may be null (tests).
    orv::ui::TdmSkins* skins = nullptr;
    std::filesystem::path pastaPrograma;
    // The command-line arguments after the program's name.
    QStringList argumentos;
    // The first instance's listener: later starts hand their files to the
    // window through it. May be null.
    TUnicaInstancia* unicaInstancia = nullptr;
    // Each may raise (a server that cannot be loaded) or be empty: the window
    // then runs without that server, its commands disabled.
    std::function<std::unique_ptr<TOrvAssinadora>()> criarAssinadora;
    std::function<std::unique_ptr<TOrvCarimbadora>()> criarCarimbadora;
    std::function<std::unique_ptr<TOrvVerificadora>()> criarVerificadora;
    // The clock synchroniser over the owner's two timers; empty: none.
    std::function<std::unique_ptr<Sincronizador>(Temporizador& tentativa, Temporizador& periodo)> criarSincronizador;
    // Empty: no update check and the help menu's update item is disabled.
    std::function<std::unique_ptr<AtualizadorPrograma>()> criarAtualizador;
    // The help menu's root-certificate items (false: Orv's, true: ICP-Brasil);
    // empty: the items are disabled.
    std::function<orv::inicio::InstalacaoRaiz(bool icpBrasil)> instalarRaiz;
    // The shell's "open" on a file or web address; false when nothing opened it.
    std::function<bool(const QUrl&)> abrirUrl;
};

// The maker's web site, opened from the help menu and the about box.
inline constexpr char kSiteFabricante[] = "https://www.orvtecnologia.com.br/";
// The help file of the program folder.
inline constexpr char kArquivoAjuda[] = "OrvSigner.chm";

class TfPrincipal final : public QMainWindow, public IJanelaPrincipal {
    Q_OBJECT
public:
    // The folder tab's filters, in menu order.
    enum Filtro { FiltroTodos, FiltroAssinados, FiltroDocumentos, FiltroExecutaveis, FiltroImagens };
    struct DadosFiltro {
        const char* nomeObjeto;   // the menu item
        const char* padrao;       // the folder list's filter
        const char* sufixoRotulo; // after the name, in the folder tab's label
        const char* sufixoMenu;   // after the name, in the menu item
    };
    static const DadosFiltro kFiltros[5];

    explicit TfPrincipal(DependenciasPrincipal dependencias, QWidget* parent = nullptr);
    ~TfPrincipal() override;

    // IJanelaPrincipal
    QWidget* janela() override { return this; }
    void abrirArquivo(const QString& caminho) override;
    void abrirSelecionado() override;
    void fecharAba() override;
    void aplicarConfiguracao() override;
    void setProxy(const ProxyPrincipal& proxy) override { proxy_ = proxy; }
    ProxyPrincipal getProxy() const override { return proxy_; }
    IComentario* getFormComentario() override;
    ISeletorCertificado* getFormSelCertificado() override;
    IConfiguracao* getConfiguracao() override;
    ISelecaoCarimbo* getFormSelecaoCarimbo() override;
    IAbaPasta* abaPasta() override { return abaPasta_.get(); }
    std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const override { return certificado_; }
    void setCertificadoAssinatura(std::shared_ptr<TOrvCertificado> c) override { certificado_ = std::move(c); }
    TOrvAssinadora* assinadora() override { return assinadora_.get(); }
    TOrvCarimbadora* carimbadora() override { return carimbadora_.get(); }
    TOrvVerificadora* verificadora() override { return verificadora_.get(); }
    void executarOperacao(OperacaoArquivo operacao) override;
    void verificarSelecionado() override;
    void selecaoPastaMudou(bool soAssinaturas) override;
    void documentoAssinado(IDocumento& documento, const QString& assinatura) override;

    // A file handed over by a later start: only an existing ".p7s" opens.
    void receberParametro(const QString& caminho);
    // Relabels every menu, button, hint and tab in IdiomaAtual and writes the
    // language to the settings file.
    void mudeIdioma();
    // Language 1, 2 or 3, as the language items do.
    void selecionarIdioma(int idioma);
    // Enables and disables the commands for the active tab.
    void pagecontrolPrincipalChange();
    // View mode and filter, as the menu items and the toolbar cycles set them.
    void setModoExibicao(IAbaPasta::ModoExibicao modo);
    IAbaPasta::ModoExibicao modoExibicao() const { return modo_; }
    void setFiltro(Filtro filtro);
    Filtro filtro() const { return filtro_; }
    void ciclarModos();
    void ciclarFiltros();
    // What the first showing does (once): the servers' notice, then the
    // update check.
    void primeiraAtivacao();

    // For tests and the gallery.
    QTabWidget* paginas() const { return pagecontrolPrincipal; }
    IDocumento* documentoAtivo() const;
    // The servers that failed to start, by name; empty when all started.
    const QStringList& servidoresIndisponiveis() const { return indisponiveis_; }

protected:
    void closeEvent(QCloseEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    enum class TipoAba { Pasta = 1, Assinado = 2, NaoAssinado = 3 };
    // What a tab was opened with: its caption is rebuilt from this, never
    // from the caption shown.
    struct Aba {
        QWidget* pagina = nullptr;
        TipoAba tipo = TipoAba::Pasta;
        QString nomeArquivo;
        QString caminho;
        std::unique_ptr<IDocumento> documento;
    };

    void criarMenus();
    QMenu* novoMenu(QMenu* pai, const char* nome);
    void criarMenuArquivo();
    void criarMenuExibir();
    void criarMenuSigner();
    void criarMenuAjuda();
    void criarMenuFiltros();
    void criarBarra();
    QAction* novaAcao(QMenu* menu, const char* nome, const std::function<void()>& acao);
    QToolButton* novoBotao(const char* nome, const QString& icone, QStyle::StandardPixmap reserva,
                           const std::function<void()>& acao);
    void iniciarServidores();
    void abrirAba(const QString& legenda, const QString& caminho, TipoAba tipo);
    QString legendaAba(const Aba& aba) const;
    QString nomeLivreAba() const;
    void fecharPagina(int indice);
    Aba* abaDe(QWidget* pagina);
    const Aba* abaDe(QWidget* pagina) const;
    void atualizarComandos();
    void informar(const QString& texto, int tipo);
    void verificarAtualizacaoInicial();
    void executarAtualizacao();
    void instalarRaiz(bool icpBrasil);
    void abrirSite();
    void abrirAjuda();
    void mostrarSobre();
    void mostrarConfiguracao();
    void mostrarSeletor();
    void mostrarAssistente();
    void gravarIdioma();
    void rotularMenus();
    void rotularBotoes();
    void igualarAlturaBotoes();
    void rotularAbas();

    DependenciasPrincipal dep_;

    // Components.
    QTabWidget* pagecontrolPrincipal = nullptr;
    QToolBar* bsPanelBotao = nullptr;
    QToolButton* btnAssina = nullptr;
    QToolButton* btnCarimba = nullptr;
    QToolButton* btnAssinarCarimbar = nullptr;
    QToolButton* btnAbrirVerificar = nullptr;
    QToolButton* btnVerificar = nullptr;
    QToolButton* btn_Configuracao = nullptr;
    QToolButton* btn_modos = nullptr;
    QToolButton* btn_Filtros = nullptr;
    QMenu* bsPopupMenu_Pasta = nullptr;
    QMenu* bsPopupMenu_Filtro = nullptr;
    QTimer* timerPeriodo = nullptr;
    QTimer* timerTentativa = nullptr;
    std::map<QString, QAction*> acoes_;
    std::map<QString, QMenu*> menus_;
    QActionGroup* grupoModos1_ = nullptr;
    QActionGroup* grupoModos2_ = nullptr;
    QActionGroup* grupoFiltros_ = nullptr;
    QActionGroup* grupoIdiomas_ = nullptr;

    // Fields.
    std::unique_ptr<IAbaPasta> abaPasta_;
    std::unique_ptr<ISeletorCertificado> seletor_;
    std::unique_ptr<IComentario> comentario_;
    std::unique_ptr<IConfiguracao> configuracao_;
    std::unique_ptr<ISelecaoCarimbo> selecaoCarimbo_;
    std::unique_ptr<TOrvVerificadora> verificadora_;
    std::unique_ptr<TOrvAssinadora> assinadora_;
    std::unique_ptr<TOrvCarimbadora> carimbadora_;
    std::shared_ptr<TOrvCertificado> certificado_;
    bool atualizacaoVerificada_ = false;
    bool ativada_ = false;
    QPointer<TfrmCarregando> carregando_;
    std::unique_ptr<Temporizador> temporizadorTentativa_;
    std::unique_ptr<Temporizador> temporizadorPeriodo_;
    std::unique_ptr<Sincronizador> sincronizador_;
    ProxyPrincipal proxy_;
    // The listener may go before the window: never reached once it has.
    QPointer<TUnicaInstancia> unica_;
    QStringList indisponiveis_;
    std::vector<std::unique_ptr<Aba>> abas_;
    IAbaPasta::ModoExibicao modo_ = IAbaPasta::ModoExibicao::Detalhes;
    Filtro filtro_ = FiltroTodos;
    // The folder tab's selection holds only signatures (or nothing).
    bool selecaoSoAssinaturas_ = true;
};

}  // namespace orv::desktop::ui
