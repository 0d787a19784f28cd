#include "desktop/ui/configuracao/TfrmOrientacao.h"

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "desktop/core/settings/IniManipulador.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/TfOpenDiretorio.h"
#include "desktop/ui/configuracao/TfrmSelCertificado.h"
#include "desktop/ui/configuracao/ValidacaoCampos.h"
#include "platform/ini/Conversions.h"
#include "platform/ini/ProfileFile.h"
#include "platform/ui/NomeObjeto.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orv::desktop::ui {

using cfg::q;
using cfg::s;
using cfg::t;
namespace txt = orv::idioma;
namespace conf = orv::configuracao;

namespace {

constexpr int kPassos = 6;
constexpr int kServidores = 20;
// The sample shown in the URL edit: a reserved name that reaches nobody.
constexpr const char* kHostExemplo = "act.exemplo.com.br";

QRadioButton* radio(QWidget* pai, QRadioButton*& membro, const char* nome) {
    membro = new QRadioButton(pai);
    membro->setObjectName(QString::fromLatin1(nome));
    return membro;
}

QLabel* explicacao(QWidget* pai, QLabel*& membro, const char* nome) {
    membro = new QLabel(pai);
    membro->setObjectName(QString::fromLatin1(nome));
    membro->setWordWrap(true);
    return membro;
}

// Shows its help panel while the pointer is on the "?" button.
class AjudaAoPassar final : public QObject {
public:
    AjudaAoPassar(QToolButton* botao, QWidget* painel) : QObject(botao), painel_(painel) { botao->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Enter) painel_->show();
        if (e->type() == QEvent::Leave) painel_->hide();
        return false;
    }

private:
    QWidget* painel_;
};

}  // namespace

TfrmOrientacao::TfrmOrientacao(const DependenciasConfiguracao& deps, QWidget* pai) : QDialog(pai), deps_(deps) {
    setObjectName(QStringLiteral("frmOrientacao"));
    if (!deps_.contexto) deps_.contexto = ContextoCom::padrao();
    auto* raiz = new QVBoxLayout(this);
    auto* corpo = new QHBoxLayout;

    auto* lateral = new QVBoxLayout;
    lblPassos = new QLabel(this);
    ORV_SET_OBJECT_NAME(lblPassos);
    QFont negrito = lblPassos->font();
    negrito.setBold(true);
    lblPassos->setFont(negrito);
    chkOrientacao = new QListWidget(this);
    ORV_SET_OBJECT_NAME(chkOrientacao);
    for (int i = 0; i < kPassos; ++i) {
        auto* item = new QListWidgetItem(chkOrientacao);
        item->setFlags(Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    chkOrientacao->setFixedWidth(130);
    chkOrientacao->setFocusPolicy(Qt::NoFocus);
    lateral->addWidget(lblPassos);
    lateral->addWidget(chkOrientacao, 1);
    corpo->addLayout(lateral);

    auto* conteudo = new QVBoxLayout;
    lblTituloPagina = new QLabel(this);
    ORV_SET_OBJECT_NAME(lblTituloPagina);
    QFont titulo = lblTituloPagina->font();
    titulo.setBold(true);
    titulo.setPointSizeF(titulo.pointSizeF() * 1.3);
    lblTituloPagina->setFont(titulo);
    conteudo->addWidget(lblTituloPagina);
    pgOrientacao = new QStackedWidget(this);
    ORV_SET_OBJECT_NAME(pgOrientacao);
    pgOrientacao->addWidget(montarBemVindo());
    pgOrientacao->addWidget(montarAssinatura());
    pgOrientacao->addWidget(montarCarimbo());
    pgOrientacao->addWidget(montarServidor());
    pgOrientacao->addWidget(montarHorario());
    pgOrientacao->addWidget(montarArquivos());
    pgOrientacao->addWidget(montarRede());
    pgOrientacao->addWidget(montarConcluir());
    conteudo->addWidget(pgOrientacao, 1);
    corpo->addLayout(conteudo, 1);
    raiz->addLayout(corpo, 1);

    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    btnVoltar = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btnVoltar);
    btnAvancar = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btnAvancar);
    btnAvancar->setDefault(true);
    btnCancelar = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btnCancelar);
    rodape->addWidget(btnVoltar);
    rodape->addWidget(btnAvancar);
    rodape->addSpacing(12);
    rodape->addWidget(btnCancelar);
    raiz->addLayout(rodape);
    setMinimumSize(700, 460);

    connect(btnAvancar, &QPushButton::clicked, this, &TfrmOrientacao::avancar);
    connect(btnVoltar, &QPushButton::clicked, this, &TfrmOrientacao::voltar);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmOrientacao::cancelar);

    mudaIdioma();
    irPara(tbBemVindo);
    carregar();
    bt_selecionar2->setEnabled(false);
    btnSelecionarAutentica->setEnabled(rbCertificadoFixo->isChecked());
    bt_selecionar1->setEnabled(rbUsarPasta->isChecked());
}

TfrmOrientacao::~TfrmOrientacao() = default;

QWidget* TfrmOrientacao::pagina(QWidget* conteudo, const char* nome) {
    conteudo->setObjectName(QString::fromLatin1(nome));
    return conteudo;
}

