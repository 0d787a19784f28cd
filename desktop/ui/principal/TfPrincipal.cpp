// The servers' interface headers name a parameter "slots", which Qt's
// keyword macros would rewrite: they come before any Qt header.
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/ui/principal/TfPrincipal.h"
#include "desktop/ui/principal/SincronizacaoJanela.h"
#include "desktop/ui/principal/TfPrincipalApoio.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "desktop/core/services/ArquivoPerfilIni.h"
#include "desktop/core/services/Sincronizador.h"
#include "desktop/core/services/TemporizadorQt.h"
#include "desktop/core/services/UnicaInstancia.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/startup/InstalacaoCertificadoRaiz.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/TfrmCarregando.h"
#include "desktop/ui/principal/TfrmComentario.h"
#include "desktop/ui/principal/Tfsobre.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/ExecutorModal.h"
#include "desktop/ui/principal/Recursos.h"
#include "platform/ui/NomeObjeto.h"
#include "platform/ui/TdmSkins.h"

namespace orv::desktop::ui {

using namespace orv::ui;
namespace txt = orv::idioma;
using namespace apoio_principal;

const TfPrincipal::DadosFiltro TfPrincipal::kFiltros[5] = {
    {"mn_todos", "*.*", "(*.*)", "(*.*)"},
    {"mn_assinados", "*.p7s;*.sig;*.orvsig;", "(.p7s; .sig; .orvsig;)", "(.p7s; .sig; .orvsig)"},
    {"mn_documentos", "*.doc;*.dot;*.txt;*.rtf;*.xls;*.xlw;*.ppt;*.pps;*.pdf", "(.doc; .txt; .rtf; .xls; .ppt; .pdf;)",
     "(.doc; .txt; .rtf; .xls; .ppt; *.pdf)"},
    {"mn_executaveis", "*.exe;*.bat;*.com;*.dll;*.ocx", "(.exe; .bat; .com; .dll;)", "(.exe; .bat; .com; .dll)"},
    {"mn_imagens", "*.gif;*.jpg;*.bmp;*.cdr;*.jpeg;*.tif", "(.gif; .jpg; .bmp; .cdr;)", "(.gif; .jpg; .bmp; .cdr)"},
};

TfPrincipal::TfPrincipal(DependenciasPrincipal dependencias, QWidget* parent)
    : QMainWindow(parent), dep_(std::move(dependencias)) {
    iniciarRecursosPrincipal();
    setObjectName(QStringLiteral("fPrincipal"));
    setProperty("skin", QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Orv Signer"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("orvsigner"), QIcon(QStringLiteral(":/principal/orvsigner.svg"))));
    setMinimumSize(760, 480);

    pagecontrolPrincipal = new QTabWidget(this);
    ORV_SET_OBJECT_NAME(pagecontrolPrincipal);
    pagecontrolPrincipal->setDocumentMode(true);
    setCentralWidget(pagecontrolPrincipal);

    timerPeriodo = new QTimer(this);
    ORV_SET_OBJECT_NAME(timerPeriodo);
    timerTentativa = new QTimer(this);
    ORV_SET_OBJECT_NAME(timerTentativa);

    criarMenus();
    criarBarra();

    // The folder tab first: every command that acts on files starts there.
    abrirAba(t(txt::txtDiretorio), QString(), TipoAba::Pasta);
    mudeIdioma();

    temporizadorTentativa_ = std::make_unique<TemporizadorQt>(*timerTentativa);
    temporizadorPeriodo_ = std::make_unique<TemporizadorQt>(*timerPeriodo);
    ligarSincronizador(*this, *timerTentativa, *timerPeriodo, *temporizadorTentativa_, *temporizadorPeriodo_,
                       dep_.criarSincronizador, sincronizador_);

    iniciarServidores();
    carregando_ = new TfrmCarregando(this);

    connect(pagecontrolPrincipal, &QTabWidget::currentChanged, this, [this] { pagecontrolPrincipalChange(); });
    pagecontrolPrincipalChange();

    // A file on the command line: argument 2 "0", or one argument alone.
    const QStringList& args = dep_.argumentos;
    const bool abrir = (args.size() >= 2 && args[1] == QLatin1String("0")) || args.size() == 1;
    if (abrir && QFileInfo(args[0]).isFile()) {
        show();
        abrirArquivo(args[0]);
    }

    unica_ = dep_.unicaInstancia;
    if (unica_) {
        unica_->OnParametro = [janela = QPointer<TfPrincipal>(this)](const std::string& p) {
            if (janela) janela->receberParametro(QString::fromStdString(p));
        };
        connect(unica_, &TUnicaInstancia::restauracaoPedida, this, [this] {
            if (isMinimized()) showNormal();
            show();
            raise();
            activateWindow();
        });
    }
}

TfPrincipal::~TfPrincipal() {
    if (unica_) unica_->OnParametro = nullptr;
    // The documents first: each one's window may refer to the main window.
    while (!abas_.empty()) fecharPagina(static_cast<int>(abas_.size()) - 1);
}

// ---- construction ---------------------------------------------------------

void TfPrincipal::iniciarServidores() {
    // Each server on its own: one that fails leaves the others working, and
    // its commands disabled (atualizarComandos) with one notice at the first
    // showing instead of an error at every click.
    auto iniciar = [this](auto& destino, const auto& criador, const char* nome) {
        if (!criador) return;
        try {
            destino = criador();
        } catch (...) {
            destino.reset();
        }
        if (!destino) indisponiveis_ << QString::fromLatin1(nome);
    };
    iniciar(assinadora_, dep_.criarAssinadora, "OrvSignerCOM.Assinador");
    iniciar(carimbadora_, dep_.criarCarimbadora, "OrvTSPKCom.TSPK");
    iniciar(verificadora_, dep_.criarVerificadora, "OrvSignerCOM.Verificador");
}

// ---- commands ---------------------------------------------------------------

void TfPrincipal::atualizarComandos() {
    const bool naPasta = pagecontrolPrincipal->currentIndex() == 0;
    IDocumento* doc = documentoAtivo();
    const bool temPasta = abaPasta_ != nullptr;
    const bool alvo = (naPasta && dep_.fabricas.operacaoPasta && temPasta) || (!naPasta && doc);
    // Stamping and verifying act on signatures: a selection with another
    // file in it leaves them disabled on the folder tab.
    const bool soAssinaturas = !naPasta || selecaoSoAssinaturas_;
    const bool assinar = alvo && assinadora_;
    const bool carimbar = alvo && carimbadora_;
    const bool carimbarSo = carimbar && soAssinaturas;
    const bool verificar = naPasta && temPasta && dep_.fabricas.verificar && verificadora_ && selecaoSoAssinaturas_;
    const bool abrir = naPasta && temPasta;

    auto ligar = [this](const char* nome, bool ligado) { acoes_.at(QString::fromLatin1(nome))->setEnabled(ligado); };
    ligar("mn_assinar1", assinar);
    btnAssina->setEnabled(assinar);
    ligar("mnuCarimbar", carimbarSo);
    btnCarimba->setEnabled(carimbarSo);
    ligar("mnassinarcarimbar1", assinar && carimbar);
    btnAssinarCarimbar->setEnabled(assinar && carimbar);
    ligar("mn_AbrirVerificar1", abrir);
    btnAbrirVerificar->setEnabled(abrir);
    ligar("mnPrVerificar", verificar);
    btnVerificar->setEnabled(verificar);
    btn_modos->setEnabled(naPasta && temPasta);
    btn_Filtros->setEnabled(naPasta && temPasta);
    for (const char* n : kNomesModos1) ligar(n, temPasta);
    for (const char* n : kNomesModos2) ligar(n, temPasta);
    for (const auto& f : kFiltros) ligar(f.nomeObjeto, temPasta);
    ligar("mn_documentos_assinados1", temPasta);
    ligar("mn_pastas1", temPasta);
    ligar("mn_propriedades1", temPasta);
    ligar("Certificados1", static_cast<bool>(dep_.fabricas.seletorCertificado));
    ligar("mn_configuracao1", static_cast<bool>(dep_.fabricas.configuracao));
    btn_Configuracao->setEnabled(static_cast<bool>(dep_.fabricas.configuracao));
    ligar("mnConfigurador", static_cast<bool>(dep_.fabricas.assistente));
    ligar("mnAtualizacao", static_cast<bool>(dep_.criarAtualizador));
    ligar("mn_Instala_Certificado1", static_cast<bool>(dep_.instalarRaiz));
    ligar("mn_Instala_CertificadoICPBrasil1", static_cast<bool>(dep_.instalarRaiz));
}

void TfPrincipal::pagecontrolPrincipalChange() {
    try {
        atualizarComandos();
        if (pagecontrolPrincipal->currentIndex() != 0)
            if (IDocumento* doc = documentoAtivo()) doc->mudeIdioma();
    } catch (...) {
    }
}

void TfPrincipal::executarOperacao(OperacaoArquivo operacao) {
    const bool precisaAssinadora = operacao != OperacaoArquivo::Carimbar;
    const bool precisaCarimbadora = operacao != OperacaoArquivo::Assinar;
    if ((precisaAssinadora && !assinadora_) || (precisaCarimbadora && !carimbadora_)) return;
    if (pagecontrolPrincipal->currentIndex() != 0) {
        IDocumento* doc = documentoAtivo();
        if (!doc) return;
        switch (operacao) {
            case OperacaoArquivo::Assinar: doc->assinar(); break;
            case OperacaoArquivo::Carimbar: doc->carimbar(); break;
            case OperacaoArquivo::AssinarECarimbar: doc->assinarECarimbar(); break;
        }
        return;
    }
    if (dep_.fabricas.operacaoPasta && abaPasta_) dep_.fabricas.operacaoPasta(*this, operacao);
}

void TfPrincipal::selecaoPastaMudou(bool soAssinaturas) {
    selecaoSoAssinaturas_ = soAssinaturas;
    atualizarComandos();
}

void TfPrincipal::verificarSelecionado() {
    if (pagecontrolPrincipal->currentIndex() != 0 || !verificadora_ || !abaPasta_) return;
    if (dep_.fabricas.verificar) dep_.fabricas.verificar(*this);
}

void TfPrincipal::setModoExibicao(IAbaPasta::ModoExibicao modo) {
    modo_ = modo;
    const int i = static_cast<int>(modo);
    acoes_.at(QString::fromLatin1(kNomesModos1[i]))->setChecked(true);
    acoes_.at(QString::fromLatin1(kNomesModos2[i]))->setChecked(true);
    if (abaPasta_) abaPasta_->setModoExibicao(modo);
}

void TfPrincipal::ciclarModos() {
    // Large icons, small icons, list, details, and round again.
    setModoExibicao(static_cast<IAbaPasta::ModoExibicao>((static_cast<int>(modo_) + 1) % 4));
}

void TfPrincipal::setFiltro(Filtro filtro) {
    filtro_ = filtro;
    acoes_.at(QString::fromLatin1(kFiltros[filtro].nomeObjeto))->setChecked(true);
    if (abaPasta_)
        abaPasta_->setFiltro(QString::fromLatin1(kFiltros[filtro].padrao),
                             t(*kTextosFiltros[filtro]) + QString::fromLatin1(kFiltros[filtro].sufixoRotulo));
}

void TfPrincipal::ciclarFiltros() {
    // All, signed, executables, documents, images, and round again.
    static constexpr Filtro kProximo[] = {FiltroAssinados, FiltroExecutaveis, FiltroImagens, FiltroDocumentos,
                                          FiltroTodos};
    setFiltro(kProximo[filtro_]);
}

IComentario* TfPrincipal::getFormComentario() {
    // The comment dialog belongs to this group: no slot, made here on first
    // use with a clock synchroniser of its own.
    if (!comentario_) {
        auto dialogo = std::make_unique<TfrmComentario>(dep_.criarSincronizador, this);
        if (dep_.skins) dep_.skins->bsInternas->aplicar(*dialogo);
        comentario_ = std::move(dialogo);
    }
    return comentario_.get();
}

ISeletorCertificado* TfPrincipal::getFormSelCertificado() {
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

void TfPrincipal::aplicarConfiguracao() {
    if (sincronizador_) sincronizador_->recarregarConfiguracao();
    if (comentario_) comentario_->recarregarSincronizacao();
    if (IDocumento* doc = documentoAtivo()) doc->recarregarSincronizacao();
}

void TfPrincipal::mostrarSeletor() {
    try {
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

void TfPrincipal::mostrarAssistente() {
    if (dep_.fabricas.assistente) dep_.fabricas.assistente(*this);
}

void TfPrincipal::mostrarSobre() {
    Tfsobre sobre(dep_.pastaPrograma, this);
    if (dep_.skins) dep_.skins->bsInternas->aplicar(sobre);
    sobre.setAbrirUrl(dep_.abrirUrl);
    executorModal().executar(sobre);
}

void TfPrincipal::abrirAjuda() {
    const QString arquivo = QString::fromStdString((dep_.pastaPrograma / kArquivoAjuda).string());
    if (!QFileInfo(arquivo).isFile()) {
        informar(t(txt::txtArquivoInexistente) + QStringLiteral("\n\r") + arquivo, mtInformation);
        return;
    }
    if (dep_.abrirUrl) dep_.abrirUrl(QUrl::fromLocalFile(arquivo));
}

void TfPrincipal::abrirSite() {
    const QString pergunta = t(txt::txtNavegadorSeraAberto) + QStringLiteral("\n\n\t\t") + t(txt::txtDesejaContinuar);
    if (dep_.caixa->MessageDlg(pergunta, mtConfirmation, {mbYes, mbNo}) == mrYes && dep_.abrirUrl)
        dep_.abrirUrl(QUrl(QString::fromLatin1(kSiteFabricante)));
}

void TfPrincipal::instalarRaiz(bool icpBrasil) {
    if (!dep_.instalarRaiz) return;
    try {
        const inicio::InstalacaoRaiz r = dep_.instalarRaiz(icpBrasil);
        informar(QString::fromStdString(r.mensagem), r.tipoMensagem);
    } catch (const std::exception& e) {
        informar(QString::fromUtf8(e.what()), mtError);
    }
}

void TfPrincipal::verificarAtualizacaoInicial() {
    if (atualizacaoVerificada_ || !dep_.criarAtualizador) return;
    std::unique_ptr<AtualizadorPrograma> atualizador;
    try {
        atualizador = dep_.criarAtualizador();
    } catch (const std::exception& e) {
        // Tried again at the next activation.
        informar(QString::fromUtf8(e.what()), mtError);
        return;
    }
    if (atualizador) {
        const int tipo = atualizador->getUpdateType();
        if (tipo == 1) {
            const int r = atualizador->checkForUpdates();
            if ((r == 1 || r == 2) &&
                dep_.caixa->MessageDlg(t(txt::txtNovaVersaoDisponivel), mtConfirmation, {mbYes, mbNo}) == mrYes) {
                atualizador->setLanguage(txt::IdiomaAtual);
                atualizador->setUpdateMode(1);
                atualizador->runUpdate();
            }
        } else if (tipo == 0) {
            const int r = atualizador->checkForUpdates();
            if (r == 1 || r == 2) {
                atualizador->setLanguage(txt::IdiomaAtual);
                atualizador->setUpdateMode(2);
                atualizador->runUpdate();
            }
        }
    }
    atualizacaoVerificada_ = true;
}

void TfPrincipal::executarAtualizacao() {
    if (!dep_.criarAtualizador) return;
    try {
        std::unique_ptr<AtualizadorPrograma> atualizador = dep_.criarAtualizador();
        if (!atualizador) return;
        atualizador->setLanguage(txt::IdiomaAtual);
        atualizador->setUpdateMode(1);
        atualizador->runUpdate();
    } catch (const std::exception& e) {
        informar(QString::fromUtf8(e.what()), mtError);
    }
}

void TfPrincipal::primeiraAtivacao() {
    if (!ativada_) {
        ativada_ = true;
        if (!indisponiveis_.isEmpty())
            informar(t(txt::txtServidoresIndisponiveis) + QStringLiteral("\n\n") +
                         indisponiveis_.join(QStringLiteral("\n")),
                     mtWarning);
    }
    verificarAtualizacaoInicial();
}

void TfPrincipal::showEvent(QShowEvent* evento) {
    QMainWindow::showEvent(evento);
    // After the window is on screen, as its first activation.
    if (!atualizacaoVerificada_ || !ativada_)
        QTimer::singleShot(0, this, [janela = QPointer<TfPrincipal>(this)] {
            if (janela) janela->primeiraAtivacao();
        });
}

void TfPrincipal::informar(const QString& texto, int tipo) {
    dep_.caixa->MessageDlg(texto, static_cast<TMsgDlgType>(tipo), {mbOK});
}

// ---- closing ------------------------------------------------------------------

void TfPrincipal::closeEvent(QCloseEvent* evento) {
    while (!abas_.empty()) fecharPagina(static_cast<int>(abas_.size()) - 1);
    seletor_.reset();
    comentario_.reset();
    configuracao_.reset();
    verificadora_.reset();
    assinadora_.reset();
    carimbadora_.reset();
    certificado_.reset();
    if (sincronizador_) sincronizador_->pararTimers();
    sincronizador_.reset();
    QMainWindow::closeEvent(evento);
}

}  // namespace orv::desktop::ui
