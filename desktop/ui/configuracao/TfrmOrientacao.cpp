/*
 * A setup wizard with a side list of six step checks, eight stacked pages (welcome, signing
 * certificate, timestamp authentication, server, time sync, files, network, conclusion) and
 * Voltar/Avançar/Cancelar buttons. Each montar method builds one page and stores its widgets in
 * members and control groups (assinatura_, autenticacao_, servidores_, sincronismo_, pasta_,
 * proxy_). mudaIdioma later relabels all of them. The page indexes come from the order of
 * addWidget calls, and irPara's title table follows that same order. The constructor builds every
 * page, then calls mudaIdioma, shows the welcome page, loads the saved values and syncs which
 * buttons are enabled. certAssinatura_ and certAutenticacao_ hold the certificates the pages
 * share.
 */
#include "desktop/ui/configuracao/TfrmOrientacao.h"

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "desktop/core/settings/IniManipulador.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/Controles.h"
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
#include <QTreeView>
#include <QVBoxLayout>

namespace orv::desktop::ui {

using cfg::q;
using cfg::radio;
using cfg::t;

namespace {

// This is the number of check items in the side list. passoMarcado and marcarPasso take step
// numbers from 1 up to this.
constexpr int kPassos = 6;
// The sample shown in the URL edit: a reserved name that reaches nobody.
constexpr const char* kHostExemplo = "act.exemplo.com.br";

// Creates the word-wrapped explanation label, stores it in the member passed by reference and
// returns it for the caller's layout.
QLabel* explicacao(QWidget* pai, QLabel*& membro, const char* nome) {
    membro = new QLabel(pai);
    membro->setObjectName(QString::fromLatin1(nome));
    membro->setWordWrap(true);
    return membro;
}

// Shows its help panel while the pointer is on the "?" button.
class AjudaAoPassar final : public QObject {
public:
    // The filter is parented to the button, so it is deleted along with it.
    AjudaAoPassar(QToolButton* botao, QWidget* painel) : QObject(botao), painel_(painel) { botao->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Enter) painel_->show();
        if (e->type() == QEvent::Leave) painel_->hide();
        // Returning false passes the event on, so the button still handles hovering normally.
        return false;
    }

private:
    QWidget* painel_;
};

}  // namespace