QWidget* TfrmOrientacao::montarBemVindo() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    lblBemVindo = new QLabel(p);
    ORV_SET_OBJECT_NAME(lblBemVindo);
    QFont f = lblBemVindo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.6);
    lblBemVindo->setFont(f);
    lblSoftware = new QLabel(p);
    ORV_SET_OBJECT_NAME(lblSoftware);
    lblInstrucoes = new QLabel(p);
    ORV_SET_OBJECT_NAME(lblInstrucoes);
    lblInstrucoes->setWordWrap(true);
    lblInstrucoes->setTextFormat(Qt::RichText);
    l->addWidget(lblBemVindo);
    l->addWidget(lblSoftware);
    l->addSpacing(18);
    l->addWidget(lblInstrucoes);
    l->addStretch(1);
    return pagina(p, "tbBemVindo");
}

QWidget* TfrmOrientacao::montarAssinatura() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->addWidget(explicacao(p, lblExplicaAssinatura, "lblExplicaAssinatura"));
    rgCertificadoAssinatura = new QGroupBox(p);
    ORV_SET_OBJECT_NAME(rgCertificadoAssinatura);
    auto* g = new QGridLayout(rgCertificadoAssinatura);
    g->addWidget(radio(rgCertificadoAssinatura, rbEscolherSempre, "rbEscolherSempre"), 0, 0, 1, 2);
    btAjuda1 = new QToolButton(rgCertificadoAssinatura);
    ORV_SET_OBJECT_NAME(btAjuda1);
    btAjuda1->setText(QStringLiteral("?"));
    g->addWidget(btAjuda1, 0, 2);
    g->addWidget(radio(rgCertificadoAssinatura, rbPreSelecionar, "rbPreSelecionar"), 1, 0, 1, 2);
    btAjuda2 = new QToolButton(rgCertificadoAssinatura);
    ORV_SET_OBJECT_NAME(btAjuda2);
    btAjuda2->setText(QStringLiteral("?"));
    g->addWidget(btAjuda2, 1, 2);
    edtNomeAmigavel = new QLineEdit(rgCertificadoAssinatura);
    ORV_SET_OBJECT_NAME(edtNomeAmigavel);
    edtNomeAmigavel->setReadOnly(true);
    bt_selecionar2 = new QPushButton(rgCertificadoAssinatura);
    ORV_SET_OBJECT_NAME(bt_selecionar2);
    g->addWidget(edtNomeAmigavel, 2, 0, 1, 2);
    g->addWidget(bt_selecionar2, 2, 2);
    g->setColumnStretch(1, 1);
    l->addWidget(rgCertificadoAssinatura);
    for (auto [painel, nome] : {std::pair{&pnAjuda1, "pnAjuda1"}, std::pair{&pnAjuda2, "pnAjuda2"}}) {
        *painel = new QLabel(p);
        (*painel)->setObjectName(QString::fromLatin1(nome));
        (*painel)->setFrameShape(QFrame::Box);
        (*painel)->setStyleSheet(QStringLiteral("background: #FFFFE1; padding: 6px;"));
        (*painel)->hide();
        l->addWidget(*painel);
    }
    l->addStretch(1);
    new AjudaAoPassar(btAjuda1, pnAjuda1);
    new AjudaAoPassar(btAjuda2, pnAjuda2);
    connect(btAjuda1, &QToolButton::clicked, this, [this] { pnAjuda1->setVisible(pnAjuda1->isHidden()); });
    connect(btAjuda2, &QToolButton::clicked, this, [this] { pnAjuda2->setVisible(pnAjuda2->isHidden()); });
    connect(rbPreSelecionar, &QRadioButton::toggled, this, [this](bool on) { bt_selecionar2->setEnabled(on); });
    connect(bt_selecionar2, &QPushButton::clicked, this, &TfrmOrientacao::selecionarCertificadoAssinatura);
    return pagina(p, "tbAssinatura");
}

QWidget* TfrmOrientacao::montarCarimbo() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->addWidget(explicacao(p, lblExplicaCarimbo, "lblExplicaCarimbo"));
    auto* g = new QGridLayout;
    g->addWidget(radio(p, rbNaoAutenticar, "rbNaoAutenticar"), 0, 0, 1, 2);
    g->addWidget(radio(p, rbMesmoCertificado, "rbMesmoCertificado"), 1, 0, 1, 2);
    g->addWidget(radio(p, rbCertificadoFixo, "rbCertificadoFixo"), 2, 0, 1, 2);
    edtNomeCertAutenticacao = new QLineEdit(p);
    ORV_SET_OBJECT_NAME(edtNomeCertAutenticacao);
    edtNomeCertAutenticacao->setReadOnly(true);
    btnSelecionarAutentica = new QPushButton(p);
    ORV_SET_OBJECT_NAME(btnSelecionarAutentica);
    g->addWidget(edtNomeCertAutenticacao, 3, 0);
    g->addWidget(btnSelecionarAutentica, 3, 1);
    g->setColumnStretch(0, 1);
    l->addLayout(g);
    l->addStretch(1);
    auto* grupo = new QButtonGroup(p);
    for (auto* r : {rbNaoAutenticar, rbMesmoCertificado, rbCertificadoFixo}) grupo->addButton(r);
    connect(rbMesmoCertificado, &QRadioButton::clicked, this, [this] {
        if (certAssinatura_) {
            certAutenticacao_ = certAssinatura_;
            edtNomeCertAutenticacao->setText(q(certAssinatura_->getAssuntoCN()));
        }
        btnSelecionarAutentica->setEnabled(false);
    });
    connect(rbNaoAutenticar, &QRadioButton::clicked, this, [this] { btnSelecionarAutentica->setEnabled(false); });
    connect(rbCertificadoFixo, &QRadioButton::clicked, this, [this] { btnSelecionarAutentica->setEnabled(true); });
    connect(btnSelecionarAutentica, &QPushButton::clicked, this, &TfrmOrientacao::selecionarCertificadoAutenticacao);
    return pagina(p, "tbCarimboTempo");
}

