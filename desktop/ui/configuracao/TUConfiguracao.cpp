#include "desktop/ui/configuracao/TUConfiguracao.h"

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "desktop/core/settings/IniManipulador.h"
#include "desktop/core/settings/TOrvConfiguracaoGeral.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/TfOpenDiretorio.h"
#include "desktop/ui/configuracao/TfrmSelCertificado.h"
#include "desktop/ui/configuracao/TfrmServidorCarimboTempo.h"
#include "desktop/ui/configuracao/ValidacaoCampos.h"
#include "platform/ini/Conversions.h"
#include "platform/ini/ProfileFile.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/NomeObjeto.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orv::desktop::ui {

using cfg::q;
using cfg::s;
using cfg::t;
namespace txt = orv::idioma;
namespace conf = orv::configuracao;
namespace fs = std::filesystem;

namespace {

constexpr const char* kAmarelo = "background-color: #FFFF80;";

void marcar(QLineEdit* e, bool faltando) { e->setStyleSheet(faltando ? QString::fromLatin1(kAmarelo) : QString()); }

QString cliqueSelecionar(const orv::idioma::TTextoIdioma& complemento) {
    return t(txt::txtCliqueEm) + QLatin1Char('"') + cfg::semAcelerador(t(txt::txtSelecionar)) + QLatin1Char('"') +
           t(complemento);
}

QRadioButton* radio(QWidget* pai, QRadioButton*& membro, const char* nome) {
    membro = new QRadioButton(pai);
    membro->setObjectName(QString::fromLatin1(nome));
    return membro;
}

}  // namespace

TUConfiguracao::TUConfiguracao(const DependenciasConfiguracao& deps, QWidget* pai) : QDialog(pai), deps_(deps) {
    setObjectName(QStringLiteral("UConfiguracao"));
    if (!deps_.contexto) deps_.contexto = ContextoCom::padrao();
    montar();
    carregando_ = true;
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
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lbTitulo->setFont(f);
    raiz->addWidget(lbTitulo);

    pcConfig = new QTabWidget(this);
    ORV_SET_OBJECT_NAME(pcConfig);
    pcConfig->addTab(montarGeral(), QString());
    pcConfig->addTab(montarAssinatura(), QString());
    pcConfig->addTab(montarCarimbo(), QString());
    pcConfig->addTab(montarHora(), QString());
    pcConfig->addTab(montarAtualizacao(), QString());
    raiz->addWidget(pcConfig, 1);

    panelAdvertencia = new QFrame(this);
    ORV_SET_OBJECT_NAME(panelAdvertencia);
    panelAdvertencia->setStyleSheet(
        QStringLiteral("QFrame#panelAdvertencia { background: #FFF4C2; border: 1px solid #E0B000; }"));
    auto* lAdv = new QHBoxLayout(panelAdvertencia);
    lblMensagem = new QLabel(panelAdvertencia);
    ORV_SET_OBJECT_NAME(lblMensagem);
    lblMensagem->setWordWrap(true);
    lAdv->addWidget(lblMensagem);
    panelAdvertencia->hide();
    raiz->addWidget(panelAdvertencia);

    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    botao_ok = new QPushButton(this);
    ORV_SET_OBJECT_NAME(botao_ok);
    botao_ok->setDefault(true);
    botao_cancelar = new QPushButton(this);
    ORV_SET_OBJECT_NAME(botao_cancelar);
    rodape->addWidget(botao_ok);
    rodape->addWidget(botao_cancelar);
    raiz->addLayout(rodape);
    setMinimumSize(640, 520);

    connect(botao_ok, &QPushButton::clicked, this, [this] {
        if (confirmar()) done(1);
    });
    connect(botao_cancelar, &QPushButton::clicked, this, [this] { done(2); });
    connect(pcConfig, &QTabWidget::currentChanged, this, [this](int) { esconderAdvertencia(); });
    mudaIdioma();
}