TfrmOrientacao::TfrmOrientacao(const DependenciasConfiguracao& deps, QWidget* pai) : QDialog(pai), deps_(deps) {
    setObjectName(QStringLiteral("frmOrientacao"));
    // Without a context in the dependencies, the default one is used.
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
        // The items are enabled but neither checkable nor selectable by the user. Only marcarPasso
        // checks them.
        item->setFlags(Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    chkOrientacao->setFixedWidth(130);
    // The list takes no focus, so Tab skips it.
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
    // Page order defines the indexes irPara uses, and it must match the titulos array there.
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

    // mudaIdioma writes text into widgets on every page, so it can only run once all pages exist.
    mudaIdioma();
    irPara(tbBemVindo);
    // Loading comes after the labels are set, so the saved values end up in controls that are
    // already labelled.
    carregar();
    assinatura_.bt_selecionar2->setEnabled(false);
    // Enabling follows the radios carregar set. clicked is not emitted when a radio is checked
    // from code, so this sets the state directly.
    autenticacao_.selecionar->setEnabled(autenticacao_.certificadoFixo->isChecked());
    pasta_.bt_selecionar1->setEnabled(pasta_.usarPasta->isChecked());
}

TfrmOrientacao::~TfrmOrientacao() = default;

// Gives the page the name that identifies it and returns it unchanged.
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
    // Rich text is needed because mudaIdioma builds these instructions as HTML with bold button
    // names.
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
    // The montar call creates the two choice radios under the group box, with the given object
    // names.
    assinatura_.montar(rgCertificadoAssinatura, {"rbEscolherSempre", "rbPreSelecionar"});
    g->addWidget(assinatura_.escolherSempre, 0, 0, 1, 2);
    btAjuda1 = new QToolButton(rgCertificadoAssinatura);
    ORV_SET_OBJECT_NAME(btAjuda1);
    btAjuda1->setText(QStringLiteral("?"));
    g->addWidget(btAjuda1, 0, 2);
    g->addWidget(assinatura_.preSelecionar, 1, 0, 1, 2);
    btAjuda2 = new QToolButton(rgCertificadoAssinatura);
    ORV_SET_OBJECT_NAME(btAjuda2);
    btAjuda2->setText(QStringLiteral("?"));
    g->addWidget(btAjuda2, 1, 2);
    // Each "?" sits after its choice in the tab order, as the page always had it.
    QWidget::setTabOrder(assinatura_.escolherSempre, btAjuda1);
    QWidget::setTabOrder(btAjuda1, assinatura_.preSelecionar);
    QWidget::setTabOrder(assinatura_.preSelecionar, btAjuda2);
    QWidget::setTabOrder(btAjuda2, assinatura_.edtNomeAmigavel);
    g->addWidget(assinatura_.edtNomeAmigavel, 2, 0, 1, 2);
    g->addWidget(assinatura_.bt_selecionar2, 2, 2);
    g->setColumnStretch(1, 1);
    l->addWidget(rgCertificadoAssinatura);
    // Both help panels are yellow boxed labels that start hidden, and each is stored through a
    // pointer into its member.
    for (auto [painel, nome] : {std::pair{&pnAjuda1, "pnAjuda1"}, std::pair{&pnAjuda2, "pnAjuda2"}}) {
        *painel = new QLabel(p);
        (*painel)->setObjectName(QString::fromLatin1(nome));
        (*painel)->setFrameShape(QFrame::Box);
        (*painel)->setStyleSheet(QStringLiteral("background: #FFFFE1; padding: 6px;"));
        (*painel)->hide();
        l->addWidget(*painel);
    }
    l->addStretch(1);
    // Hovering a "?" shows its panel, and leaving hides it. The filter is owned by the button.
    new AjudaAoPassar(btAjuda1, pnAjuda1);
    new AjudaAoPassar(btAjuda2, pnAjuda2);
    // A click flips the panel's visibility. While hovering, the panel is already shown, so a click
    // hides it.
    connect(btAjuda1, &QToolButton::clicked, this, [this] { pnAjuda1->setVisible(pnAjuda1->isHidden()); });
    connect(btAjuda2, &QToolButton::clicked, this, [this] { pnAjuda2->setVisible(pnAjuda2->isHidden()); });
    // The certificate button works only while pre-selection is chosen.
    connect(assinatura_.preSelecionar, &QRadioButton::toggled, this, [this](bool on) { assinatura_.bt_selecionar2->setEnabled(on); });
    connect(assinatura_.bt_selecionar2, &QPushButton::clicked, this, &TfrmOrientacao::selecionarCertificadoAssinatura);
    return pagina(p, "tbAssinatura");
}

QWidget* TfrmOrientacao::montarCarimbo() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->addWidget(explicacao(p, lblExplicaCarimbo, "lblExplicaCarimbo"));
    auto* g = new QGridLayout;
    // The last name goes to the selection button.
    autenticacao_.montar(p, {"rbNaoAutenticar", "rbMesmoCertificado", "rbCertificadoFixo", "btnSelecionarAutentica"});
    g->addWidget(autenticacao_.naoAutenticar, 0, 0, 1, 2);
    g->addWidget(autenticacao_.mesmoCertificado, 1, 0, 1, 2);
    g->addWidget(autenticacao_.certificadoFixo, 2, 0, 1, 2);
    g->addWidget(autenticacao_.edtNomeCertAutenticacao, 3, 0);
    g->addWidget(autenticacao_.selecionar, 3, 1);
    g->setColumnStretch(0, 1);
    l->addLayout(g);
    l->addStretch(1);
    // Choosing "same certificate" copies the signing certificate, when one exists, into the
    // authentication certificate and its name field. With none, the previous name stays.
    connect(autenticacao_.mesmoCertificado, &QRadioButton::clicked, this, [this] {
        if (certAssinatura_) {
            certAutenticacao_ = certAssinatura_;
            autenticacao_.edtNomeCertAutenticacao->setText(q(certAssinatura_->getAssuntoCN()));
        }
        autenticacao_.selecionar->setEnabled(false);
    });
    connect(autenticacao_.naoAutenticar, &QRadioButton::clicked, this, [this] { autenticacao_.selecionar->setEnabled(false); });
    connect(autenticacao_.certificadoFixo, &QRadioButton::clicked, this, [this] { autenticacao_.selecionar->setEnabled(true); });
    connect(autenticacao_.selecionar, &QPushButton::clicked, this, &TfrmOrientacao::selecionarCertificadoAutenticacao);
    return pagina(p, "tbCarimboTempo");
}