QWidget* TfrmOrientacao::montarServidor() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->addWidget(explicacao(p, lblExplicaServidor, "lblExplicaServidor"));
    lstServidorCarimbo = new QTreeWidget(p);
    ORV_SET_OBJECT_NAME(lstServidorCarimbo);
    lstServidorCarimbo->setColumnCount(3);
    lstServidorCarimbo->setRootIsDecorated(false);
    lstServidorCarimbo->header()->setStretchLastSection(false);
    lstServidorCarimbo->header()->resizeSection(0, 150);
    lstServidorCarimbo->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    lstServidorCarimbo->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    l->addWidget(lstServidorCarimbo, 1);
    auto* g = new QGridLayout;
    lblNome = new QLabel(p);
    ORV_SET_OBJECT_NAME(lblNome);
    lblURL = new QLabel(p);
    ORV_SET_OBJECT_NAME(lblURL);
    lblPorta = new QLabel(p);
    ORV_SET_OBJECT_NAME(lblPorta);
    edtNome = new QLineEdit(p);
    ORV_SET_OBJECT_NAME(edtNome);
    edtNome->setMaxLength(cfg::kMaxNome + 1);
    edtURL = new QLineEdit(p);
    ORV_SET_OBJECT_NAME(edtURL);
    edtURL->setMaxLength(cfg::kMaxHost + 1);
    edtPorta = new QLineEdit(p);
    ORV_SET_OBJECT_NAME(edtPorta);
    edtPorta->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edtPorta));
    edtPorta->setMaximumWidth(90);
    g->addWidget(lblNome, 0, 0);
    g->addWidget(lblURL, 0, 1);
    g->addWidget(lblPorta, 0, 2);
    g->addWidget(edtNome, 1, 0);
    g->addWidget(edtURL, 1, 1);
    g->addWidget(edtPorta, 1, 2);
    g->setColumnStretch(0, 2);
    g->setColumnStretch(1, 3);
    l->addLayout(g);
    auto* b = new QHBoxLayout;
    btnAddServidorSCT = new QPushButton(p);
    ORV_SET_OBJECT_NAME(btnAddServidorSCT);
    btnRemoverServidorSCT = new QPushButton(p);
    ORV_SET_OBJECT_NAME(btnRemoverServidorSCT);
    b->addStretch(1);
    b->addWidget(btnAddServidorSCT);
    b->addWidget(btnRemoverServidorSCT);
    l->addLayout(b);
    edtNome->setText(t(txt::txtApelido));
    edtURL->setText(QString::fromLatin1(kHostExemplo));
    edtPorta->setText(QStringLiteral("318"));
    connect(btnAddServidorSCT, &QPushButton::clicked, this, &TfrmOrientacao::adicionarServidor);
    connect(btnRemoverServidorSCT, &QPushButton::clicked, this, &TfrmOrientacao::removerServidor);
    return pagina(p, "tbServidor");
}

QWidget* TfrmOrientacao::montarHorario() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->addWidget(explicacao(p, lblExplicaHorario, "lblExplicaHorario"));
    auto* g = new QGridLayout;
    g->addWidget(radio(p, radioNunca, "radioNunca"), 0, 0, 1, 3);
    g->addWidget(radio(p, radioIniciar, "radioIniciar"), 1, 0, 1, 3);
    g->addWidget(radio(p, radioDocumentos, "radioDocumentos"), 2, 0, 1, 3);
    g->addWidget(radio(p, radioPeriodico, "radioPeriodico"), 3, 0);
    edtPeriodo = new QSpinBox(p);
    ORV_SET_OBJECT_NAME(edtPeriodo);
    edtPeriodo->setRange(0, 99);
    edtPeriodo->setValue(5);
    lblMinutos = new QLabel(p);
    ORV_SET_OBJECT_NAME(lblMinutos);
    g->addWidget(edtPeriodo, 3, 1);
    g->addWidget(lblMinutos, 3, 2);
    g->setColumnStretch(2, 1);
    l->addLayout(g);
    l->addStretch(1);
    auto* grupo = new QButtonGroup(p);
    for (auto* r : {radioNunca, radioIniciar, radioDocumentos, radioPeriodico}) grupo->addButton(r);
    connect(edtPeriodo, &QSpinBox::valueChanged, this, [this](int v) {
        if (v == 0) edtPeriodo->setValue(1);
    });
    return pagina(p, "tbHorario");
}

