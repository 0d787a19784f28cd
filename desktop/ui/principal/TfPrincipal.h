#pragma once
// TfPrincipal: OrvSigner's main window. A menu bar, the toolbar `bsPanelBotao`
// and the page control `pagecontrolPrincipal`: tab 0 the folder tab, each
// further tab one opened document. The frame itself does no signing or
// verifying: those commands reach the windows the other groups install in
// FabricasJanelas, and a command whose window is missing (slot empty) or
// whose server failed to start is disabled, never faked.
//
// The window is the wiring of panels with one job each: MenusPrincipal (the
// menu bar and its drop-downs), BarraPrincipal (the toolbar), AbasPrincipal
// (the tabs), IdiomaPrincipal (the language switch), AjudaPrincipal (the
// Help menu's commands and the update check) and SincronizacaoJanela (the
// clock synchroniser on its timers, its queries off the screen thread). It
// keeps what the other groups' windows reach through IJanelaPrincipal: the
// servers' wrappers, the windows made on first use, the signing
// certificate and the proxy.
//
// Everything the window reaches outside itself comes in DependenciasPrincipal,
// so that tests build it with fakes: the message box, the servers' wrappers,
// the clock synchroniser, the updater, the root-certificate installer and the
// shell's "open".

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>

#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/principal/AjudaPrincipal.h"
#include "desktop/ui/principal/ComandosPrincipal.h"
#include "desktop/ui/principal/FiltrosPasta.h"
#include "desktop/ui/principal/SincronizacaoJanela.h"

class QTabWidget;
class QUrl;

namespace orv::ui {
class CaixaMensagem;
class TdmSkins;
}  // namespace orv::ui
namespace orv::inicio {
struct InstalacaoRaiz;
}
namespace orv::desktop {
class TUnicaInstancia;
}

namespace orv::desktop::ui {

class AbasPrincipal;
class BarraPrincipal;
class IdiomaPrincipal;
class MenusPrincipal;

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
    // The clock synchroniser over the owner's two timers; empty: none. The
    // comment dialog makes its own with it too.
    CriadorSincronizador criarSincronizador;
    // Empty: no update check and the help menu's update item is disabled.
    std::function<std::unique_ptr<AtualizadorPrograma>()> criarAtualizador;
    // The help menu's root-certificate items (false: Orv's, true: ICP-Brasil);
    // empty: the items are disabled.
    std::function<orv::inicio::InstalacaoRaiz(bool icpBrasil)> instalarRaiz;
    // The shell's "open" on a file or web address; false when nothing opened it.
    std::function<bool(const QUrl&)> abrirUrl;
};

class TfPrincipal final : public QMainWindow, public IJanelaPrincipal {
    Q_OBJECT
public:
    // The folder tab's filters, in menu order.
    using Filtro = FiltroPasta;
    using enum FiltroPasta;
    static constexpr const DadosFiltro (&kFiltros)[5] = kFiltrosPasta;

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
    IAbaPasta* abaPasta() override;
    std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const override { return certificado_; }
    void setCertificadoAssinatura(std::shared_ptr<TOrvCertificado> c) override { certificado_ = std::move(c); }
    TOrvAssinadora* assinadora() override { return assinadora_.get(); }
    TOrvCarimbadora* carimbadora() override { return carimbadora_.get(); }
    TOrvVerificadora* verificadora() override { return verificadora_.get(); }
    void executarOperacao(OperacaoArquivo operacao) override;
    void verificarSelecionado() override;
    void selecaoPastaMudou(bool soAssinaturas) override;
    void documentoAssinado(IDocumento& documento, const QString& assinatura) override;

    // The command line of a later start, handed over: a file with no command
    // (one argument, or argument 2 "0") opens in a tab when it exists, of any
    // kind, as at the program's own start. A command (argument 2 anything
    // else) is no business of the window: its start runs it in its own
    // process and never hands it over.
    void receberParametros(const QStringList& argumentos);
    // A file from the command line or a later start: opened in a tab when
    // it is a regular file, else said in a message naming it.
    void abrirRecebido(const QString& caminho);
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
    QTabWidget* paginas() const;
    IDocumento* documentoAtivo() const;
    // The servers that failed to start, by name; empty when all started.
    const QStringList& servidoresIndisponiveis() const { return indisponiveis_; }
    SincronizacaoJanela* sincronizacao() const { return sincronizacao_; }

protected:
    void closeEvent(QCloseEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    void executar(ComandoPrincipal comando);
    void idiomaEscolhido();
    void iniciarServidores();
    void atualizarComandos();
    void informar(const QString& texto, int tipo);
    void mostrarConfiguracao();
    void mostrarSeletor();

    DependenciasPrincipal dep_;

    // The panels, children of the window.
    AbasPrincipal* abas_ = nullptr;
    MenusPrincipal* menus_ = nullptr;
    BarraPrincipal* barra_ = nullptr;
    IdiomaPrincipal* idioma_ = nullptr;
    AjudaPrincipal* ajuda_ = nullptr;
    SincronizacaoJanela* sincronizacao_ = nullptr;

    // The windows made on first use, and the servers.
    std::unique_ptr<ISeletorCertificado> seletor_;
    std::unique_ptr<IComentario> comentario_;
    std::unique_ptr<IConfiguracao> configuracao_;
    std::unique_ptr<ISelecaoCarimbo> selecaoCarimbo_;
    std::unique_ptr<TOrvVerificadora> verificadora_;
    std::unique_ptr<TOrvAssinadora> assinadora_;
    std::unique_ptr<TOrvCarimbadora> carimbadora_;
    std::shared_ptr<TOrvCertificado> certificado_;
    bool ativada_ = false;
    ProxyPrincipal proxy_;
    // The listener may go before the window: never reached once it has.
    QPointer<TUnicaInstancia> unica_;
    QStringList indisponiveis_;
    IAbaPasta::ModoExibicao modo_ = IAbaPasta::ModoExibicao::Detalhes;
    Filtro filtro_ = FiltroTodos;
    // The folder tab's selection holds only signatures (or nothing).
    bool selecaoSoAssinaturas_ = true;
};

}  // namespace orv::desktop::ui