QWidget* TfrmOrientacao::montarServidor() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->addWidget(explicacao(p, lblExplicaServidor, "lblExplicaServidor"));
    servidores_.montar(true, p, l, {"lstServidorCarimbo", "lblURL", "edtURL", "btnAddServidorSCT", "btnRemoverServidorSCT"}, {150, 90});
    // The name and host are examples shown greyed, never values that could
    // be added as a server.
    servidores_.edtHost->setPlaceholderText(QString::fromLatin1(kHostExemplo));
    servidores_.edtPorta->setText(QStringLiteral("318"));
    connect(servidores_.adicionar, &QPushButton::clicked, this, &TfrmOrientacao::adicionarServidor);
    connect(servidores_.remover, &QPushButton::clicked, this, &TfrmOrientacao::removerServidor);
    return pagina(p, "tbServidor");
}

QWidget* TfrmOrientacao::montarHorario() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->addWidget(explicacao(p, lblExplicaHorario, "lblExplicaHorario"));
    auto* g = new QGridLayout;
    sincronismo_.montar(p, g, "lblMinutos");
    l->addLayout(g);
    l->addStretch(1);
    return pagina(p, "tbHorario");
}

QWidget* TfrmOrientacao::montarArquivos() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->addWidget(explicacao(p, lblExplicaArquivos, "lblExplicaArquivos"));
    auto* g = new QGridLayout;
    pasta_.montar(p, g, "rbPastaCorrente", "rbUsarPasta");
    l->addLayout(g);
    l->addStretch(1);
    // The explicit group makes these two radios exclusive of each other alone, apart from any
    // other radio on the page.
    auto* grupo = new QButtonGroup(p);
    grupo->addButton(pasta_.pastaCorrente);
    grupo->addButton(pasta_.usarPasta);
    // The folder button is enabled only while "use folder" is checked.
    connect(pasta_.usarPasta, &QRadioButton::toggled, this, [this](bool on) { pasta_.bt_selecionar1->setEnabled(on); });
    connect(pasta_.bt_selecionar1, &QPushButton::clicked, this, &TfrmOrientacao::selecionarPasta);
    return pagina(p, "tbArquivos");
}