QWidget* TfrmOrientacao::montarArquivos() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->addWidget(explicacao(p, lblExplicaArquivos, "lblExplicaArquivos"));
    auto* g = new QGridLayout;
    g->addWidget(radio(p, rbPastaCorrente, "rbPastaCorrente"), 0, 0, 1, 3);
    g->addWidget(radio(p, rbUsarPasta, "rbUsarPasta"), 1, 0);
    edtRepositorio = new QLineEdit(p);
    ORV_SET_OBJECT_NAME(edtRepositorio);
    bt_selecionar1 = new QPushButton(p);
    ORV_SET_OBJECT_NAME(bt_selecionar1);
    g->addWidget(edtRepositorio, 1, 1);
    g->addWidget(bt_selecionar1, 1, 2);
    g->setColumnStretch(1, 1);
    l->addLayout(g);
    l->addStretch(1);
    auto* grupo = new QButtonGroup(p);
    grupo->addButton(rbPastaCorrente);
    grupo->addButton(rbUsarPasta);
    connect(rbUsarPasta, &QRadioButton::toggled, this, [this](bool on) { bt_selecionar1->setEnabled(on); });
    connect(bt_selecionar1, &QPushButton::clicked, this, &TfrmOrientacao::selecionarPasta);
    return pagina(p, "tbArquivos");
}

QWidget* TfrmOrientacao::montarRede() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->addWidget(explicacao(p, lblExplicaRede, "lblExplicaRede"));
    chkProxy = new QCheckBox(p);
    ORV_SET_OBJECT_NAME(chkProxy);
    l->addWidget(chkProxy);
    auto* g = new QGridLayout;
    lblServidorProxy = new QLabel(p);
    ORV_SET_OBJECT_NAME(lblServidorProxy);
    lblPortaProxy = new QLabel(p);
    ORV_SET_OBJECT_NAME(lblPortaProxy);
    lblUsuarioProxy = new QLabel(p);
    ORV_SET_OBJECT_NAME(lblUsuarioProxy);
    lblSenhaProxy = new QLabel(p);
    ORV_SET_OBJECT_NAME(lblSenhaProxy);
    edServidorProxy = new QLineEdit(p);
    ORV_SET_OBJECT_NAME(edServidorProxy);
    edPortaProxy = new QLineEdit(p);
    ORV_SET_OBJECT_NAME(edPortaProxy);
    edPortaProxy->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edPortaProxy));
    edPortaProxy->setMaximumWidth(90);
    edUsuarioProxy = new QLineEdit(p);
    ORV_SET_OBJECT_NAME(edUsuarioProxy);
    edSenhaProxy = new QLineEdit(p);
    ORV_SET_OBJECT_NAME(edSenhaProxy);
    edSenhaProxy->setEchoMode(QLineEdit::Password);
    edSenhaProxy->setContextMenuPolicy(Qt::NoContextMenu);
    g->addWidget(lblServidorProxy, 0, 0);
    g->addWidget(edServidorProxy, 0, 1);
    g->addWidget(lblPortaProxy, 0, 2);
    g->addWidget(edPortaProxy, 0, 3);
    g->addWidget(lblUsuarioProxy, 1, 0);
    g->addWidget(edUsuarioProxy, 1, 1);
    g->addWidget(lblSenhaProxy, 2, 0);
    g->addWidget(edSenhaProxy, 2, 1);
    g->setColumnStretch(1, 1);
    l->addLayout(g);
    l->addStretch(1);
    return pagina(p, "tbRede");
}

QWidget* TfrmOrientacao::montarConcluir() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    lblConcluir = new QLabel(p);
    ORV_SET_OBJECT_NAME(lblConcluir);
    lblConcluir->setWordWrap(true);
    l->addWidget(lblConcluir);
    l->addStretch(1);
    return pagina(p, "tbConcluir");
}

