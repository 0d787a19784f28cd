// The servers' interface headers name a parameter "slots", which Qt's
// keyword macros would rewrite: they come before any Qt header.
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/ui/principal/TfPrincipal.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>

#include <exception>

#include "desktop/core/services/UnicaInstancia.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/ArquivoRecebido.h"
#include "desktop/ui/comum/Texto.h"
#include "desktop/ui/principal/AbasPrincipal.h"
#include "desktop/ui/principal/BarraPrincipal.h"
#include "desktop/ui/principal/IdiomaPrincipal.h"
#include "desktop/ui/principal/MenusPrincipal.h"
#include "desktop/ui/principal/Recursos.h"
#include "desktop/ui/principal/TfrmComentario.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/TdmSkins.h"

namespace orv::desktop::ui {

using namespace orv::ui;
namespace txt = orv::idioma;

namespace {

// A file and no command: one argument, or argument 2 exactly "0".
bool arquivoSemComando(const QStringList& args) {
    // Argument 1 is always the file, so an empty list gives false and args[0] is read only after
    // this passes; {"a.pdf"} and {"a.pdf","0"} give true, {"a.pdf","1"} gives false.
    return args.size() == 1 || (args.size() >= 2 && args[1] == QLatin1String("0"));
}

}  // namespace

// The parts are built in an order that later lines depend on: tabs, then menus, then the language
// switch and toolbar that take the menus' submenus, then help. The folder tab follows, then
// labels, the synchroniser and the servers. Only after all that are the commands enabled and a
// command-line file opened.
TfPrincipal::TfPrincipal(DependenciasPrincipal dependencias, QWidget* parent)
    : QMainWindow(parent), dep_(std::move(dependencias)) {
    // Runs before the icon below, whose fallback image is read from a ":/" resource path.
    iniciarRecursosPrincipal();
    setObjectName(QStringLiteral("fPrincipal"));
    setProperty("skin", QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Orv Signer"));
    // The desktop theme's icon when the theme has one, else the bundled image.
    setWindowIcon(QIcon::fromTheme(QStringLiteral("orvsigner"), QIcon(QStringLiteral(":/principal/orvsigner.png"))));
    setMinimumSize(760, 480);

    // The message box is dereferenced here, so dependencias.caixa must not be null.
    abas_ = new AbasPrincipal(*this, *this, dep_.fabricas, *dep_.caixa);
    setCentralWidget(abas_->paginas());

    // Built before IdiomaPrincipal and BarraPrincipal, which are handed its language, mode and
    // filter submenus.
    menus_ = new MenusPrincipal(*menuBar(), *this);
    connect(menus_, &MenusPrincipal::comando, this, &TfPrincipal::executar);
    connect(menus_, &MenusPrincipal::modoEscolhido, this, &TfPrincipal::setModoExibicao);
    connect(menus_, &MenusPrincipal::filtroEscolhido, this, &TfPrincipal::setFiltro);
    // With no folder tab these toggles are dropped, not kept for later.
    connect(menus_, &MenusPrincipal::painelRepositorioMarcado, this, [this](bool visivel) {
        if (IAbaPasta* p = abaPasta()) p->setPainelRepositorioVisivel(visivel);
    });
    connect(menus_, &MenusPrincipal::painelExplorarMarcado, this, [this](bool visivel) {
        if (IAbaPasta* p = abaPasta()) p->setPainelExplorarVisivel(visivel);
    });
    idioma_ = new IdiomaPrincipal(*menus_->menuIdioma(), *dep_.caixa, this);
    connect(idioma_, &IdiomaPrincipal::idiomaEscolhido, this, &TfPrincipal::idiomaEscolhido);
    barra_ = new BarraPrincipal(*this, menus_->menuModos(), menus_->menuFiltros());
    connect(barra_, &BarraPrincipal::comando, this, &TfPrincipal::executar);
    // Help gets only the outside services it uses, taken from dep_.
    ajuda_ = new AjudaPrincipal({dep_.caixa, dep_.skins, dep_.pastaPrograma, dep_.criarAtualizador, dep_.instalarRaiz,
                                 dep_.abrirUrl},
                                *this);

    // The folder tab first: every command that acts on files starts there.
    if (IAbaPasta* pasta = abas_->abrirPasta()) {
        // The window's own mode and filter (Detalhes and FiltroTodos at this point) are pushed by
        // hand, since setModoExibicao and setFiltro reach the folder tab only when it exists.
        pasta->setModoExibicao(modo_);
        pasta->setFiltro(QString::fromLatin1(kFiltros[filtro_].padrao), rotuloFiltro(filtro_));
    }
    // Every part exists by now, so one call labels them all in the language in force.
    mudeIdioma();

    // Must exist for the window's whole life: the destructor, closeEvent and aplicarConfiguracao
    // call it without a null check.
    sincronizacao_ = new SincronizacaoJanela(dep_.criarSincronizador, *this);

    // Fills indisponiveis_ before the window is first shown, where primeiraAtivacao reports it.
    iniciarServidores();

    // Connected before the direct call below, which sets the commands once for the tab already in
    // front.
    connect(abas_, &AbasPrincipal::abaMudou, this, &TfPrincipal::pagecontrolPrincipalChange);
    pagecontrolPrincipalChange();

    // A file on the command line: argument 2 "0", or one argument alone.
    // One that is missing or no file is said, not dropped.
    const QStringList& args = dep_.argumentos;
    // The window is shown before the file opens, so a tab or an error message about the file has
    // the window behind it.
    if (arquivoSemComando(args)) {
        show();
        abrirRecebido(args[0]);
    }

    // Held in a QPointer: if the listener is destroyed first, unica_ reads null rather than
    // dangling.
    unica_ = dep_.unicaInstancia;
    if (unica_) {
        // Delivered from the event loop after the later start has had its
        // answer (TUnicaInstancia), so opening may show dialogs.
        connect(unica_, &TUnicaInstancia::parametrosRecebidos, this, &TfPrincipal::receberParametros);
        connect(unica_, &TUnicaInstancia::restauracaoPedida, this, [this] {
            // A minimised window is restored first; show, raise and activate then bring it to the
            // front.
            if (isMinimized()) showNormal();
            show();
            raise();
            activateWindow();
        });
        // The files handed over while the start was still under way (a
        // start-up dialog open) were held for this window: they come now, in
        // order, from the event loop.
        unica_->liberarEntregas();
    }
}

// May run after closeEvent has already closed the tabs and ended the synchroniser, so both calls
// below can happen a second time.
TfPrincipal::~TfPrincipal() {
    // The documents first: each one's window may refer to the main window.
    abas_->fecharTodas();
    // A clock query still under way ends before the window's parts go.
    sincronizacao_->parar();
}

void TfPrincipal::iniciarServidores() {
    // Each server on its own: one that fails leaves the others working, and
    // its commands disabled (atualizarComandos) with one notice at the first
    // showing instead of an error at every click.
    auto iniciar = [this](auto& destino, const auto& criador, const char* nome) {
        // An empty creator leaves the server null but does not add it to indisponiveis_, so it is
        // not reported as failed.
        if (!criador) return;
        try {
            destino = criador();
        } catch (...) {
            // Any exception, of any type, leaves the server null.
            destino.reset();
        }
        // A creator that returns null counts as failed, the same as one that throws.
        if (!destino) indisponiveis_ << QString::fromLatin1(nome);
    };
    // The name is what the start-up notice lists for this server.
    iniciar(assinadora_, dep_.criarAssinadora, "OrvSignerCOM.Assinador");
    iniciar(carimbadora_, dep_.criarCarimbadora, "OrvTSPKCom.TSPK");
    iniciar(verificadora_, dep_.criarVerificadora, "OrvSignerCOM.Verificador");
}

// ---- commands ---------------------------------------------------------------

void TfPrincipal::executar(ComandoPrincipal comando) {
    // Each command maps to one call. Commands that need an optional window or factory check it at
    // the point of use, so a disabled command that still arrives does nothing.
    switch (comando) {
        case ComandoPrincipal::Certificados: mostrarSeletor(); break;
        case ComandoPrincipal::Sair: close(); break;
        case ComandoPrincipal::Assinar: executarOperacao(OperacaoArquivo::Assinar); break;
        case ComandoPrincipal::Carimbar: executarOperacao(OperacaoArquivo::Carimbar); break;
        case ComandoPrincipal::AssinarECarimbar: executarOperacao(OperacaoArquivo::AssinarECarimbar); break;
        case ComandoPrincipal::AbrirVerificar: abrirSelecionado(); break;
        case ComandoPrincipal::Verificar: verificarSelecionado(); break;
        case ComandoPrincipal::Propriedades:
            if (IAbaPasta* p = abaPasta()) p->mostrarPropriedades();
            break;
        case ComandoPrincipal::Configuracao: mostrarConfiguracao(); break;
        case ComandoPrincipal::CiclarModos: ciclarModos(); break;
        case ComandoPrincipal::CiclarFiltros: ciclarFiltros(); break;
        case ComandoPrincipal::Ajuda: ajuda_->abrirAjuda(); break;
        case ComandoPrincipal::Assistente:
            if (dep_.fabricas.assistente) dep_.fabricas.assistente(*this);
            break;
        case ComandoPrincipal::Atualizacao: ajuda_->executarAtualizacao(); break;
        case ComandoPrincipal::InstalarRaizOrv: ajuda_->instalarRaiz(false); break;
        case ComandoPrincipal::InstalarRaizIcpBrasil: ajuda_->instalarRaiz(true); break;
        case ComandoPrincipal::Site: ajuda_->abrirSite(); break;
        case ComandoPrincipal::Sobre: ajuda_->mostrarSobre(); break;
    }
}

// Rebuilt in full each time from the tab in front, the servers and the factory slots. The same
// EstadoComandos then goes to the menus and the toolbar, so the two never disagree.
void TfPrincipal::atualizarComandos() {
    const bool naPasta = abas_->naPasta();
    IDocumento* doc = documentoAtivo();
    const bool temPasta = abaPasta() != nullptr;
    // On the folder tab a target needs the operacaoPasta slot and the tab. Elsewhere it needs a
    // document in front: on a document tab with the signer but no stamper, signing is on and both
    // stamping commands are off.
    const bool alvo = (naPasta && dep_.fabricas.operacaoPasta && temPasta) || (!naPasta && doc);
    // Stamping and verifying act on signatures: a selection with another
    // file in it leaves them disabled on the folder tab.
    const bool soAssinaturas = !naPasta || selecaoSoAssinaturas_;
    const bool assinar = alvo && assinadora_;
    const bool carimbar = alvo && carimbadora_;

    EstadoComandos e;
    e.assinar = assinar;
    e.carimbar = carimbar && soAssinaturas;
    // The signature-only rule is not applied here: on the folder tab with a mixed selection,
    // sign-and-stamp stays on when both servers exist.
    e.assinarECarimbar = assinar && carimbar;
    e.abrir = naPasta && temPasta;
    // Verifying is offered only on the folder tab, and needs the verify slot, the verifier and a
    // signature-only selection.
    e.verificar = naPasta && temPasta && dep_.fabricas.verificar && verificadora_ && selecaoSoAssinaturas_;
    e.modosEFiltros = naPasta && temPasta;
    e.pasta = temPasta;
    // These depend only on whether each slot is filled, not on the tab in front.
    e.certificados = static_cast<bool>(dep_.fabricas.seletorCertificado);
    e.configuracao = static_cast<bool>(dep_.fabricas.configuracao);
    e.assistente = static_cast<bool>(dep_.fabricas.assistente);
    e.atualizacao = static_cast<bool>(dep_.criarAtualizador);
    e.instalarRaiz = static_cast<bool>(dep_.instalarRaiz);
    menus_->aplicar(e);
    barra_->aplicar(e);
}

// Called from signals and from other methods, so exceptions from the panels are swallowed here
// rather than reaching the event loop.
void TfPrincipal::pagecontrolPrincipalChange() {
    try {
        atualizarComandos();
        // On a document tab the document in front is relabelled each time it comes to the front.
        if (!abas_->naPasta())
            if (IDocumento* doc = documentoAtivo()) doc->mudeIdioma();
    } catch (...) {
    }
}

// Checks the servers again even though the command would be disabled: stamping needs only the
// stamper, signing only the signer, and sign-and-stamp both. It returns silently when one is
// missing.
void TfPrincipal::executarOperacao(OperacaoArquivo operacao) {
    const bool precisaAssinadora = operacao != OperacaoArquivo::Carimbar;
    const bool precisaCarimbadora = operacao != OperacaoArquivo::Assinar;
    if ((precisaAssinadora && !assinadora_) || (precisaCarimbadora && !carimbadora_)) return;
    if (!abas_->naPasta()) {
        IDocumento* doc = documentoAtivo();
        if (!doc) return;
        switch (operacao) {
            case OperacaoArquivo::Assinar: doc->assinar(); break;
            case OperacaoArquivo::Carimbar: doc->carimbar(); break;
            case OperacaoArquivo::AssinarECarimbar: doc->assinarECarimbar(); break;
        }
        return;
    }
    // On the folder tab the work goes to the operacaoPasta slot; with no slot or no folder tab
    // nothing happens.
    if (dep_.fabricas.operacaoPasta && abaPasta()) dep_.fabricas.operacaoPasta(*this, operacao);
}

void TfPrincipal::selecaoPastaMudou(bool soAssinaturas) {
    // Stored before atualizarComandos, which reads it for stamping and verifying.
    selecaoSoAssinaturas_ = soAssinaturas;
    atualizarComandos();
}

void TfPrincipal::verificarSelecionado() {
    if (!abas_->naPasta() || !verificadora_ || !abaPasta()) return;
    // The checks above are repeated here because the command can arrive from outside the menus.
    if (dep_.fabricas.verificar) dep_.fabricas.verificar(*this);
}

void TfPrincipal::setModoExibicao(IAbaPasta::ModoExibicao modo) {
    modo_ = modo;
    menus_->marcarModo(modo);
    if (IAbaPasta* p = abaPasta()) p->setModoExibicao(modo);
}

void TfPrincipal::ciclarModos() {
    // Large icons, small icons, list, details, and round again.
    setModoExibicao(static_cast<IAbaPasta::ModoExibicao>((static_cast<int>(modo_) + 1) % 4));
}

void TfPrincipal::setFiltro(Filtro filtro) {
    filtro_ = filtro;
    menus_->marcarFiltro(filtro);
    // The pattern comes from kFiltros and the caption from rotuloFiltro. That is why a language
    // change calls this again to relabel the folder tab.
    if (IAbaPasta* p = abaPasta()) p->setFiltro(QString::fromLatin1(kFiltros[filtro].padrao), rotuloFiltro(filtro));
}

// The menu mark and the folder tab follow, exactly as when a menu item is chosen.
void TfPrincipal::ciclarFiltros() { setFiltro(proximoFiltro(filtro_)); }

// ---- tabs ---------------------------------------------------------------------

QTabWidget* TfPrincipal::paginas() const { return abas_->paginas(); }

IDocumento* TfPrincipal::documentoAtivo() const { return abas_->documentoAtivo(); }

IAbaPasta* TfPrincipal::abaPasta() { return abas_->abaPasta(); }

void TfPrincipal::abrirArquivo(const QString& caminho) { abas_->abrirArquivo(caminho); }

void TfPrincipal::receberParametros(const QStringList& argumentos) {
    // A later start's arguments pass the same test as the program's own, so a command is ignored
    // here.
    if (arquivoSemComando(argumentos)) abrirRecebido(argumentos[0]);
}

void TfPrincipal::abrirRecebido(const QString& caminho) {
    // An empty text means the file can be opened; any other text is shown as an error and nothing
    // opens.
    if (const QString problema = problemaArquivoRecebido(caminho); !problema.isEmpty()) {
        dep_.caixa->MessageDlg(problema, mtError, {mbOK});
        return;
    }
    abrirArquivo(caminho);
}

void TfPrincipal::abrirSelecionado() {
    IAbaPasta* pasta = abaPasta();
    if (!pasta) return;
    // Starts from the folder shown; the first selected entry replaces it only when the file list
    // has focus.
    QString caminho = pasta->pastaAtual();
    if (pasta->listaComFoco()) {
        const QStringList selecionados = pasta->arquivosSelecionados();
        if (!selecionados.isEmpty()) caminho = selecionados.first();
    }
    // A file opens in a tab. A folder, or a path that is not a file, goes to the folder tab's own
    // default action.
    if (QFileInfo(caminho).isFile()) abrirArquivo(caminho);
    else pasta->executarPadrao();
    // Run afterwards because a tab may have been added and brought to the front.
    pagecontrolPrincipalChange();
}

void TfPrincipal::fecharAba() {
    abas_->fecharAtiva();
    pagecontrolPrincipalChange();
}

void TfPrincipal::documentoAssinado(IDocumento& documento, const QString& assinatura) {
    // Commands change only when the tabs recognised the document.
    if (abas_->documentoAssinado(documento, assinatura)) atualizarComandos();
}

// ---- language -------------------------------------------------------------------

void TfPrincipal::mudeIdioma() {
    // Each part relabels itself; the window and its menu bar are then repainted.
    menus_->mudeIdioma();
    barra_->mudeIdioma();
    idioma_->mudeIdioma();
    abas_->mudeIdioma();
    update();
    menuBar()->update();
}

// Passed straight to IdiomaPrincipal.
void TfPrincipal::selecionarIdioma(int idioma) { idioma_->selecionar(idioma); }

void TfPrincipal::idiomaEscolhido() {
    // The folder tab and the document in front are not covered by mudeIdioma, so they are
    // relabelled after it.
    mudeIdioma();
    if (IAbaPasta* p = abaPasta()) {
        p->mudeIdioma();
        // The folder tab's filter label is composed here: send it again in
        // the new language.
        setFiltro(filtro_);
    }
    if (IDocumento* doc = documentoAtivo()) doc->mudeIdioma();
}

// ---- the windows kept between runs ------------------------------------------------

IComentario* TfPrincipal::getFormComentario() {
    // The comment dialog belongs to this group: no slot, made here on first
    // use with a clock synchroniser of its own.
    if (!comentario_) {
        // Parented to the window but owned by comentario_. Skins are applied once, at creation; a
        // null skins leaves the default look.
        auto dialogo = std::make_unique<TfrmComentario>(dep_.criarSincronizador, this);
        if (dep_.skins) dep_.skins->bsInternas->aplicar(*dialogo);
        comentario_ = std::move(dialogo);
    }
    return comentario_.get();
}

ISeletorCertificado* TfPrincipal::getFormSelCertificado() {
    // With an empty slot this returns null every time, and the factory is tried again on each
    // call.
    if (!seletor_ && dep_.fabricas.seletorCertificado) seletor_ = dep_.fabricas.seletorCertificado(*this);
    return seletor_.get();
}

IConfiguracao* TfPrincipal::getConfiguracao() {
    if (!configuracao_ && dep_.fabricas.configuracao) configuracao_ = dep_.fabricas.configuracao(*this);
    return configuracao_.get();
}

ISelecaoCarimbo* TfPrincipal::getFormSelecaoCarimbo() {
    if (!selecaoCarimbo_ && dep_.fabricas.selecaoCarimbo) selecaoCarimbo_ = dep_.fabricas.selecaoCarimbo(*this);
    return selecaoCarimbo_.get();
}

// Reloads synchroniser settings in the window, in the comment dialog only if it was made, and in
// the document in front; other document tabs are not reloaded here.
void TfPrincipal::aplicarConfiguracao() {
    sincronizacao_->recarregarConfiguracao();
    if (comentario_) comentario_->recarregarSincronizacao();
    if (IDocumento* doc = documentoAtivo()) doc->recarregarSincronizacao();
}

void TfPrincipal::mostrarSeletor() {
    try {
        // A std::exception becomes an error message; exceptions of other types pass on to the
        // caller.
        if (ISeletorCertificado* s = getFormSelCertificado()) s->exibir(0);
    } catch (const std::exception& e) {
        informar(QString::fromUtf8(e.what()), mtError);
    }
}

void TfPrincipal::mostrarConfiguracao() {
    try {
        if (IConfiguracao* c = getConfiguracao()) c->exibir(0);
    } catch (const std::exception& e) {
        informar(QString::fromUtf8(e.what()), mtError);
    }
}

void TfPrincipal::informar(const QString& texto, int tipo) {
    // tipo carries a TMsgDlgType value such as mtError or mtWarning, cast back here.
    dep_.caixa->MessageDlg(texto, static_cast<TMsgDlgType>(tipo), {mbOK});
}

// ---- showing and closing ------------------------------------------------------------

void TfPrincipal::primeiraAtivacao() {
    // ativada_ makes the servers' notice a one-time event; the update check below is outside this
    // guard and runs on every call.
    if (!ativada_) {
        ativada_ = true;
        // The notice is the translated text, a blank line, then one failed server's name per line.
        if (!indisponiveis_.isEmpty())
            informar(t(txt::txtServidoresIndisponiveis) + QStringLiteral("\n\n") +
                         indisponiveis_.join(QStringLiteral("\n")),
                     mtWarning);
    }
    ajuda_->verificarAtualizacaoInicial();
}

void TfPrincipal::showEvent(QShowEvent* evento) {
    QMainWindow::showEvent(evento);
    // After the window is on screen, as its first activation.
    if (!ajuda_->atualizacaoVerificada() || !ativada_)
        QTimer::singleShot(0, this, [janela = QPointer<TfPrincipal>(this)] {
            // The QPointer turns to null if the window is destroyed before the timer fires, and
            // the call is then skipped.
            if (janela) janela->primeiraAtivacao();
        });
}

void TfPrincipal::closeEvent(QCloseEvent* evento) {
    // The tabs close before the windows, servers and certificate they may use are released.
    abas_->fecharTodas();
    seletor_.reset();
    comentario_.reset();
    configuracao_.reset();
    verificadora_.reset();
    assinadora_.reset();
    carimbadora_.reset();
    certificado_.reset();
    // Ended after everything above; the destructor still calls parar on it later.
    sincronizacao_->encerrar();
    QMainWindow::closeEvent(evento);
}

}  // namespace orv::desktop::ui