QWidget* TUConfiguracao::montarGeral() {
    lb_Geral1 = new QWidget;
    ORV_SET_OBJECT_NAME(lb_Geral1);
    auto* l = new QVBoxLayout(lb_Geral1);

    gbArmazenamento = new QGroupBox(lb_Geral1);
    ORV_SET_OBJECT_NAME(gbArmazenamento);
    auto* la = new QGridLayout(gbArmazenamento);
    la->addWidget(radio(gbArmazenamento, gp_box1_lb11, "gp_box1_lb11"), 0, 0, 1, 3);
    la->addWidget(radio(gbArmazenamento, gp_box1_lb21, "gp_box1_lb21"), 1, 0);
    edtRepositorio = new QLineEdit(gbArmazenamento);
    ORV_SET_OBJECT_NAME(edtRepositorio);
    la->addWidget(edtRepositorio, 1, 1);
    bt_selecionar1 = new QPushButton(gbArmazenamento);
    ORV_SET_OBJECT_NAME(bt_selecionar1);
    la->addWidget(bt_selecionar1, 1, 2);
    la->setColumnStretch(1, 1);
    l->addWidget(gbArmazenamento);

    gbProxy = new QGroupBox(lb_Geral1);
    ORV_SET_OBJECT_NAME(gbProxy);
    auto* lp = new QGridLayout(gbProxy);
    chkProxy = new QCheckBox(gbProxy);
    ORV_SET_OBJECT_NAME(chkProxy);
    lp->addWidget(chkProxy, 0, 0, 1, 4);
    lblServidorProxy = new QLabel(gbProxy);
    ORV_SET_OBJECT_NAME(lblServidorProxy);
    lblPortaProxy = new QLabel(gbProxy);
    ORV_SET_OBJECT_NAME(lblPortaProxy);
    lblUsuarioProxy = new QLabel(gbProxy);
    ORV_SET_OBJECT_NAME(lblUsuarioProxy);
    lblSenhaProxy = new QLabel(gbProxy);
    ORV_SET_OBJECT_NAME(lblSenhaProxy);
    edServidorProxy = new QLineEdit(gbProxy);
    ORV_SET_OBJECT_NAME(edServidorProxy);
    edPortaProxy = new QLineEdit(gbProxy);
    ORV_SET_OBJECT_NAME(edPortaProxy);
    edPortaProxy->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edPortaProxy));
    edPortaProxy->setMaximumWidth(90);
    edUsuarioProxy = new QLineEdit(gbProxy);
    ORV_SET_OBJECT_NAME(edUsuarioProxy);
    edSenhaProxy = new QLineEdit(gbProxy);
    ORV_SET_OBJECT_NAME(edSenhaProxy);
    // Never shown, never copied out of the edit.
    edSenhaProxy->setEchoMode(QLineEdit::Password);
    edSenhaProxy->setContextMenuPolicy(Qt::NoContextMenu);
    lp->addWidget(lblServidorProxy, 1, 0);
    lp->addWidget(edServidorProxy, 1, 1);
    lp->addWidget(lblPortaProxy, 1, 2);
    lp->addWidget(edPortaProxy, 1, 3);
    lp->addWidget(lblUsuarioProxy, 2, 0);
    lp->addWidget(edUsuarioProxy, 2, 1);
    lp->addWidget(lblSenhaProxy, 3, 0);
    lp->addWidget(edSenhaProxy, 3, 1);
    lp->setColumnStretch(1, 1);
    l->addWidget(gbProxy);

    chkLCR = new QCheckBox(lb_Geral1);
    ORV_SET_OBJECT_NAME(chkLCR);
    l->addWidget(chkLCR);
    l->addStretch(1);

    connect(bt_selecionar1, &QPushButton::clicked, this, &TUConfiguracao::selecionarPasta);
    for (QLineEdit* e : {edtRepositorio, edServidorProxy, edPortaProxy, edUsuarioProxy, edSenhaProxy})
        connect(e, &QLineEdit::textChanged, this, [this] { colorirEdits(); });
    connect(chkProxy, &QCheckBox::toggled, this, [this] { colorirEdits(); });
    connect(gp_box1_lb21, &QRadioButton::toggled, this, [this] {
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
    g->addWidget(radio(gbAssinatura, lb_escolher_certificado1, "lb_escolher_certificado1"), 0, 0, 1, 3);
    g->addWidget(radio(gbAssinatura, lb_utilizar_sempre1, "lb_utilizar_sempre1"), 1, 0, 1, 3);
    lblCertificadoAssinatura = new QLabel(gbAssinatura);
    ORV_SET_OBJECT_NAME(lblCertificadoAssinatura);
    edtNomeAmigavel = new QLineEdit(gbAssinatura);
    ORV_SET_OBJECT_NAME(edtNomeAmigavel);
    edtNomeAmigavel->setReadOnly(true);
    bt_selecionar2 = new QPushButton(gbAssinatura);
    ORV_SET_OBJECT_NAME(bt_selecionar2);
    g->addWidget(lblCertificadoAssinatura, 2, 0);
    g->addWidget(edtNomeAmigavel, 2, 1);
    g->addWidget(bt_selecionar2, 2, 2);
    g->setColumnStretch(1, 1);
    lblNotaAutenticacao = new QLabel(gbAssinatura);
    ORV_SET_OBJECT_NAME(lblNotaAutenticacao);
    lblNotaAutenticacao->setWordWrap(true);
    g->addWidget(lblNotaAutenticacao, 3, 0, 1, 3);
    l->addWidget(gbAssinatura);
    l->addStretch(1);

    connect(bt_selecionar2, &QPushButton::clicked, this, &TUConfiguracao::selecionarCertificadoAssinatura);
    connect(lb_escolher_certificado1, &QRadioButton::clicked, this, [this] {
        edtNomeAmigavel->clear();
        hashAssinatura_.clear();
        certAssinatura_.reset();
        atualizarBotoes();
        colorirEdits();
    });
    connect(lb_utilizar_sempre1, &QRadioButton::toggled, this, [this] {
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

    auto* pAut = new QWidget;
    pAut->setObjectName(QStringLiteral("tbAutenticacao"));
    auto* la = new QGridLayout(pAut);
    la->addWidget(radio(pAut, lb_nao_autenticar, "lb_nao_autenticar"), 0, 0, 1, 3);
    la->addWidget(radio(pAut, chkEscolherCertCarimbo, "chkEscolherCertCarimbo"), 1, 0, 1, 3);
    la->addWidget(radio(pAut, chkUtilizarCertCarimbar, "chkUtilizarCertCarimbar"), 2, 0, 1, 3);
    edtNomeCertAutenticacao = new QLineEdit(pAut);
    ORV_SET_OBJECT_NAME(edtNomeCertAutenticacao);
    edtNomeCertAutenticacao->setReadOnly(true);
    btSelecionar3 = new QPushButton(pAut);
    ORV_SET_OBJECT_NAME(btSelecionar3);
    la->addItem(new QSpacerItem(20, 1), 3, 0);
    la->addWidget(edtNomeCertAutenticacao, 3, 1);
    la->addWidget(btSelecionar3, 3, 2);
    la->setColumnStretch(1, 1);
    la->setRowStretch(4, 1);
    pcTSPK->addTab(pAut, QString());

    auto* pSrv = new QWidget;
    pSrv->setObjectName(QStringLiteral("tbServidores"));
    auto* ls = new QGridLayout(pSrv);
    ls->addWidget(radio(pSrv, chkEscolherservidorCarimbo, "chkEscolherservidorCarimbo"), 0, 0, 1, 2);
    ls->addWidget(radio(pSrv, chkUtilizarSempreServidorCarimbo, "chkUtilizarSempreServidorCarimbo"), 1, 0, 1, 2);
    grdServidorSelecionado = new QTreeWidget(pSrv);
    ORV_SET_OBJECT_NAME(grdServidorSelecionado);
    grdServidorSelecionado->setColumnCount(3);
    grdServidorSelecionado->setRootIsDecorated(false);
    grdServidorSelecionado->setFixedHeight(64);
    grdServidorSelecionado->header()->setStretchLastSection(false);
    grdServidorSelecionado->header()->resizeSection(0, 150);
    grdServidorSelecionado->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdServidorSelecionado->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    btSelecionarCarimbo = new QPushButton(pSrv);
    ORV_SET_OBJECT_NAME(btSelecionarCarimbo);
    ls->addWidget(grdServidorSelecionado, 2, 0);
    ls->addWidget(btSelecionarCarimbo, 2, 1, Qt::AlignTop);
    ls->setColumnStretch(0, 1);
    ls->setRowStretch(3, 1);
    pcTSPK->addTab(pSrv, QString());

    auto* pHash = new QWidget;
    pHash->setObjectName(QStringLiteral("tbHash"));
    auto* lh = new QGridLayout(pHash);
    lblHash = new QLabel(pHash);
    ORV_SET_OBJECT_NAME(lblHash);
    cmbHash = new QComboBox(pHash);
    ORV_SET_OBJECT_NAME(cmbHash);
    cmbHash->addItems({QStringLiteral("SHA1"), QStringLiteral("SHA256"), QStringLiteral("SHA512")});
    lblNotaHash = new QLabel(pHash);
    ORV_SET_OBJECT_NAME(lblNotaHash);
    lblNotaHash->setWordWrap(true);
    lh->addWidget(lblHash, 0, 0);
    lh->addWidget(cmbHash, 0, 1);
    lh->addWidget(lblNotaHash, 1, 0, 1, 3);
    lh->setColumnStretch(2, 1);
    lh->setRowStretch(2, 1);
    pcTSPK->addTab(pHash, QString());
    l->addWidget(pcTSPK);

    auto* grupoAut = new QButtonGroup(pgCarimboTempo);
    for (auto* r : {lb_nao_autenticar, chkEscolherCertCarimbo, chkUtilizarCertCarimbar}) {
        grupoAut->addButton(r);
        connect(r, &QRadioButton::toggled, this, [this] {
            atualizarBotoes();
            colorirEdits();
        });
    }
    connect(btSelecionar3, &QPushButton::clicked, this, &TUConfiguracao::selecionarCertificadoAutenticacao);
    connect(btSelecionarCarimbo, &QPushButton::clicked, this, &TUConfiguracao::selecionarServidor);
    connect(chkEscolherservidorCarimbo, &QRadioButton::toggled, this, [this](bool ligado) {
        atualizarBotoes();
        if (ligado) esconderAdvertencia();
    });
    connect(chkUtilizarSempreServidorCarimbo, &QRadioButton::toggled, this, [this] { atualizarBotoes(); });
    return pgCarimboTempo;
}

QWidget* TUConfiguracao::montarHora() {
    tabServidoresNTP = new QWidget;
    ORV_SET_OBJECT_NAME(tabServidoresNTP);
    auto* l = new QVBoxLayout(tabServidoresNTP);
    pcSincronismo = new QTabWidget(tabServidoresNTP);
    ORV_SET_OBJECT_NAME(pcSincronismo);

    auto* pOpc = new QWidget;
    pOpc->setObjectName(QStringLiteral("tbOpcoesSincronismo"));
    auto* lo = new QVBoxLayout(pOpc);
    gbSincronizacao = new QGroupBox(pOpc);
    ORV_SET_OBJECT_NAME(gbSincronizacao);
    auto* gs = new QGridLayout(gbSincronizacao);
    gs->addWidget(radio(gbSincronizacao, radioNunca, "radioNunca"), 0, 0, 1, 3);
    gs->addWidget(radio(gbSincronizacao, radioIniciar, "radioIniciar"), 1, 0, 1, 3);
    gs->addWidget(radio(gbSincronizacao, radioDocumentos, "radioDocumentos"), 2, 0, 1, 3);
    gs->addWidget(radio(gbSincronizacao, radioPeriodico, "radioPeriodico"), 3, 0);
    edtPeriodo = new QSpinBox(gbSincronizacao);
    ORV_SET_OBJECT_NAME(edtPeriodo);
    edtPeriodo->setRange(0, 99);
    edtPeriodo->setValue(5);
    lblMinutosPeriodo = new QLabel(gbSincronizacao);
    ORV_SET_OBJECT_NAME(lblMinutosPeriodo);
    gs->addWidget(edtPeriodo, 3, 1);
    gs->addWidget(lblMinutosPeriodo, 3, 2);
    gs->setColumnStretch(2, 1);
    lo->addWidget(gbSincronizacao);
    gbFalha = new QGroupBox(pOpc);
    ORV_SET_OBJECT_NAME(gbFalha);
    auto* gf = new QHBoxLayout(gbFalha);
    lblSincronizarNovamente = new QLabel(gbFalha);
    ORV_SET_OBJECT_NAME(lblSincronizarNovamente);
    edtTentativa = new QSpinBox(gbFalha);
    ORV_SET_OBJECT_NAME(edtTentativa);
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
    pcSincronismo->addTab(pOpc, QString());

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
    ListaServidores->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ListaServidores->header()->setStretchLastSection(false);
    ListaServidores->header()->resizeSection(1, 160);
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
    pcSincronismo->addTab(pSrv, QString());
    l->addWidget(pcSincronismo);

    auto* grupo = new QButtonGroup(tabServidoresNTP);
    const std::pair<QRadioButton*, int> modos[] = {{radioNunca, 1}, {radioIniciar, 2}, {radioDocumentos, 3}, {radioPeriodico, 4}};
    for (auto [r, m] : modos) {
        grupo->addButton(r, m);
        connect(r, &QRadioButton::clicked, this, [this, m = m] { setModoSincronismo(m); });
    }
    connect(edtPeriodo, &QSpinBox::valueChanged, this, [this](int v) {
        if (v == 0) edtPeriodo->setValue(1);
        if (!carregando_) servidoresAlterados_ = true;
    });
    connect(edtTentativa, &QSpinBox::valueChanged, this, [this] {
        if (!carregando_) servidoresAlterados_ = true;
    });
    connect(adicBtn, &QPushButton::clicked, this, &TUConfiguracao::adicionarServidorTempo);
    connect(remBtn, &QPushButton::clicked, this, &TUConfiguracao::removerServidorTempo);
    connect(limpaBtn, &QPushButton::clicked, this, &TUConfiguracao::limparServidoresTempo);
    connect(udOrdemCima, &QToolButton::clicked, this, [this] { moverServidorTempo(-1); });
    connect(udOrdemBaixo, &QToolButton::clicked, this, [this] { moverServidorTempo(+1); });
    return tabServidoresNTP;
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
    connect(rbAutomatico, &QRadioButton::clicked, this, [this] { tipoAtualizacao_ = 0; });
    connect(rbNotificar, &QRadioButton::clicked, this, [this] { tipoAtualizacao_ = 1; });
    return lbAtualizacao;
}

void TUConfiguracao::mudaIdioma() {
    setWindowTitle(t(txt::txtConfiguracao));
    lbTitulo->setText(t(txt::txtConfiguracao));
    pcConfig->setTabText(pgGeral, t(txt::txtGeral));
    pcConfig->setTabText(pgAssinatura, t(txt::txtCertificadoDeAssinatura));
    pcConfig->setTabText(pgCarimbo, t(txt::txtCarimboDoTempo));
    pcConfig->setTabText(pgHora, t(txt::txtHoraNaInternet));
    pcConfig->setTabText(pgAtualizacao, t(txt::txtAtualizacaoAutomatica));

    gbArmazenamento->setTitle(t(txt::txtLocalArmazenamentoAssinados));
    gp_box1_lb11->setText(t(txt::txtDeixarNaPastaCorrenteGrupo).trimmed());
    gp_box1_lb21->setText(t(txt::txtUsarEstaPasta));
    bt_selecionar1->setText(t(txt::txtSelecionar));
    gbProxy->setTitle(t(txt::txtConfiguracaoProxy));
    chkProxy->setText(t(txt::txtUsarProxy));
    lblServidorProxy->setText(t(txt::txtServidor));
    lblUsuarioProxy->setText(t(txt::txtUsuario));
    lblSenhaProxy->setText(t(txt::txtSenha));
    lblPortaProxy->setText(t(txt::txtPorta));
    chkLCR->setText(t(txt::txtAtualizarLCRAntesAssinar));

    gbAssinatura->setTitle(t(txt::txtCertificadoAutenticacaoGrupo).trimmed());
    lb_escolher_certificado1->setText(t(txt::txtEscolherSempreCertificado).trimmed());
    lb_utilizar_sempre1->setText(t(txt::txtPreSelecionarCertificadoAssinatura));
    lblCertificadoAssinatura->setText(t(txt::txtCertificado).trimmed());
    bt_selecionar2->setText(t(txt::txtSelecionar));
    lblNotaAutenticacao->setText(t(txt::txtSelecioneCertificadoAutenticacao).trimmed());

    pcTSPK->setTabText(0, t(txt::txtCertificadoAutenticacaoGrupo).trimmed());
    pcTSPK->setTabText(1, t(txt::txtServidoresSCT));
    pcTSPK->setTabText(2, t(txt::txtAlgoritmoHash));
    lb_nao_autenticar->setText(t(txt::txtNaoAutenticarACT));
    chkEscolherCertCarimbo->setText(t(txt::txtMesmoCertificadoAutenticarACT));
    chkUtilizarCertCarimbar->setText(t(txt::txtPreSelecionarCertificadoAssinatura));
    btSelecionar3->setText(t(txt::txtSelecionar));
    chkEscolherservidorCarimbo->setText(t(txt::txtEscolherServidorMomentoCarimbo));
    chkUtilizarSempreServidorCarimbo->setText(t(txt::txtPreSelecionarServidor));
    btSelecionarCarimbo->setText(t(txt::txtSelecionar));
    grdServidorSelecionado->setHeaderLabels({t(txt::txtNome), t(txt::txtURLServidor), t(txt::txtPorta)});
    lblHash->setText(t(txt::txtAlgoritmoHash));
    lblNotaHash->setText(t(txt::txtAvisoSHA2));

    pcSincronismo->setTabText(0, t(txt::txtOpcoesSincronismo));
    pcSincronismo->setTabText(1, t(txt::txtServidores));
    gbSincronizacao->setTitle(t(txt::txtOpcoesSincronizacao));
    radioNunca->setText(t(txt::txtNuncaSincronizar));
    radioIniciar->setText(t(txt::txtSincronizarAoIniciar));
    radioDocumentos->setText(t(txt::txtSomenteAntesAssinar));
    radioPeriodico->setText(t(txt::txtPeriodicamente));
    lblMinutosPeriodo->setText(t(txt::txtMinutos));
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
    lblVerificar->setText(t(txt::txtVerificarRegularmente) + QLatin1Char(' ') + t(txt::txtVersaoMaisAtual));
    gpRadioAtualizacao->setTitle(t(txt::txtAtualizacaoAutomatica));
    rbAutomatico->setText(t(txt::txtAutomaticoRecomendado));
    rbNotificar->setText(t(txt::txtNotificarAtualizacoes));

    botao_ok->setText(t(txt::txtOk));
    botao_cancelar->setText(t(txt::txtCancelar));
}

// ---- reading --------------------------------------------------------------

void TUConfiguracao::carregarServidoresTempo() {
    ListaServidores->clear();
    const conf::IniManipulador ini(cfg::caminhoExecutavel());
    const auto urls = ini.getServidores();
    const auto locais = ini.getLocalizacoes();
    for (std::size_t i = 0; i < urls.size(); ++i)
        new QTreeWidgetItem(ListaServidores, {q(urls[i]), i < locais.size() ? q(locais[i]) : QString()});
}

void TUConfiguracao::carregarCriacao() {
    const conf::TOrvConfiguracaoGeral geral(conf::localizarOrvSignerIni());
    const conf::TConfigProxy proxy = geral.getConfigProxy();
    chkProxy->setChecked(proxy.AtivarProxy);
    edServidorProxy->setText(q(proxy.URLProxy));
    edSenhaProxy->setText(q(proxy.Senha));
    edUsuarioProxy->setText(q(proxy.Usuario));
    tipoAtualizacao_ = geral.getTipoAtualizacao();
    edPortaProxy->setText(proxy.Porta != 0 ? QString::number(proxy.Porta) : QString());
    chkLCR->setChecked(!geral.isNaoBaixarLCR());
}

void TUConfiguracao::ativar() {
    const bool antes = carregando_;
    carregando_ = true;
    struct Fim {
        bool& flag;
        bool valor;
        ~Fim() { flag = valor; }
    } fim{carregando_, antes};

    mudaIdioma();
    esconderAdvertencia();
    rbAutomatico->setChecked(tipoAtualizacao_ == 0);
    rbNotificar->setChecked(tipoAtualizacao_ == 1);

    try {
        carregarServidoresTempo();
        const conf::IniManipulador sinc(cfg::caminhoExecutavel());
        const int modo = orv::ini::strToIntDef(sinc.getTipoSincronismo(), 0);
        modoSincronismo_ = modo;
        for (auto [r, m] : {std::pair{radioNunca, 1}, std::pair{radioIniciar, 2}, std::pair{radioDocumentos, 3},
                            std::pair{radioPeriodico, 4}})
            r->setChecked(m == modo);
        edtPeriodo->setValue(std::clamp(orv::ini::strToIntDef(sinc.getPeriodo(), 5), 0, 99));
        edtTentativa->setValue(std::clamp(orv::ini::strToIntDef(sinc.getTentativa(), 1), 0, 99));
    } catch (const std::exception&) {
    }
    servidoresAlterados_ = false;

    const auto& inicial = orv::inicio::ConfiguracaoInicial;
    edtRepositorio->setText(q(inicial.DirDocumentoAssinado));
    try {
        const orv::ini::ProfileFile ini(conf::localizarOrvSignerIni());
        std::string modoAut = ini.readString("Autenticacao", "EscolherCertificado", "1");
        if (modoAut.empty()) modoAut = "1";
        const int m = orv::ini::strToIntDef(modoAut, 1);
        lb_nao_autenticar->setChecked(m == 0);
        chkUtilizarCertCarimbar->setChecked(m == 2);
        chkEscolherCertCarimbo->setChecked(m != 0 && m != 2);
        const std::string hashAut = ini.readString("Autenticacao", "HashCertificadoAut", hashAutenticacao_);
        edtNomeCertAutenticacao->setText(q(ini.readString("Autenticacao", "NomeCertificadoAut", s(edtNomeCertAutenticacao->text()))));
        if (hashAut != hashAutenticacao_) {
            hashAutenticacao_ = hashAut;
            certAutenticacao_.reset();
            if (!hashAut.empty()) {
                try {
                    certAutenticacao_ = std::make_shared<TOrvCertificado>(hashAut, deps_.contexto);
                } catch (const std::exception&) {
                }
            }
        }
        if (ini.valueExists("ConfigProxy", "AtivarProxy")) {
            const bool ligado = orv::ini::strToIntDef(ini.readString("ConfigProxy", "AtivarProxy", "0"), 0) != 0;
            chkProxy->setChecked(ligado);
            if (ligado) {
                edServidorProxy->setText(q(ini.readString("ConfigProxy", "URLProxy", "")));
                const std::string porta = ini.readString("ConfigProxy", "Porta", "");
                edPortaProxy->setText(porta == "0" ? QString() : q(porta));
                edUsuarioProxy->setText(q(ini.readString("ConfigProxy", "Usuario", "")));
                edSenhaProxy->setText(q(ini.readString("ConfigProxy", "Senha", "")));
            }
        }
        grdServidorSelecionado->clear();
        if (ini.readString("ServidorTSPK", "OpcaoSelecao", "0") == "1") {
            chkUtilizarSempreServidorCarimbo->setChecked(true);
            new QTreeWidgetItem(grdServidorSelecionado,
                                {q(ini.readString("ServidorTSPK", "Servidor", "")),
                                 q(ini.readString("ServidorTSPK", "Host", "")),
                                 q(ini.readString("ServidorTSPK", "Porta", ""))});
        } else {
            chkEscolherservidorCarimbo->setChecked(true);
        }
        const int tipo = orv::ini::strToIntDef(ini.readString("Atualizacao", "tipo", "0"), 0);
        tipoAtualizacao_ = tipo;
        rbAutomatico->setChecked(tipo == 0);
        rbNotificar->setChecked(tipo == 1);
        chkLCR->setChecked(orv::ini::strToIntDef(ini.readString("LCR", "Download", "-1"), -1) != 0);
    } catch (const std::exception&) {
    }

    gp_box1_lb11->setChecked(inicial.DeixarDocAssinadoDirCorrente == 0);
    gp_box1_lb21->setChecked(inicial.DeixarDocAssinadoDirCorrente != 0);
    lb_utilizar_sempre1->setChecked(inicial.EscolherCertificado == 0);
    lb_escolher_certificado1->setChecked(inicial.EscolherCertificado != 0);
    const std::string hash = inicial.HashCertificado == "0" ? std::string() : inicial.HashCertificado;
    edtNomeAmigavel->setText(q(inicial.NomeCertificado));
    if (hash != hashAssinatura_) {
        hashAssinatura_ = hash;
        certAssinatura_.reset();
        if (!hash.empty()) {
            try {
                certAssinatura_ = std::make_shared<TOrvCertificado>(hash, deps_.contexto);
            } catch (const std::exception&) {
            }
        }
    }
    atualizarBotoes();
}

int TUConfiguracao::exibir(int pagina) {
    ativar();
    colorirEdits();
    if (pagina >= 0 && pagina < pcConfig->count()) pcConfig->setCurrentIndex(pagina);
    esconderAdvertencia();
    return orv::ui::executorModal().executar(*this);
}

// ---- getters ----------------------------------------------------------------

QString TUConfiguracao::getDiretorioDocumento() const { return edtRepositorio->text(); }
bool TUConfiguracao::isDiretorioDocumento() const { return gp_box1_lb21->isChecked(); }
bool TUConfiguracao::isCertificadoFixo() const { return lb_utilizar_sempre1->isChecked(); }

std::shared_ptr<TOrvCertificado> TUConfiguracao::getCertificadoAssinatura() const {
    if (hashAssinatura_.empty()) return nullptr;
    auto c = std::make_shared<TOrvCertificado>(hashAssinatura_, deps_.contexto);
    if (c->status() == -202) return nullptr;
    return c;
}

bool TUConfiguracao::isAtualizarLCR() const { return chkLCR->isChecked(); }

int TUConfiguracao::getModoAutenticacao() const {
    if (chkUtilizarCertCarimbar->isChecked()) return 2;
    if (chkEscolherCertCarimbo->isChecked()) return 1;
    return 0;
}

std::shared_ptr<TOrvCertificado> TUConfiguracao::getCertificadoAutenticacao() const {
    if (hashAutenticacao_.empty()) return nullptr;
    return std::make_shared<TOrvCertificado>(hashAutenticacao_, deps_.contexto);
}

bool TUConfiguracao::isServidorPadrao() const { return chkUtilizarSempreServidorCarimbo->isChecked(); }

QString TUConfiguracao::getHostServidorPadrao() const {
    if (!isServidorPadrao() || grdServidorSelecionado->topLevelItemCount() == 0) return {};
    return grdServidorSelecionado->topLevelItem(0)->text(1);
}

int TUConfiguracao::getPortaServidorPadrao() const {
    if (!isServidorPadrao() || grdServidorSelecionado->topLevelItemCount() == 0) return 0;
    return grdServidorSelecionado->topLevelItem(0)->text(2).toInt();
}

int TUConfiguracao::getAlgoritmoHash() const {
    switch (cmbHash->currentIndex()) {
        case 1: return 256;
        case 2: return 512;
        default: return 1;
    }
}

int TUConfiguracao::paginaAtual() const { return pcConfig->currentIndex(); }

QString TUConfiguracao::mensagemAdvertencia() const {
    return panelAdvertencia->isHidden() ? QString() : lblMensagem->text();
}

// ---- handlers -----------------------------------------------------------------

void TUConfiguracao::atualizarBotoes() {
    bt_selecionar1->setEnabled(true);
    btSelecionar3->setEnabled(chkUtilizarCertCarimbar->isChecked());
    btSelecionarCarimbo->setEnabled(chkUtilizarSempreServidorCarimbo->isChecked());
}

void TUConfiguracao::colorirEdits() {
    if (carregando_) return;
    const bool proxy = chkProxy->isChecked();
    for (QLineEdit* e : {edServidorProxy, edPortaProxy, edUsuarioProxy, edSenhaProxy})
        marcar(e, proxy && e->text().isEmpty());
    marcar(edtRepositorio, gp_box1_lb21->isChecked() && edtRepositorio->text().isEmpty());
    marcar(edtNomeAmigavel, lb_utilizar_sempre1->isChecked() && edtNomeAmigavel->text().isEmpty());
    marcar(edtNomeCertAutenticacao, chkUtilizarCertCarimbar->isChecked() && edtNomeCertAutenticacao->text().isEmpty());
}

void TUConfiguracao::mostrarAdvertencia(const QString& mensagem, int pagina) {
    pcConfig->setCurrentIndex(pagina);
    lblMensagem->setText(mensagem);
    panelAdvertencia->show();
}

void TUConfiguracao::esconderAdvertencia() { panelAdvertencia->hide(); }

void TUConfiguracao::setModoSincronismo(int modo) {
    modoSincronismo_ = modo;
    for (auto [r, m] : {std::pair{radioNunca, 1}, std::pair{radioIniciar, 2}, std::pair{radioDocumentos, 3},
                        std::pair{radioPeriodico, 4}})
        r->setChecked(m == modo);
    servidoresAlterados_ = true;
}

TfrmSelCertificado* TUConfiguracao::seletor() {
    if (!frmSeletor_) frmSeletor_ = std::make_unique<TfrmSelCertificado>(deps_, this);
    return frmSeletor_.get();
}

void TUConfiguracao::selecionarPasta() {
    const auto pasta = escolherPasta(this, deps_.dialogos, edtRepositorio->text());
    if (pasta && !pasta->isEmpty()) {
        QString texto = *pasta;
        if (!texto.endsWith(QLatin1Char('/'))) texto += QLatin1Char('/');
        edtRepositorio->setText(texto);
        gp_box1_lb21->setChecked(true);
    }
    esconderAdvertencia();
}

void TUConfiguracao::selecionarCertificadoAssinatura() {
    try {
        if (seletor()->exibir(TfrmSelCertificado::mdAssinatura) == 1) {
            if (auto c = frmSeletor_->getCertificadoSelecionado()) {
                edtNomeAmigavel->setText(q(c->getAssuntoCN()));
                hashAssinatura_ = c->getIdCertificado();
                certAssinatura_ = c;
                lb_utilizar_sempre1->setChecked(true);
            }
        }
    } catch (const std::exception& e) {
        caixa().MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
    }
    colorirEdits();
}

void TUConfiguracao::selecionarCertificadoAutenticacao() {
    try {
        if (seletor()->exibir(TfrmSelCertificado::mdAutenticacao) == 1) {
            if (auto c = frmSeletor_->getCertificadoSelecionado()) {
                edtNomeCertAutenticacao->setText(q(c->getAssuntoCN()));
                hashAutenticacao_ = c->getIdCertificado();
                certAutenticacao_ = c;
                chkUtilizarCertCarimbar->setChecked(true);
                esconderAdvertencia();
            }
        }
    } catch (const std::exception& e) {
        caixa().MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
    }
    colorirEdits();
}

void TUConfiguracao::selecionarServidor() {
    fs::path ini = orv::inicio::CaminhoIniPrograma;
    if (ini.empty()) ini = conf::localizarOrvSignerIni();
    if (!frmServidores_) frmServidores_ = std::make_unique<TfrmServidorCarimboTempo>(ini, deps_, this);
    frmServidores_->setModoEdicao(0);
    if (frmServidores_->exibir() == 1 && !frmServidores_->getHost().trimmed().isEmpty()) {
        grdServidorSelecionado->clear();
        new QTreeWidgetItem(grdServidorSelecionado, {frmServidores_->getNome(), frmServidores_->getHost(),
                                                     QString::number(frmServidores_->getPorta())});
        esconderAdvertencia();
    }
}

void TUConfiguracao::adicionarServidorTempo() {
    const QString url = urlEdit->text().trimmed();
    const QString local = localEdit->text().trimmed();
    if (url.isEmpty()) {
        marcar(urlEdit, true);
        mostrarAdvertencia(t(txt::txtVerifiqueEnderecoServidor), pgHora);
        return;
    }
    marcar(urlEdit, false);
    if (local.isEmpty()) {
        marcar(localEdit, true);
        mostrarAdvertencia(t(txt::txtVerifiqueApelidoServidor), pgHora);
        return;
    }
    marcar(localEdit, false);
    std::optional<QString> erro = cfg::validarComprimento(url, t(txt::txtURLIP), cfg::kMaxHost);
    if (!erro) erro = cfg::validarComprimento(local, t(txt::txtLocal), cfg::kMaxNome);
    if (erro) {
        mostrarAdvertencia(*erro, pgHora);
        return;
    }
    auto* item = new QTreeWidgetItem(ListaServidores, {url, local});
    ListaServidores->setCurrentItem(item);
    ListaServidores->scrollToItem(item);
    urlEdit->clear();
    localEdit->clear();
    esconderAdvertencia();
    servidoresAlterados_ = true;
}

void TUConfiguracao::removerServidorTempo() {
    auto* item = ListaServidores->currentItem();
    if (item == nullptr) {
        caixa().MessageDlg(t(txt::txtNenhumSelecionado), orv::ui::mtError, {orv::ui::mbOK});
        return;
    }
    delete item;
    servidoresAlterados_ = true;
}

void TUConfiguracao::limparServidoresTempo() { servidoresAlterados_ = true; }

void TUConfiguracao::moverServidorTempo(int direcao) {
    auto* item = ListaServidores->currentItem();
    if (item == nullptr) return;
    const int i = ListaServidores->indexOfTopLevelItem(item);
    const int j = i + direcao;
    if (j < 0 || j >= ListaServidores->topLevelItemCount()) return;
    auto* outro = ListaServidores->topLevelItem(j);
    for (int c = 0; c < 2; ++c) {
        const QString tmp = item->text(c);
        item->setText(c, outro->text(c));
        outro->setText(c, tmp);
    }
    ListaServidores->setCurrentItem(outro);
    servidoresAlterados_ = true;
}

// ---- "Ok" -----------------------------------------------------------------------

std::optional<std::pair<QString, int>> TUConfiguracao::validar() const {
    // Every check runs; the last one that fails is the one shown.
    std::optional<std::pair<QString, int>> falha;
    if (gp_box1_lb21->isChecked()) {
        const QString pasta = edtRepositorio->text().trimmed();
        if (pasta.isEmpty())
            falha = {cliqueSelecionar(txt::txtESelecionePasta), pgGeral};
        else if (auto erro = cfg::validarPasta(pasta))
            falha = {*erro, pgGeral};
    }
    if (chkProxy->isChecked()) {
        if (edServidorProxy->text().trimmed().isEmpty())
            falha = {t(txt::txtVerifiqueServidorProxy), pgGeral};
        else if (edUsuarioProxy->text().trimmed().isEmpty())
            falha = {t(txt::txtVerifiqueO) + QLatin1Char('"') + t(txt::txtUsuario) + QLatin1Char('"') +
                         t(txt::txtUtilizadaPeloProxy),
                     pgGeral};
        else if (edPortaProxy->text().trimmed().isEmpty())
            falha = {t(txt::txtVerifiqueA) + QLatin1Char('"') + t(txt::txtPorta) + QLatin1Char('"') +
                         t(txt::txtUtilizadaPeloProxy),
                     pgGeral};
        else if (auto e = cfg::validarPorta(edPortaProxy->text()))
            falha = {*e, pgGeral};
        else if (auto e2 = cfg::validarComprimento(edServidorProxy->text(), t(txt::txtServidor), cfg::kMaxHost))
            falha = {*e2, pgGeral};
        else if (auto e3 = cfg::validarComprimento(edUsuarioProxy->text(), t(txt::txtUsuario), cfg::kMaxUsuario))
            falha = {*e3, pgGeral};
        else if (auto e4 = cfg::validarComprimento(edSenhaProxy->text(), t(txt::txtSenha), cfg::kMaxSenha))
            falha = {*e4, pgGeral};
    }
    if (lb_utilizar_sempre1->isChecked() && (edtNomeAmigavel->text().trimmed().isEmpty() || hashAssinatura_.empty()))
        falha = {cliqueSelecionar(txt::txtESelecioneCertificado), pgAssinatura};
    if (chkUtilizarCertCarimbar->isChecked() &&
        (edtNomeCertAutenticacao->text().trimmed().isEmpty() || hashAutenticacao_.empty()))
        falha = {cliqueSelecionar(txt::txtESelecioneCertificado), pgCarimbo};
    if (chkUtilizarSempreServidorCarimbo->isChecked() &&
        (grdServidorSelecionado->topLevelItemCount() == 0 ||
         grdServidorSelecionado->topLevelItem(0)->text(1).trimmed().isEmpty()))
        falha = {cliqueSelecionar(txt::txtESelecioneServidor), pgCarimbo};
    return falha;
}

bool TUConfiguracao::confirmar() {
    if (auto falha = validar()) {
        mostrarAdvertencia(falha->first, falha->second);
        if (falha->second == pgCarimbo)
            pcTSPK->setCurrentIndex(falha->first == cliqueSelecionar(txt::txtESelecioneServidor) ? 1 : 0);
        return false;
    }
    if (lb_escolher_certificado1->isChecked()) {
        edtNomeAmigavel->clear();
        hashAssinatura_.clear();
        certAssinatura_.reset();
    }
    try {
        gravar();
    } catch (const std::exception&) {
        caixa().MessageDlg(t(txt::txtErroGravarConfiguracao), orv::ui::mtError, {orv::ui::mbOK});
        return false;
    }
    return true;
}

void TUConfiguracao::gravar() {
    // The clock settings.
    std::vector<std::string> urls, locais;
    for (int i = 0; i < ListaServidores->topLevelItemCount(); ++i) {
        urls.push_back(s(ListaServidores->topLevelItem(i)->text(0)));
        locais.push_back(s(ListaServidores->topLevelItem(i)->text(1)));
    }
    cfg::sincronizerGravavel();
    conf::IniManipulador(cfg::caminhoExecutavel())
        .gravarConfiguracao(urls, locais, std::to_string(modoSincronismo_), std::to_string(edtPeriodo->value()),
                            std::to_string(edtTentativa->value()));

    // The proxy, handed to the main window.
    IJanelaPrincipal* principal = deps_.principal;
    if (principal != nullptr) {
        ProxyPrincipal proxy;
        if (chkProxy->isChecked()) {
            proxy.ativo = true;
            proxy.servidor = s(edServidorProxy->text());
            proxy.porta = edPortaProxy->text().trimmed().isEmpty() ? 0 : edPortaProxy->text().trimmed().toInt();
            proxy.senha = s(edSenhaProxy->text());
            proxy.usuario = s(edUsuarioProxy->text());
        }
        principal->setProxy(proxy);
    }

    fs::path lido = orv::inicio::CaminhoIniPrograma;
    if (lido.empty()) lido = conf::localizarOrvSignerIni();
    const fs::path destino = cfg::iniGravavel(lido);
    orv::ini::ProfileFile ini(destino);
    const bool pasta = gp_box1_lb21->isChecked();
    ini.writeString("Geral", "DeixarDocAssinadoDirCorrente", pasta ? "1" : "0");
    ini.writeString("Geral", "DirDocumentoAssinado", s(edtRepositorio->text()));
    const bool fixo = lb_utilizar_sempre1->isChecked();
    ini.writeString("Seguranca", "EscolherCertificado", fixo ? "0" : "1");
    ini.writeString("Seguranca", "HashCertificado", hashAssinatura_);
    ini.writeString("Seguranca", "NomeCertificado", s(edtNomeAmigavel->text()));
    ini.writeString("Autenticacao", "EscolherCertificado", std::to_string(getModoAutenticacao()));
    ini.writeString("Autenticacao", "HashCertificadoAut", hashAutenticacao_);
    ini.writeString("Autenticacao", "NomeCertificadoAut", s(edtNomeCertAutenticacao->text()));
    ini.writeString("InterfaceAbertura", "MostrarJanelaAbertura", "1");
    ini.writeString("ConfigProxy", "AtivarProxy", orv::ini::boolToStr(chkProxy->isChecked()));
    ini.writeString("ConfigProxy", "URLProxy", s(edServidorProxy->text()));
    ini.writeString("ConfigProxy", "Porta", s(edPortaProxy->text()));
    ini.writeString("ConfigProxy", "Usuario", s(edUsuarioProxy->text()));
    ini.writeString("ConfigProxy", "Senha", s(edSenhaProxy->text()));
    ini.writeString("LCR", "Download", orv::ini::boolToStr(chkLCR->isChecked()));
    ini.writeString("Atualizacao", "tipo", std::to_string(tipoAtualizacao_));
    if (isServidorPadrao() && grdServidorSelecionado->topLevelItemCount() > 0) {
        const auto* linha = grdServidorSelecionado->topLevelItem(0);
        ini.writeString("ServidorTSPK", "OpcaoSelecao", "1");
        ini.writeString("ServidorTSPK", "Servidor", s(linha->text(0)));
        ini.writeString("ServidorTSPK", "Host", s(linha->text(1)));
        ini.writeString("ServidorTSPK", "Porta", s(linha->text(2)));
    } else {
        ini.writeString("ServidorTSPK", "OpcaoSelecao", "0");
    }

    // The rest of the program sees the new settings at once.
    auto& inicial = orv::inicio::ConfiguracaoInicial;
    inicial.DeixarDocAssinadoDirCorrente = pasta ? 1 : 0;
    inicial.DirDocumentoAssinado = s(edtRepositorio->text());
    inicial.EscolherCertificado = fixo ? 0 : 1;
    inicial.HashCertificado = hashAssinatura_;
    inicial.NomeCertificado = s(edtNomeAmigavel->text());
    if (!orv::inicio::CaminhoIniPrograma.empty()) orv::inicio::CaminhoIniPrograma = destino;

    if (principal != nullptr) {
        if (servidoresAlterados_)
            if (IComentario* comentario = principal->getFormComentario()) comentario->recarregarSincronizacao();
        principal->aplicarConfiguracao();
    }
    servidoresAlterados_ = false;
}

}  // namespace orv::desktop::ui