void TfrmOrientacao::mudaIdioma() {
    setWindowTitle(t(txt::txtAssistenteConfiguracao));
    lblPassos->setText(t(txt::txtPassos));
    for (int i = 0; i < kPassos; ++i) chkOrientacao->item(i)->setText(t(txt::txtPasso) + QString::number(i + 1));
    btnVoltar->setText(t(txt::txtVoltar));
    btnAvancar->setText(pagina_ == tbConcluir ? t(txt::txtConcluir) : t(txt::txtAvancar));
    btnCancelar->setText(t(txt::txtCancelar));

    lblBemVindo->setText(t(txt::txtBemVindo));
    lblSoftware->setText(t(txt::txtSoftwareAssinaturaDigital));
    const auto b = [](const QString& x) { return QStringLiteral("<b>") + x.toHtmlEscaped() + QStringLiteral("</b>"); };
    const auto h = [](const QString& x) { return x.toHtmlEscaped(); };
    lblInstrucoes->setText(h(t(txt::txtCliqueEmSemEspaco)) + QLatin1Char(' ') + b(t(txt::txtAvancar)) + QLatin1Char(' ') +
                           h(t(txt::txtParaConfigurarSoftware)) + QStringLiteral("<br>") +
                           h(t(txt::txtTrabalharDiaADia)) + QStringLiteral("<br><br>") + h(t(txt::txtOuCliqueEm)) +
                           QLatin1Char(' ') + b(t(txt::txtCancelar)) + QLatin1Char(' ') +
                           h(t(txt::txtParaIniciarUtilizacao)));

    lblExplicaAssinatura->setText(t(txt::txtConfigureModoUsoCertificado));
    rgCertificadoAssinatura->setTitle(t(txt::txtCertificadoDeAssinatura));
    rbEscolherSempre->setText(t(txt::txtEscolherSempreCertificado).trimmed());
    rbPreSelecionar->setText(t(txt::txtPreSelecionarCertificadoAssinatura));
    bt_selecionar2->setText(t(txt::txtSelecionar));
    pnAjuda1->setText(t(txt::txtNoMomentoAssinatura) + QLatin1Char('\n') + t(txt::txtDeUmDocumentoSera) +
                      QLatin1Char('\n') + t(txt::txtSolicitadaSelecao) + QLatin1Char('\n') + t(txt::txtCertificadoPonto));
    pnAjuda2->setText(t(txt::txtOCertificadoQueVoce) + QLatin1Char('\n') + t(txt::txtSelecionarSeraUtilizado) +
                      QLatin1Char('\n') + t(txt::txtParaAssinarTodos) + QLatin1Char('\n') + t(txt::txtDocumentosPonto));

    lblExplicaCarimbo->setText(t(txt::txtAcessoACT) + QLatin1Char('\n') + t(txt::txtAutenticarPeranteMesma));
    rbNaoAutenticar->setText(t(txt::txtNaoAutenticarACT));
    rbMesmoCertificado->setText(t(txt::txtMesmoCertificadoAutenticarACT));
    rbCertificadoFixo->setText(t(txt::txtPreSelecionarCertificadoAssinatura));
    btnSelecionarAutentica->setText(t(txt::txtSelecionar));

    lblExplicaServidor->setText(t(txt::txtParaCarimbarAssinatura) + QLatin1Char('\n') + t(txt::txtSelecionarOuAdicionarACT));
    lstServidorCarimbo->setHeaderLabels({t(txt::txtNome), t(txt::txtURLServidor), t(txt::txtNumeroPorta)});
    lblNome->setText(t(txt::txtNome));
    lblURL->setText(t(txt::txtURLServidor));
    lblPorta->setText(t(txt::txtNumeroPorta));
    btnAddServidorSCT->setText(t(txt::txtAdicionarServidor));
    btnRemoverServidorSCT->setText(t(txt::txtRemoverServidor));

    lblExplicaHorario->setText(t(txt::txtSincronizarHoraComputador) + QLatin1Char('\n') + t(txt::txtServidorTempoInternet));
    radioNunca->setText(t(txt::txtNuncaSincronizar));
    radioIniciar->setText(t(txt::txtSincronizarAoIniciar));
    radioDocumentos->setText(t(txt::txtSomenteAntesAssinar));
    radioPeriodico->setText(t(txt::txtPeriodicamente));
    lblMinutos->setText(t(txt::txtMinutos));

    lblExplicaArquivos->setText(t(txt::txtConfigureOndeSalvos));
    rbPastaCorrente->setText(t(txt::txtDeixarNaPastaCorrenteGrupo).trimmed());
    rbUsarPasta->setText(t(txt::txtUsarEstaPasta));
    bt_selecionar1->setText(t(txt::txtSelecionar));

    lblExplicaRede->setText(t(txt::txtAmbienteProxy) + QLatin1Char('\n') + t(txt::txtAltereConfiguracoes));
    chkProxy->setText(t(txt::txtUsarProxy));
    lblServidorProxy->setText(t(txt::txtServidor));
    lblPortaProxy->setText(t(txt::txtPorta));
    lblUsuarioProxy->setText(t(txt::txtUsuario));
    lblSenhaProxy->setText(t(txt::txtSenha));

    lblConcluir->setText(t(txt::txtFinalAssistente) + QStringLiteral("\n\n") + t(txt::txtAlterarConfiguracoesDepois) +
                         QLatin1Char('\n') + t(txt::txtMenuSignerConfiguracoes));
    irPara(pagina_);
}

void TfrmOrientacao::irPara(int p) {
    pagina_ = p;
    pgOrientacao->setCurrentIndex(p);
    const orv::idioma::TTextoIdioma* titulos[] = {&txt::txtBemVindo, &txt::txtCertificadoDeAssinatura,
                                                  &txt::txtCarimboDoTempo, &txt::txtServidorCarimboTempo,
                                                  &txt::txtHoraNaInternet, &txt::txtMenuArquivo,
                                                  &txt::txtConexao, &txt::txtConcluir};
    lblTituloPagina->setText(cfg::semAcelerador(t(*titulos[p])));
    btnVoltar->setEnabled(p > 0);
}

bool TfrmOrientacao::passoMarcado(int passo) const {
    return chkOrientacao->item(passo - 1)->checkState() == Qt::Checked;
}

void TfrmOrientacao::marcarPasso(int passo) { chkOrientacao->item(passo - 1)->setCheckState(Qt::Checked); }

bool TfrmOrientacao::perguntar(const QString& pergunta) {
    return cfg::caixaOuPadrao(deps_.caixa, this)
               .MessageDlg(pergunta, orv::ui::mtConfirmation, {orv::ui::mbYes, orv::ui::mbNo}) == orv::ui::mrYes;
}

TfrmSelCertificado* TfrmOrientacao::seletor() {
    if (!frmSeletor_) frmSeletor_ = std::make_unique<TfrmSelCertificado>(deps_, this);
    return frmSeletor_.get();
}

