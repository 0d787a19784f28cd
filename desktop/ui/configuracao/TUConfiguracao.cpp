// TUConfiguracao: the pages of the window, their controls and texts.
#include "desktop/ui/configuracao/TUConfiguracao.h"
#include "desktop/ui/configuracao/ComboItensInteiros.h"

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/ModeloServidoresCarimbo.h"
#include "desktop/ui/configuracao/Controles.h"
#include "desktop/ui/configuracao/ServidoresCarimbo.h"
#include "desktop/ui/configuracao/TfrmSelCertificado.h"
#include "desktop/ui/configuracao/TfrmServidorCarimboTempo.h"
#include "desktop/ui/configuracao/ValidacaoCampos.h"
#include "platform/ui/NomeObjeto.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QLayout>
#include <QMargins>
#include <QTabBar>
#include <QVBoxLayout>

namespace orv::desktop::ui {

using cfg::radio;
using cfg::t;

TUConfiguracao::TUConfiguracao(const DependenciasConfiguracao& deps, QWidget* pai) : QDialog(pai), deps_(deps) {
    setObjectName(QStringLiteral("UConfiguracao"));
    // A missing contexto is replaced by ContextoCom::padrao() before montar and the loading can
    // use it.
    if (!deps_.contexto) deps_.contexto = ContextoCom::padrao();
    // Controls come first: carregarCriacao and ativar fill widgets that montar creates.
    montar();
    // carregando_ stays true across loading, so the spin boxes' valueChanged handlers don't count
    // loaded values as user changes in servidoresAlterados_.
    carregando_ = true;
    // A std::exception ends the rest of the load but not the construction; carregando_ is still
    // reset afterwards.
    try {
        carregarCriacao();
        ativar();
    } catch (const std::exception&) {
        // The window shows what could be read.
    }
    carregando_ = false;
}

TUConfiguracao::~TUConfiguracao() = default;

orv::ui::CaixaMensagem& TUConfiguracao::caixa() { return cfg::caixaOuPadrao(deps_.caixa, this); }

// ---- layout -------------------------------------------------------------

void TUConfiguracao::montar() {
    auto* raiz = new QVBoxLayout(this);
    lbTitulo = new QLabel(this);
    ORV_SET_OBJECT_NAME(lbTitulo);
    QFont f = lbTitulo->font();
    f.setBold(true);
    // The title is 30% larger than the window's font, e.g. 9 pt becomes 11.7 pt.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lbTitulo->setFont(f);
    raiz->addWidget(lbTitulo);

    pcConfig = new QTabWidget(this);
    ORV_SET_OBJECT_NAME(pcConfig);
    // Whole tab captions in every language: the window grows to them
    // instead of eliding "Atualização Automática".
    pcConfig->setElideMode(Qt::ElideNone);
    // With neither scroll buttons nor eliding, the bar needs its full caption width, which
    // mudaIdioma gives the window.
    pcConfig->setUsesScrollButtons(false);
    // This order fixes the indices pgGeral to pgAtualizacao that mudaIdioma uses for the captions;
    // the captions stay empty until it runs.
    pcConfig->addTab(montarGeral(), QString());
    pcConfig->addTab(montarAssinatura(), QString());
    pcConfig->addTab(montarCarimbo(), QString());
    pcConfig->addTab(montarHora(), QString());
    pcConfig->addTab(montarAtualizacao(), QString());
    raiz->addWidget(pcConfig, 1);

    // With wrapping on, a long warning makes the panel taller instead of widening the window.
    advertencia_.montar(this, true);
    // The panel goes below the tabs and above the buttons, and starts hidden.
    raiz->addWidget(advertencia_.panelAdvertencia);

    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    botao_ok = new QPushButton(this);
    ORV_SET_OBJECT_NAME(botao_ok);
    // As the default button, OK also answers Enter and goes through confirmar.
    botao_ok->setDefault(true);
    botao_cancelar = new QPushButton(this);
    ORV_SET_OBJECT_NAME(botao_cancelar);
    rodape->addWidget(botao_ok);
    rodape->addWidget(botao_cancelar);
    raiz->addLayout(rodape);
    // This is only a floor; mudaIdioma can raise the minimum width to fit the tab captions.
    setMinimumSize(640, 520);

    connect(botao_ok, &QPushButton::clicked, this, [this] {
        // The window closes with 1 only when confirmar returns true; otherwise it stays open.
        if (confirmar()) done(1);
    });
    // Cancel ends with result 2, not QDialog::Rejected (0), so callers must test for 2.
    connect(botao_cancelar, &QPushButton::clicked, this, [this] { done(2); });
    // Switching pages hides a warning left from the page before.
    connect(pcConfig, &QTabWidget::currentChanged, this, [this](int) { esconderAdvertencia(); });
    // This runs last, after every page exists, since mudaIdioma writes into the controls of all of
    // them.
    mudaIdioma();
}

QWidget* TUConfiguracao::montarGeral() {
    lb_Geral1 = new QWidget;
    ORV_SET_OBJECT_NAME(lb_Geral1);
    auto* l = new QVBoxLayout(lb_Geral1);

    gbArmazenamento = new QGroupBox(lb_Geral1);
    ORV_SET_OBJECT_NAME(gbArmazenamento);
    auto* la = new QGridLayout(gbArmazenamento);
    pasta_.montar(gbArmazenamento, la, "gp_box1_lb11", "gp_box1_lb21");
    l->addWidget(gbArmazenamento);

    gbProxy = new QGroupBox(lb_Geral1);
    ORV_SET_OBJECT_NAME(gbProxy);
    auto* lp = new QGridLayout(gbProxy);
    proxy_.montar(gbProxy);
    // The proxy check box spans the group's four columns; dispor lays out the other proxy controls
    // from row 1 down.
    lp->addWidget(proxy_.chkProxy, 0, 0, 1, 4);
    proxy_.dispor(lp, 1);
    l->addWidget(gbProxy);

    chkLCR = new QCheckBox(lb_Geral1);
    ORV_SET_OBJECT_NAME(chkLCR);
    l->addWidget(chkLCR);
    l->addStretch(1);

    connect(pasta_.bt_selecionar1, &QPushButton::clicked, this, &TUConfiguracao::selecionarPasta);
    // Every keystroke in these edits, and the proxy switch below, re-runs colorirEdits.
    for (QLineEdit* e : {pasta_.edtRepositorio, proxy_.edServidorProxy, proxy_.edPortaProxy, proxy_.edUsuarioProxy, proxy_.edSenhaProxy})
        connect(e, &QLineEdit::textChanged, this, [this] { colorirEdits(); });
    connect(proxy_.chkProxy, &QCheckBox::toggled, this, [this] { colorirEdits(); });
    // The folder choice also changes which buttons apply, so it updates them as well as the
    // colours.
    connect(pasta_.usarPasta, &QRadioButton::toggled, this, [this] {
        colorirEdits();
        atualizarBotoes();
    });
    return lb_Geral1;
}

QWidget* TUConfiguracao::montarAssinatura() {
    lb_seguranca1 = new QWidget;
    ORV_SET_OBJECT_NAME(lb_seguranca1);
    auto* l = new QVBoxLayout(lb_seguranca1);
    gbAssinatura = new QGroupBox(lb_seguranca1);
    ORV_SET_OBJECT_NAME(gbAssinatura);
    auto* g = new QGridLayout(gbAssinatura);
    assinatura_.montar(gbAssinatura, {"lb_escolher_certificado1", "lb_utilizar_sempre1"});
    g->addWidget(assinatura_.escolherSempre, 0, 0, 1, 3);
    g->addWidget(assinatura_.preSelecionar, 1, 0, 1, 3);
    lblCertificadoAssinatura = new QLabel(gbAssinatura);
    ORV_SET_OBJECT_NAME(lblCertificadoAssinatura);
    g->addWidget(lblCertificadoAssinatura, 2, 0);
    g->addWidget(assinatura_.edtNomeAmigavel, 2, 1);
    g->addWidget(assinatura_.bt_selecionar2, 2, 2);
    g->setColumnStretch(1, 1);
    lblNotaAutenticacao = new QLabel(gbAssinatura);
    ORV_SET_OBJECT_NAME(lblNotaAutenticacao);
    lblNotaAutenticacao->setWordWrap(true);
    g->addWidget(lblNotaAutenticacao, 3, 0, 1, 3);
    l->addWidget(gbAssinatura);
    l->addStretch(1);

    connect(assinatura_.bt_selecionar2, &QPushButton::clicked, this, &TUConfiguracao::selecionarCertificadoAssinatura);
    // It listens to clicked, which unlike toggled fires only on a user click, not on setChecked.
    // Loading the saved choice therefore keeps the certificate, while a click discards the chosen
    // name, hash and certificate.
    connect(assinatura_.escolherSempre, &QRadioButton::clicked, this, [this] {
        assinatura_.edtNomeAmigavel->clear();
        hashAssinatura_.clear();
        certAssinatura_.reset();
        atualizarBotoes();
        colorirEdits();
    });
    // toggled fires both when this radio turns on and when it turns off, so buttons and colours
    // follow either change.
    connect(assinatura_.preSelecionar, &QRadioButton::toggled, this, [this] {
        atualizarBotoes();
        colorirEdits();
    });
    return lb_seguranca1;
}

QWidget* TUConfiguracao::montarCarimbo() {
    pgCarimboTempo = new QWidget;
    ORV_SET_OBJECT_NAME(pgCarimboTempo);
    auto* l = new QVBoxLayout(pgCarimboTempo);
    pcTSPK = new QTabWidget(pgCarimboTempo);
    ORV_SET_OBJECT_NAME(pcTSPK);
    // Sub-tab order, 0 authentication, 1 servers, 2 hash, matches the setTabText indices in
    // mudaIdioma.
    pcTSPK->addTab(montarAutenticacaoCarimbo(), QString());
    pcTSPK->addTab(montarServidorCarimbo(), QString());
    pcTSPK->addTab(montarHashCarimbo(), QString());
    l->addWidget(pcTSPK);
    return pgCarimboTempo;
}

QWidget* TUConfiguracao::montarAutenticacaoCarimbo() {
    auto* pAut = new QWidget;
    pAut->setObjectName(QStringLiteral("tbAutenticacao"));
    auto* la = new QGridLayout(pAut);
    autenticacao_.montar(pAut, {"lb_nao_autenticar", "chkEscolherCertCarimbo", "chkUtilizarCertCarimbar", "btSelecionar3"});
    la->addWidget(autenticacao_.naoAutenticar, 0, 0, 1, 3);
    la->addWidget(autenticacao_.mesmoCertificado, 1, 0, 1, 3);
    la->addWidget(autenticacao_.certificadoFixo, 2, 0, 1, 3);
    // A 20-pixel spacer in column 0 indents the certificate edit and its button under the third
    // option.
    la->addItem(new QSpacerItem(20, 1), 3, 0);
    la->addWidget(autenticacao_.edtNomeCertAutenticacao, 3, 1);
    la->addWidget(autenticacao_.selecionar, 3, 2);
    la->setColumnStretch(1, 1);
    // The empty row 4 stretches and keeps the controls at the top of the page.
    la->setRowStretch(4, 1);

    // Each radio refreshes buttons and colours on every toggle. A switch fires twice: once for the
    // radio left and once for the one chosen.
    for (auto* r : {autenticacao_.naoAutenticar, autenticacao_.mesmoCertificado, autenticacao_.certificadoFixo}) {
        connect(r, &QRadioButton::toggled, this, [this] {
            atualizarBotoes();
            colorirEdits();
        });
    }
    connect(autenticacao_.selecionar, &QPushButton::clicked, this, &TUConfiguracao::selecionarCertificadoAutenticacao);
    return pAut;
}

QWidget* TUConfiguracao::montarServidorCarimbo() {
    auto* pSrv = new QWidget;
    pSrv->setObjectName(QStringLiteral("tbServidores"));
    auto* ls = new QGridLayout(pSrv);
    ls->addWidget(radio(pSrv, chkEscolherservidorCarimbo, "chkEscolherservidorCarimbo"), 0, 0, 1, 2);
    ls->addWidget(radio(pSrv, chkUtilizarSempreServidorCarimbo, "chkUtilizarSempreServidorCarimbo"), 1, 0, 1, 2);
    // A model of its own, without check boxes, parented to the window.
    servidorSelecionado_ = new ModeloServidoresCarimbo(false, this);
    grdServidorSelecionado = criarGradeServidores(pSrv, "grdServidorSelecionado", servidorSelecionado_, 150);
    // The fixed height keeps the grid from taking the page's spare height; row 3 stretches
    // instead.
    grdServidorSelecionado->setFixedHeight(64);
    btSelecionarCarimbo = new QPushButton(pSrv);
    ORV_SET_OBJECT_NAME(btSelecionarCarimbo);
    ls->addWidget(grdServidorSelecionado, 2, 0);
    ls->addWidget(btSelecionarCarimbo, 2, 1, Qt::AlignTop);
    ls->setColumnStretch(0, 1);
    ls->setRowStretch(3, 1);

    connect(btSelecionarCarimbo, &QPushButton::clicked, this, &TUConfiguracao::selecionarServidor);
    connect(chkEscolherservidorCarimbo, &QRadioButton::toggled, this, [this](bool ligado) {
        atualizarBotoes();
        // Turning this radio on hides the warning; turning it off leaves the warning as it is.
        if (ligado) esconderAdvertencia();
    });
    connect(chkUtilizarSempreServidorCarimbo, &QRadioButton::toggled, this, [this] { atualizarBotoes(); });
    return pSrv;
}

QWidget* TUConfiguracao::montarHashCarimbo() {
    auto* pHash = new QWidget;
    pHash->setObjectName(QStringLiteral("tbHash"));
    auto* lh = new QGridLayout(pHash);
    lblHash = new QLabel(pHash);
    ORV_SET_OBJECT_NAME(lblHash);
    cmbHash = new ComboItensInteiros(pHash);
    ORV_SET_OBJECT_NAME(cmbHash);
    // In this order the items get indices 0, 1 and 2 for SHA1, SHA256 and SHA512.
    cmbHash->addItems({QStringLiteral("SHA1"), QStringLiteral("SHA256"), QStringLiteral("SHA512")});
    lblNotaHash = new QLabel(pHash);
    ORV_SET_OBJECT_NAME(lblNotaHash);
    lblNotaHash->setWordWrap(true);
    lh->addWidget(lblHash, 0, 0);
    lh->addWidget(cmbHash, 0, 1);
    lh->addWidget(lblNotaHash, 1, 0, 1, 3);
    lh->setColumnStretch(2, 1);
    lh->setRowStretch(2, 1);
    return pHash;
}

QWidget* TUConfiguracao::montarHora() {
    tabServidoresNTP = new QWidget;
    ORV_SET_OBJECT_NAME(tabServidoresNTP);
    auto* l = new QVBoxLayout(tabServidoresNTP);
    pcSincronismo = new QTabWidget(tabServidoresNTP);
    ORV_SET_OBJECT_NAME(pcSincronismo);
    pcSincronismo->addTab(montarOpcoesSincronismo(), QString());
    pcSincronismo->addTab(montarServidoresTempo(), QString());
    l->addWidget(pcSincronismo);
    return tabServidoresNTP;
}

QWidget* TUConfiguracao::montarOpcoesSincronismo() {
    auto* pOpc = new QWidget;
    pOpc->setObjectName(QStringLiteral("tbOpcoesSincronismo"));
    auto* lo = new QVBoxLayout(pOpc);
    gbSincronizacao = new QGroupBox(pOpc);
    ORV_SET_OBJECT_NAME(gbSincronizacao);
    sincronismo_.montar(gbSincronizacao, new QGridLayout(gbSincronizacao), "lblMinutosPeriodo");
    lo->addWidget(gbSincronizacao);
    gbFalha = new QGroupBox(pOpc);
    ORV_SET_OBJECT_NAME(gbFalha);
    auto* gf = new QHBoxLayout(gbFalha);
    lblSincronizarNovamente = new QLabel(gbFalha);
    ORV_SET_OBJECT_NAME(lblSincronizarNovamente);
    edtTentativa = new QSpinBox(gbFalha);
    ORV_SET_OBJECT_NAME(edtTentativa);
    // Range 0 to 99, starting at 1 until loading sets the saved value.
    edtTentativa->setRange(0, 99);
    edtTentativa->setValue(1);
    lblMinutosTentativa = new QLabel(gbFalha);
    ORV_SET_OBJECT_NAME(lblMinutosTentativa);
    gf->addWidget(lblSincronizarNovamente);
    gf->addWidget(edtTentativa);
    gf->addWidget(lblMinutosTentativa);
    gf->addStretch(1);
    lo->addWidget(gbFalha);
    lo->addStretch(1);

    // The id of the clicked radio in the group is passed to setModoSincronismo.
    connect(sincronismo_.grupo, &QButtonGroup::idClicked, this, &TUConfiguracao::setModoSincronismo);
    connect(sincronismo_.edtPeriodo, &QSpinBox::valueChanged, this, [this] {
        // Only changes made after loading mark the time settings as changed.
        if (!carregando_) servidoresAlterados_ = true;
    });
    connect(edtTentativa, &QSpinBox::valueChanged, this, [this] {
        if (!carregando_) servidoresAlterados_ = true;
    });
    return pOpc;
}

QWidget* TUConfiguracao::montarServidoresTempo() {
    auto* pSrv = new QWidget;
    pSrv->setObjectName(QStringLiteral("tbServidoresTempo"));
    auto* ls = new QVBoxLayout(pSrv);
    gbListaServidores = new QGroupBox(pSrv);
    ORV_SET_OBJECT_NAME(gbListaServidores);
    auto* gl = new QGridLayout(gbListaServidores);
    ListaServidores = new QTreeWidget(gbListaServidores);
    ORV_SET_OBJECT_NAME(ListaServidores);
    ListaServidores->setColumnCount(2);
    ListaServidores->setRootIsDecorated(false);
    // The URL column takes the spare width. The local column stays at 160 px, since the last
    // section doesn't stretch.
    ListaServidores->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ListaServidores->header()->setStretchLastSection(false);
    ListaServidores->header()->resizeSection(1, 160);
    // Gives the list's vertical scroll bar the object name sbVertical, so it can be found by name.
    ListaServidores->verticalScrollBar()->setObjectName(QStringLiteral("sbVertical"));
    gl->addWidget(ListaServidores, 0, 0, 1, 4);
    auto* ordem = new QVBoxLayout;
    udOrdemCima = new QToolButton(gbListaServidores);
    udOrdemCima->setObjectName(QStringLiteral("udOrdemCima"));
    udOrdemCima->setArrowType(Qt::UpArrow);
    udOrdemBaixo = new QToolButton(gbListaServidores);
    udOrdemBaixo->setObjectName(QStringLiteral("udOrdemBaixo"));
    udOrdemBaixo->setArrowType(Qt::DownArrow);
    ordem->addWidget(udOrdemCima);
    ordem->addWidget(udOrdemBaixo);
    ordem->addStretch(1);
    gl->addLayout(ordem, 0, 4);
    lblUrl = new QLabel(gbListaServidores);
    ORV_SET_OBJECT_NAME(lblUrl);
    lblLocal = new QLabel(gbListaServidores);
    ORV_SET_OBJECT_NAME(lblLocal);
    urlEdit = new QLineEdit(gbListaServidores);
    ORV_SET_OBJECT_NAME(urlEdit);
    // Like the server edits, these admit one character past cfg::kMaxHost and cfg::kMaxNome.
    urlEdit->setMaxLength(cfg::kMaxHost + 1);
    localEdit = new QLineEdit(gbListaServidores);
    ORV_SET_OBJECT_NAME(localEdit);
    localEdit->setMaxLength(cfg::kMaxNome + 1);
    gl->addWidget(lblUrl, 1, 0);
    gl->addWidget(urlEdit, 1, 1);
    gl->addWidget(lblLocal, 1, 2);
    gl->addWidget(localEdit, 1, 3);
    gl->setColumnStretch(1, 3);
    gl->setColumnStretch(3, 2);
    auto* botoes = new QHBoxLayout;
    adicBtn = new QPushButton(gbListaServidores);
    ORV_SET_OBJECT_NAME(adicBtn);
    remBtn = new QPushButton(gbListaServidores);
    ORV_SET_OBJECT_NAME(remBtn);
    limpaBtn = new QPushButton(gbListaServidores);
    ORV_SET_OBJECT_NAME(limpaBtn);
    botoes->addStretch(1);
    botoes->addWidget(adicBtn);
    botoes->addWidget(remBtn);
    botoes->addWidget(limpaBtn);
    gl->addLayout(botoes, 2, 0, 1, 5);
    ls->addWidget(gbListaServidores);

    connect(adicBtn, &QPushButton::clicked, this, &TUConfiguracao::adicionarServidorTempo);
    connect(remBtn, &QPushButton::clicked, this, &TUConfiguracao::removerServidorTempo);
    connect(limpaBtn, &QPushButton::clicked, this, &TUConfiguracao::limparServidoresTempo);
    // The arrows pass -1 for up and +1 for down to moverServidorTempo.
    connect(udOrdemCima, &QToolButton::clicked, this, [this] { moverServidorTempo(-1); });
    connect(udOrdemBaixo, &QToolButton::clicked, this, [this] { moverServidorTempo(+1); });
    return pSrv;
}

QWidget* TUConfiguracao::montarAtualizacao() {
    lbAtualizacao = new QWidget;
    ORV_SET_OBJECT_NAME(lbAtualizacao);
    auto* l = new QVBoxLayout(lbAtualizacao);
    lblAtualize = new QLabel(lbAtualizacao);
    ORV_SET_OBJECT_NAME(lblAtualize);
    QFont f = lblAtualize->font();
    f.setBold(true);
    lblAtualize->setFont(f);
    lblVerificar = new QLabel(lbAtualizacao);
    ORV_SET_OBJECT_NAME(lblVerificar);
    lblVerificar->setWordWrap(true);
    gpRadioAtualizacao = new QGroupBox(lbAtualizacao);
    ORV_SET_OBJECT_NAME(gpRadioAtualizacao);
    auto* g = new QVBoxLayout(gpRadioAtualizacao);
    g->addWidget(radio(gpRadioAtualizacao, rbAutomatico, "rbAutomatico"));
    g->addWidget(radio(gpRadioAtualizacao, rbNotificar, "rbNotificar"));
    l->addWidget(lblAtualize);
    l->addWidget(lblVerificar);
    l->addWidget(gpRadioAtualizacao);
    l->addStretch(1);
    // It listens to clicked, not toggled, so only a user's choice sets tipoAtualizacao_ (0
    // automatic, 1 notify); checking a radio from code leaves it as it is.
    connect(rbAutomatico, &QRadioButton::clicked, this, [this] { tipoAtualizacao_ = 0; });
    connect(rbNotificar, &QRadioButton::clicked, this, [this] { tipoAtualizacao_ = 1; });
    return lbAtualizacao;
}

void TUConfiguracao::mudaIdioma() {
    setWindowTitle(t(txt::txtConfiguracao));
    lbTitulo->setText(t(txt::txtConfiguracao));
    // Captions go by page index, so these constants must match the addTab order in montar.
    pcConfig->setTabText(pgGeral, t(txt::txtGeral));
    pcConfig->setTabText(pgAssinatura, t(txt::txtCertificadoDeAssinatura));
    pcConfig->setTabText(pgCarimbo, t(txt::txtCarimboDoTempo));
    pcConfig->setTabText(pgHora, t(txt::txtHoraNaInternet));
    pcConfig->setTabText(pgAtualizacao, t(txt::txtAtualizacaoAutomatica));
    // The window's own minimum would keep it narrower than the captions.
    const QMargins margens = layout() ? layout()->contentsMargins() : QMargins();
    // The needed width is the tab bar's hint plus the layout margins plus 16 px. With a 700 px bar
    // and 9 px margins, 700 + 9 + 9 + 16 = 734, which is above the 640 floor.
    const int larguraAbas = pcConfig->tabBar()->sizeHint().width() + margens.left() + margens.right() + 16;
    // The minimum only grows: a later language with shorter captions keeps the wider minimum.
    if (larguraAbas > minimumWidth()) setMinimumWidth(larguraAbas);
    // A window already narrower than the new minimum is widened to it, keeping its height.
    if (width() < minimumWidth()) resize(minimumWidth(), height());

    gbArmazenamento->setTitle(t(txt::txtLocalArmazenamentoAssinados));
    pasta_.mudaIdioma();
    gbProxy->setTitle(t(txt::txtConfiguracaoProxy));
    proxy_.mudaIdioma();
    chkLCR->setText(t(txt::txtAtualizarLCRAntesAssinar));

    // This text and the certificate texts below are trimmed, so spaces around the texts don't show
    // in the captions.
    gbAssinatura->setTitle(t(txt::txtCertificadoAutenticacaoGrupo).trimmed());
    assinatura_.mudaIdioma();
    lblCertificadoAssinatura->setText(t(txt::txtCertificado).trimmed());
    lblNotaAutenticacao->setText(t(txt::txtSelecioneCertificadoAutenticacao).trimmed());

    // The authentication sub-tab reuses the caption of the signature group.
    pcTSPK->setTabText(0, t(txt::txtCertificadoAutenticacaoGrupo).trimmed());
    pcTSPK->setTabText(1, t(txt::txtServidoresSCT));
    pcTSPK->setTabText(2, t(txt::txtAlgoritmoHash));
    autenticacao_.mudaIdioma();
    chkEscolherservidorCarimbo->setText(t(txt::txtEscolherServidorMomentoCarimbo));
    chkUtilizarSempreServidorCarimbo->setText(t(txt::txtPreSelecionarServidor));
    btSelecionarCarimbo->setText(t(txt::txtSelecionar));
    // The selected-server grid gets its column titles here too, with txtPorta for the port.
    titularServidores(*servidorSelecionado_, txt::txtPorta);
    lblHash->setText(t(txt::txtAlgoritmoHash));
    lblNotaHash->setText(t(txt::txtAvisoSHA2));

    pcSincronismo->setTabText(0, t(txt::txtOpcoesSincronismo));
    pcSincronismo->setTabText(1, t(txt::txtServidores));
    gbSincronizacao->setTitle(t(txt::txtOpcoesSincronizacao));
    sincronismo_.mudaIdioma();
    gbFalha->setTitle(t(txt::txtEmCasoFalha));
    lblSincronizarNovamente->setText(t(txt::txtSincronizarNovamente));
    lblMinutosTentativa->setText(t(txt::txtMinutos));
    gbListaServidores->setTitle(t(txt::txtListaServidoresTempo));
    ListaServidores->setHeaderLabels({t(txt::txtURLIP), t(txt::txtLocal)});
    lblUrl->setText(t(txt::txtURLIP));
    lblLocal->setText(t(txt::txtLocal));
    adicBtn->setText(t(txt::txtAdicionar));
    remBtn->setText(t(txt::txtRemover));
    limpaBtn->setText(t(txt::txtLimpar));

    lblAtualize->setText(t(txt::txtAtualizeSistema));
    // Two texts are joined with one space into a single wrapped paragraph.
    lblVerificar->setText(t(txt::txtVerificarRegularmente) + QLatin1Char(' ') + t(txt::txtVersaoMaisAtual));
    gpRadioAtualizacao->setTitle(t(txt::txtAtualizacaoAutomatica));
    rbAutomatico->setText(t(txt::txtAutomaticoRecomendado));
    rbNotificar->setText(t(txt::txtNotificarAtualizacoes));

    botao_ok->setText(t(txt::txtOk));
    botao_cancelar->setText(t(txt::txtCancelar));
}

}  // namespace orv::desktop::ui