QWidget* TfrmOrientacao::montarRede() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->addWidget(explicacao(p, lblExplicaRede, "lblExplicaRede"));
    // The proxy checkbox goes above the grid, and dispor places the proxy fields from row 0.
    proxy_.montar(p);
    l->addWidget(proxy_.chkProxy);
    auto* g = new QGridLayout;
    proxy_.dispor(g, 0);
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
    // Item i reads txtPasso followed by i+1, so the first item ends in "1" and the last in "6".
    for (int i = 0; i < kPassos; ++i) chkOrientacao->item(i)->setText(t(txt::txtPasso) + QString::number(i + 1));
    btnVoltar->setText(t(txt::txtVoltar));
    // On the last page the forward button reads Concluir.
    btnAvancar->setText(pagina_ == tbConcluir ? t(txt::txtConcluir) : t(txt::txtAvancar));
    btnCancelar->setText(t(txt::txtCancelar));

    lblBemVindo->setText(t(txt::txtBemVindo));
    lblSoftware->setText(t(txt::txtSoftwareAssinaturaDigital));
    // Translated texts are HTML-escaped before going into the rich-text label, so any markup
    // characters in them show literally. b also wraps its text in bold.
    const auto b = [](const QString& x) { return QStringLiteral("<b>") + x.toHtmlEscaped() + QStringLiteral("</b>"); };
    const auto h = [](const QString& x) { return x.toHtmlEscaped(); };
    lblInstrucoes->setText(h(t(txt::txtCliqueEmSemEspaco)) + QLatin1Char(' ') + b(t(txt::txtAvancar)) + QLatin1Char(' ') +
                           h(t(txt::txtParaConfigurarSoftware)) + QStringLiteral("<br>") +
                           h(t(txt::txtTrabalharDiaADia)) + QStringLiteral("<br><br>") + h(t(txt::txtOuCliqueEm)) +
                           QLatin1Char(' ') + b(t(txt::txtCancelar)) + QLatin1Char(' ') +
                           h(t(txt::txtParaIniciarUtilizacao)));

    lblExplicaAssinatura->setText(t(txt::txtConfigureModoUsoCertificado));
    rgCertificadoAssinatura->setTitle(t(txt::txtCertificadoDeAssinatura));
    assinatura_.mudaIdioma();
    // Each help panel joins four translated fragments, one per line.
    pnAjuda1->setText(t(txt::txtNoMomentoAssinatura) + QLatin1Char('\n') + t(txt::txtDeUmDocumentoSera) +
                      QLatin1Char('\n') + t(txt::txtSolicitadaSelecao) + QLatin1Char('\n') + t(txt::txtCertificadoPonto));
    pnAjuda2->setText(t(txt::txtOCertificadoQueVoce) + QLatin1Char('\n') + t(txt::txtSelecionarSeraUtilizado) +
                      QLatin1Char('\n') + t(txt::txtParaAssinarTodos) + QLatin1Char('\n') + t(txt::txtDocumentosPonto));

    lblExplicaCarimbo->setText(t(txt::txtAcessoACT) + QLatin1Char('\n') + t(txt::txtAutenticarPeranteMesma));
    autenticacao_.mudaIdioma();

    lblExplicaServidor->setText(t(txt::txtParaCarimbarAssinatura) + QLatin1Char('\n') + t(txt::txtSelecionarOuAdicionarACT));
    servidores_.mudaIdioma(txt::txtNumeroPorta);
    servidores_.edtNome->setPlaceholderText(t(txt::txtApelido));

    lblExplicaHorario->setText(t(txt::txtSincronizarHoraComputador) + QLatin1Char('\n') + t(txt::txtServidorTempoInternet));
    sincronismo_.mudaIdioma();

    lblExplicaArquivos->setText(t(txt::txtConfigureOndeSalvos));
    pasta_.mudaIdioma();

    lblExplicaRede->setText(t(txt::txtAmbienteProxy) + QLatin1Char('\n') + t(txt::txtAltereConfiguracoes));
    proxy_.mudaIdioma();

    lblConcluir->setText(t(txt::txtFinalAssistente) + QStringLiteral("\n\n") + t(txt::txtAlterarConfiguracoesDepois) +
                         QLatin1Char('\n') + t(txt::txtMenuSignerConfiguracoes));
    // Shows the current page again so its title uses the new language.
    irPara(pagina_);
}

void TfrmOrientacao::irPara(int p) {
    pagina_ = p;
    pgOrientacao->setCurrentIndex(p);
    // Titles are indexed by page, so p must be a valid page index from 0 to 7.
    const orv::idioma::TTextoIdioma* titulos[] = {&txt::txtBemVindo, &txt::txtCertificadoDeAssinatura,
                                                  &txt::txtCarimboDoTempo, &txt::txtServidorCarimboTempo,
                                                  &txt::txtHoraNaInternet, &txt::txtMenuArquivo,
                                                  &txt::txtConexao, &txt::txtConcluir};
    lblTituloPagina->setText(cfg::semAcelerador(t(*titulos[p])));
    // Voltar is disabled only on the first page.
    btnVoltar->setEnabled(p > 0);
}

bool TfrmOrientacao::passoMarcado(int passo) const {
    // Steps count from 1: step 1 reads item 0, step 6 reads item 5.
    return chkOrientacao->item(passo - 1)->checkState() == Qt::Checked;
}

void TfrmOrientacao::marcarPasso(int passo) { chkOrientacao->item(passo - 1)->setCheckState(Qt::Checked); }

bool TfrmOrientacao::perguntar(const QString& pergunta) {
    // Returns true only for a Yes answer. No, or any other result, counts as false.
    return cfg::caixaOuPadrao(deps_.caixa, this)
               .MessageDlg(pergunta, orv::ui::mtConfirmation, {orv::ui::mbYes, orv::ui::mbNo}) == orv::ui::mrYes;
}

TfrmSelCertificado* TfrmOrientacao::seletor() {
    // Created on first call and reused after that, so the selector keeps its state between
    // selections.
    if (!frmSeletor_) frmSeletor_ = std::make_unique<TfrmSelCertificado>(deps_, this);
    return frmSeletor_.get();
}

}  // namespace orv::desktop::ui