// ---- loading --------------------------------------------------------------

void TfrmOrientacao::carregar() {
    try {
        const orv::ini::ProfileFile ini(conf::localizarOrvSignerIni());
        if (ini.readString("Seguranca", "EscolherCertificado", "0") == "1") {
            rbEscolherSempre->setChecked(true);
        } else {
            rbPreSelecionar->setChecked(true);
            const std::string hash = ini.readString("Seguranca", "HashCertificado", "");
            if (!hash.empty()) {
                certAssinatura_ = std::make_shared<TOrvCertificado>(hash, deps_.contexto);
                edtNomeAmigavel->setText(q(certAssinatura_->getAssuntoCN()));
            }
        }
        const int aut = orv::ini::strToInt(ini.readString("Autenticacao", "EscolherCertificado", "0"));
        if (aut == 0) {
            rbNaoAutenticar->setChecked(true);
        } else if (aut == 1) {
            rbMesmoCertificado->setChecked(true);
            if (certAssinatura_) {
                certAutenticacao_ = certAssinatura_;
            } else {
                const std::string hash = ini.readString("Autenticacao", "HashCertificadoAut", "");
                if (!hash.empty()) certAutenticacao_ = std::make_shared<TOrvCertificado>(hash, deps_.contexto);
            }
            if (certAutenticacao_) edtNomeCertAutenticacao->setText(q(certAutenticacao_->getAssuntoCN()));
        } else if (aut == 2) {
            rbCertificadoFixo->setChecked(true);
            const std::string hash = ini.readString("Autenticacao", "HashCertificadoAut", "");
            if (!hash.empty()) {
                certAutenticacao_ = std::make_shared<TOrvCertificado>(hash, deps_.contexto);
                edtNomeCertAutenticacao->setText(q(certAutenticacao_->getAssuntoCN()));
            }
        }
        for (int n = 1; n <= kServidores; ++n) {
            const std::string secao = "TSPK" + std::to_string(n);
            const std::string nome = ini.readString(secao, "Name", "");
            if (nome.empty()) continue;
            auto* item = new QTreeWidgetItem(lstServidorCarimbo, {q(nome), q(ini.readString(secao, "HostName", "")),
                                                                  q(ini.readString(secao, "PortNumber", ""))});
            item->setCheckState(0, ini.readString(secao, "checked", "") == "0" ? Qt::Checked : Qt::Unchecked);
        }
        const conf::IniManipulador sinc(cfg::caminhoExecutavel());
        const int modo = orv::ini::strToInt(sinc.getTipoSincronismo());
        for (auto [r, m] : {std::pair{radioNunca, 1}, std::pair{radioIniciar, 2}, std::pair{radioDocumentos, 3},
                            std::pair{radioPeriodico, 4}})
            r->setChecked(m == modo);
        if (modo == 4) edtPeriodo->setValue(std::clamp(orv::ini::strToInt(sinc.getPeriodo()), 0, 99));
        if (ini.readString("Geral", "DeixarDocAssinadoDirCorrente", "0") != "0") {
            rbUsarPasta->setChecked(true);
            edtRepositorio->setText(q(ini.readString("Geral", "DirDocumentoAssinado", "")));
        } else {
            rbPastaCorrente->setChecked(true);
        }
        if (orv::ini::strToInt(ini.readString("ConfigProxy", "AtivarProxy", "0")) != 0) {
            chkProxy->setChecked(true);
            edServidorProxy->setText(q(ini.readString("ConfigProxy", "URLProxy", "")));
            edPortaProxy->setText(q(ini.readString("ConfigProxy", "Porta", "")));
            edUsuarioProxy->setText(q(ini.readString("ConfigProxy", "Usuario", "")));
            edSenhaProxy->setText(q(ini.readString("ConfigProxy", "Senha", "")));
        }
    } catch (const std::exception&) {
        // The first value that does not read ends the loading; the pages
        // keep what was read.
    }
}

// ---- navigation -----------------------------------------------------------

void TfrmOrientacao::avancar() {
    try {
        switch (pagina_) {
            case tbBemVindo:
                irPara(tbAssinatura);
                break;
            case tbAssinatura:
                if (rbPreSelecionar->isChecked() && !certAssinatura_) {
                    if (!perguntar(t(txt::txtNaoSelecionouCertificadoContinuar))) return;
                    rbEscolherSempre->setChecked(true);
                }
                irPara(tbCarimboTempo);
                marcarPasso(1);
                break;
            case tbCarimboTempo:
                if (rbCertificadoFixo->isChecked() && !certAutenticacao_) {
                    if (!perguntar(t(txt::txtNaoSelecionouCertificadoContinuar))) return;
                    rbMesmoCertificado->setChecked(true);
                }
                irPara(tbServidor);
                marcarPasso(2);
                break;
            case tbServidor:
                irPara(tbHorario);
                marcarPasso(3);
                break;
            case tbHorario:
                irPara(tbArquivos);
                marcarPasso(4);
                break;
            case tbArquivos:
                if (rbUsarPasta->isChecked() && edtRepositorio->text().trimmed().isEmpty()) {
                    if (!perguntar(t(txt::txtNaoSelecionouDiretorioContinuar))) return;
                    rbPastaCorrente->setChecked(true);
                } else if (rbUsarPasta->isChecked()) {
                    if (auto erro = cfg::validarPasta(edtRepositorio->text().trimmed())) {
                        cfg::caixaOuPadrao(deps_.caixa, this).MessageDlg(*erro, orv::ui::mtError, {orv::ui::mbOK});
                        return;
                    }
                }
                irPara(tbRede);
                marcarPasso(5);
                break;
            case tbRede:
                if (chkProxy->isChecked()) {
                    if (edServidorProxy->text().trimmed().isEmpty()) {
                        if (!perguntar(t(txt::txtProxyInvalidoContinuar))) return;
                        chkProxy->setChecked(false);
                    } else if (edPortaProxy->text().trimmed().isEmpty()) {
                        if (!perguntar(t(txt::txtPortaProxyVaziaContinuar))) return;
                    } else if (edSenhaProxy->text().isEmpty()) {
                        if (!perguntar(t(txt::txtSenhaProxyVaziaContinuar))) return;
                    } else if (edUsuarioProxy->text().trimmed().isEmpty()) {
                        if (!perguntar(t(txt::txtUsuarioProxyInvalidoContinuar))) return;
                        chkProxy->setChecked(false);
                    }
                    if (chkProxy->isChecked() && !edPortaProxy->text().trimmed().isEmpty()) {
                        if (auto erro = cfg::validarPorta(edPortaProxy->text())) {
                            cfg::caixaOuPadrao(deps_.caixa, this).MessageDlg(*erro, orv::ui::mtError, {orv::ui::mbOK});
                            edPortaProxy->setFocus();
                            return;
                        }
                    }
                }
                irPara(tbConcluir);
                btnAvancar->setText(t(txt::txtConcluir));
                marcarPasso(6);
                break;
            case tbConcluir:
                salvar();
                done(1);
                break;
            default:
                break;
        }
    } catch (const std::exception&) {
        // A step that fails leaves the wizard where it was.
    }
}

void TfrmOrientacao::voltar() {
    if (pagina_ <= tbAssinatura) {
        irPara(tbBemVindo);
        return;
    }
    // The caption goes back as the wizard always had it, in Portuguese.
    if (pagina_ == tbConcluir) btnAvancar->setText(QString::fromUtf8(txt::txtAvancar[orv::idioma::Portugues]));
    irPara(pagina_ - 1);
}

void TfrmOrientacao::cancelar() {
    if (!perguntar(t(txt::txtFecharAssistente))) return;
    try {
        orv::ini::ProfileFile ini(cfg::iniGravavel(conf::localizarOrvSignerIni()));
        ini.writeString("Geral", "Config", "1");
        ini.writeString("Geral", "Idioma", std::to_string(orv::idioma::IdiomaAtual));
    } catch (const std::exception&) {
    }
    done(2);
}

// ---- page handlers ----------------------------------------------------------

void TfrmOrientacao::selecionarCertificadoAssinatura() {
    try {
        if (seletor()->exibir(TfrmSelCertificado::mdAssinatura) == 1 && frmSeletor_->getCertificadoSelecionado()) {
            certAssinatura_ = frmSeletor_->getCertificadoSelecionado();
            edtNomeAmigavel->setText(q(certAssinatura_->getAssuntoCN()));
            return;
        }
    } catch (const std::exception& e) {
        cfg::caixaOuPadrao(deps_.caixa, this).MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
    }
    rbEscolherSempre->setChecked(true);
}

void TfrmOrientacao::selecionarCertificadoAutenticacao() {
    try {
        if (seletor()->exibir(TfrmSelCertificado::mdAssinatura) == 1 && frmSeletor_->getCertificadoSelecionado()) {
            certAutenticacao_ = frmSeletor_->getCertificadoSelecionado();
            edtNomeCertAutenticacao->setText(q(certAutenticacao_->getAssuntoCN()));
        }
    } catch (const std::exception& e) {
        cfg::caixaOuPadrao(deps_.caixa, this).MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
    }
}

void TfrmOrientacao::adicionarServidor() {
    auto& caixa = cfg::caixaOuPadrao(deps_.caixa, this);
    const std::pair<QLineEdit*, const orv::idioma::TTextoIdioma*> campos[] = {
        {edtNome, &txt::txtNome}, {edtURL, &txt::txtURLServidor}, {edtPorta, &txt::txtNumeroPorta}};
    for (auto [edit, rotulo] : campos) {
        if (edit->text().trimmed().isEmpty()) {
            caixa.MessageDlg(t(txt::txtParametroInvalido) + QStringLiteral(": ") + t(*rotulo), orv::ui::mtError,
                             {orv::ui::mbOK});
            edit->setFocus();
            return;
        }
    }
    std::optional<QString> erro = cfg::validarComprimento(edtNome->text().trimmed(), t(txt::txtNome), cfg::kMaxNome);
    QLineEdit* culpado = edtNome;
    if (!erro) {
        erro = cfg::validarComprimento(edtURL->text().trimmed(), t(txt::txtURLServidor), cfg::kMaxHost);
        culpado = edtURL;
    }
    if (!erro) {
        erro = cfg::validarPorta(edtPorta->text());
        culpado = edtPorta;
    }
    if (!erro && lstServidorCarimbo->topLevelItemCount() >= kServidores) erro = t(txt::txtListaServidoresCheia);
    if (erro) {
        caixa.MessageDlg(*erro, orv::ui::mtError, {orv::ui::mbOK});
        culpado->setFocus();
        return;
    }
    auto* item = new QTreeWidgetItem(lstServidorCarimbo, {edtNome->text().trimmed(), edtURL->text().trimmed(),
                                                          QString::number(edtPorta->text().trimmed().toInt())});
    item->setCheckState(0, Qt::Unchecked);
}

void TfrmOrientacao::removerServidor() {
    auto* item = lstServidorCarimbo->currentItem();
    if (item == nullptr) {
        cfg::caixaOuPadrao(deps_.caixa, this)
            .MessageDlg(t(txt::txtSelecioneRegistroRemover), orv::ui::mtError, {orv::ui::mbOK});
        return;
    }
    delete item;
    edtNome->clear();
    edtURL->clear();
    edtPorta->setText(QStringLiteral("318"));
}

void TfrmOrientacao::selecionarPasta() {
    const auto pasta = escolherPasta(this, deps_.dialogos, edtRepositorio->text());
    if (pasta && !pasta->isEmpty()) {
        QString texto = *pasta;
        if (!texto.endsWith(QLatin1Char('/'))) texto += QLatin1Char('/');
        edtRepositorio->setText(texto);
        rbUsarPasta->setChecked(true);
    }
}

// ---- saving -------------------------------------------------------------------

void TfrmOrientacao::salvar() {
    try {
        orv::ini::ProfileFile ini(cfg::iniGravavel(conf::localizarOrvSignerIni()));
        ini.writeString("Geral", "Config", "1");
        ini.writeString("Geral", "Idioma", std::to_string(orv::idioma::IdiomaAtual));
        if (rbPreSelecionar->isChecked() && certAssinatura_) {
            ini.writeString("Seguranca", "EscolherCertificado", "0");
            ini.writeString("Seguranca", "HashCertificado", certAssinatura_->getIdCertificado());
            ini.writeString("Seguranca", "NomeCertificado", certAssinatura_->getAssuntoCN());
        } else {
            ini.writeString("Seguranca", "EscolherCertificado", "1");
            ini.writeString("Seguranca", "HashCertificado", "");
            ini.writeString("Seguranca", "NomeCertificado", "");
        }
        if (rbCertificadoFixo->isChecked() && certAutenticacao_) {
            ini.writeString("Autenticacao", "EscolherCertificado", "2");
            ini.writeString("Autenticacao", "HashCertificadoAut", certAutenticacao_->getIdCertificado());
            ini.writeString("Autenticacao", "NomeCertificadoAut", certAutenticacao_->getAssuntoCN());
        } else {
            ini.writeString("Autenticacao", "EscolherCertificado", rbMesmoCertificado->isChecked() ? "1" : "0");
            ini.writeString("Autenticacao", "HashCertificadoAut", "");
            ini.writeString("Autenticacao", "NomeCertificadoAut", "");
        }
        for (int i = 0; i < kServidores; ++i) {
            const std::string secao = "TSPK" + std::to_string(i + 1);
            const QTreeWidgetItem* item = lstServidorCarimbo->topLevelItem(i);
            ini.writeString(secao, "Name", item ? s(item->text(0)) : std::string());
            ini.writeString(secao, "HostName", item ? s(item->text(1)) : std::string());
            ini.writeString(secao, "PortNumber", item ? s(item->text(2)) : std::string());
            ini.writeString(secao, "checked", item ? (item->checkState(0) == Qt::Checked ? "0" : "1") : "");
        }
        if (rbUsarPasta->isChecked()) {
            ini.writeString("Geral", "DeixarDocAssinadoDirCorrente", "1");
            ini.writeString("Geral", "DirDocumentoAssinado", s(edtRepositorio->text()));
        } else {
            ini.writeString("Geral", "DeixarDocAssinadoDirCorrente", "0");
        }
        ini.writeString("ConfigProxy", "AtivarProxy", orv::ini::boolToStr(chkProxy->isChecked()));
        ini.writeString("ConfigProxy", "URLProxy", s(edServidorProxy->text()));
        ini.writeString("ConfigProxy", "Porta", s(edPortaProxy->text()));
        ini.writeString("ConfigProxy", "Usuario", s(edUsuarioProxy->text()));
        ini.writeString("ConfigProxy", "Senha", s(edSenhaProxy->text()));

        orv::ini::ProfileFile sinc(cfg::sincronizerGravavel());
        int modo = 0;
        for (auto [r, m] : {std::pair{radioNunca, 1}, std::pair{radioIniciar, 2}, std::pair{radioDocumentos, 3},
                            std::pair{radioPeriodico, 4}})
            if (r->isChecked()) modo = m;
        if (modo != 0) sinc.writeString("Geral", "Tipo Sincronismo", std::to_string(modo));
        if (modo == 4) sinc.writeString("Geral", "Periodo", std::to_string(edtPeriodo->value()));

        orv::inicio::lerConfiguracaoInicial();
    } catch (const std::exception&) {
        // Saving stops at the first failure; what was written stays.
    }
}

}  // namespace orv::desktop::ui
