/*
 * Lets the user pick a time-stamping server and see or change the certificate used to authenticate
 * requests. The constructor only builds and connects the widgets. ativar, run by exibir, sets
 * every text and reloads both the server grid and the authentication choice from the ini file at
 * caminhoIni_. The server-list editor and the certificate chooser are each created on first use
 * and kept. Editing the list switches caminhoIni_ to the file that editor wrote.
 * selecionarServidor copies the selected row into nome_, host_ and porta_ and closes with 1;
 * cancel closes with 2.
 */
#include "desktop/ui/configuracao/TfrmTelaSelecaoCarimbo.h"

#include "desktop/core/settings/TOrvConfiguracaoProtocolacao.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/ModeloServidoresCarimbo.h"
#include "desktop/ui/configuracao/ServidoresCarimbo.h"
#include "desktop/ui/configuracao/TfrmSelCertificado.h"
#include "desktop/ui/configuracao/TfrmServidorCarimboTempo.h"
#include "platform/ini/ProfileFile.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/NomeObjeto.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace orv::desktop::ui {

using cfg::q;
using cfg::t;

TfrmTelaSelecaoCarimbo::TfrmTelaSelecaoCarimbo(std::filesystem::path caminhoIni, const DependenciasConfiguracao& deps,
                                               QWidget* dono)
    : QDialog(dono), caminhoIni_(std::move(caminhoIni)), deps_(deps) {
    setObjectName(QStringLiteral("frmTelaSelecaoCarimbo"));
    auto* raiz = new QVBoxLayout(this);
    lblTitulo = new QLabel(this);
    ORV_SET_OBJECT_NAME(lblTitulo);
    lblTitulo->setWordWrap(true);
    QFont f = lblTitulo->font();
    f.setBold(true);
    lblTitulo->setFont(f);
    raiz->addWidget(lblTitulo);
    montarServidores(raiz);
    montarCertificado(raiz);
    montarRodape(raiz);
    setMinimumSize(560, 400);

    connect(btnConfigServidores, &QPushButton::clicked, this, &TfrmTelaSelecaoCarimbo::configurarServidores);
    connect(btSelecionar3, &QPushButton::clicked, this, &TfrmTelaSelecaoCarimbo::alterarCertificado);
    connect(bsSkinButton1, &QPushButton::clicked, this, &TfrmTelaSelecaoCarimbo::visualizarCertificado);
    connect(pnCertificado, &QPushButton::clicked, this, &TfrmTelaSelecaoCarimbo::alternarPainelCertificado);
    connect(btnSelecionarServidor, &QPushButton::clicked, this, &TfrmTelaSelecaoCarimbo::selecionarServidor);
    connect(btnCancelar, &QPushButton::clicked, this, [this] { done(2); });
    // The clicked index is not passed on; selecionarServidor works from the grid's current row.
    connect(grdServidorCarimboTempo, &QTreeView::doubleClicked, this, [this] { selecionarServidor(); });
}

void TfrmTelaSelecaoCarimbo::montarServidores(QVBoxLayout* raiz) {
    gbServidores = new QGroupBox(this);
    ORV_SET_OBJECT_NAME(gbServidores);
    auto* lServ = new QVBoxLayout(gbServidores);
    modeloServidores_ = new ModeloServidoresCarimbo(false, this);
    grdServidorCarimboTempo = criarGradeServidores(gbServidores, "grdServidorCarimboTempo", modeloServidores_, 160);
    grdServidorCarimboTempo->setAlternatingRowColors(true);
    grdServidorCarimboTempo->setMinimumHeight(140);
    lServ->addWidget(grdServidorCarimboTempo, 1);
    auto* lBot = new QHBoxLayout;
    btnConfigServidores = new QPushButton(gbServidores);
    ORV_SET_OBJECT_NAME(btnConfigServidores);
    lBot->addStretch(1);
    lBot->addWidget(btnConfigServidores);
    lServ->addLayout(lBot);
    raiz->addWidget(gbServidores, 1);
}

void TfrmTelaSelecaoCarimbo::montarCertificado(QVBoxLayout* raiz) {
    // The roll-up panel: its header button folds the authentication group.
    pnCertificado = new QPushButton(this);
    ORV_SET_OBJECT_NAME(pnCertificado);
    pnCertificado->setFlat(true);
    pnCertificado->setStyleSheet(QStringLiteral("text-align: left; font-weight: bold;"));
    raiz->addWidget(pnCertificado);
    gpbConfigAutenticacao = new QGroupBox(this);
    ORV_SET_OBJECT_NAME(gpbConfigAutenticacao);
    auto* lAut = new QHBoxLayout(gpbConfigAutenticacao);
    lblCertificadoAtual = new QLabel(gpbConfigAutenticacao);
    ORV_SET_OBJECT_NAME(lblCertificadoAtual);
    edtNomeCertAutenticacao = new QLineEdit(gpbConfigAutenticacao);
    ORV_SET_OBJECT_NAME(edtNomeCertAutenticacao);
    // Read-only, so the name changes only through setCertificadoAutenticacao, ativar's clearing or
    // the restore in configurarServidores.
    edtNomeCertAutenticacao->setReadOnly(true);
    btSelecionar3 = new QPushButton(gpbConfigAutenticacao);
    ORV_SET_OBJECT_NAME(btSelecionar3);
    bsSkinButton1 = new QPushButton(gpbConfigAutenticacao);
    ORV_SET_OBJECT_NAME(bsSkinButton1);
    lAut->addWidget(lblCertificadoAtual);
    lAut->addWidget(edtNomeCertAutenticacao, 1);
    lAut->addWidget(btSelecionar3);
    lAut->addWidget(bsSkinButton1);
    raiz->addWidget(gpbConfigAutenticacao);
}

// The warning panel (hidden) and the buttons.
void TfrmTelaSelecaoCarimbo::montarRodape(QVBoxLayout* raiz) {
    advertencia_.montar(this, false);
    raiz->addWidget(advertencia_.panelAdvertencia);

    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    btnSelecionarServidor = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btnSelecionarServidor);
    btnSelecionarServidor->setDefault(true);
    btnCancelar = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btnCancelar);
    rodape->addWidget(btnSelecionarServidor);
    rodape->addWidget(btnCancelar);
    raiz->addLayout(rodape);
}

TfrmTelaSelecaoCarimbo::~TfrmTelaSelecaoCarimbo() = default;

void TfrmTelaSelecaoCarimbo::setCertificadoAutenticacao(std::shared_ptr<TOrvCertificado> certificado) {
    certificado_ = std::move(certificado);
    // A null certificate clears certificado_ but leaves the shown name and autenticada_ as they
    // were.
    if (!certificado_) return;
    QString nome;
    try {
        // Shows the subject CN, or the OU when the CN is blank. If reading throws, whatever was
        // read so far is shown, which may be empty.
        nome = q(certificado_->getAssuntoCN());
        if (nome.trimmed().isEmpty()) nome = q(certificado_->getAssuntoOU());
    } catch (const std::exception&) {
    }
    edtNomeCertAutenticacao->setText(nome);
    // True only once a certificate has been set since the last activation, because ativar resets
    // it.
    autenticada_ = true;
}

void TfrmTelaSelecaoCarimbo::ativar() {
    lblTitulo->setText(t(txt::txtSelecioneServidorECertificado));
    gbServidores->setTitle(t(txt::txtListaACTs));
    btnConfigServidores->setText(t(txt::txtAdicionarNovoServidorLista));
    // The arrow follows the panel's current visibility, which ativar does not change.
    pnCertificado->setText((gpbConfigAutenticacao->isHidden() ? QStringLiteral("▸ ") : QStringLiteral("▾ ")) +
                           t(txt::txtCertificadoAutenticacaoAtual));
    gpbConfigAutenticacao->setTitle(QString());
    lblCertificadoAtual->setText(t(txt::txtNome));
    btSelecionar3->setText(t(txt::txtAlterar));
    bsSkinButton1->setText(t(txt::txtVisualizarCertificado));
    btnSelecionarServidor->setText(t(txt::txtOk));
    btnCancelar->setText(t(txt::txtCancelar));
    titularServidores(*modeloServidores_, txt::txtPorta);
    setWindowTitle(t(txt::txtSelecaoServidorCarimbo));
    advertencia_.esconder();

    // Refilled from the file at each activation. A read failure keeps the rows already filled and
    // leaves the authentication mode at its default of 1.
    modeloServidores_->limpar();
    int modoAutenticacao = 1;
    try {
        const conf::TOrvConfiguracaoProtocolacao p(caminhoIni_);
        preencherServidores(*modeloServidores_, p);
        modoAutenticacao = p.getEscolherCertificado();
    } catch (const std::exception&) {
    }
    selecionarPrimeiro(grdServidorCarimboTempo);
    autenticada_ = false;
    // A stored mode of 0 clears the shown name; any other mode keeps the text already there.
    if (modoAutenticacao == 0) edtNomeCertAutenticacao->clear();
    grdServidorCarimboTempo->setFocus();
}

int TfrmTelaSelecaoCarimbo::exibir() {
    ativar();
    return orv::ui::executorModal().executar(*this);
}

void TfrmTelaSelecaoCarimbo::configurarServidores() {
    // Created once and owned by this window, so later openings reuse the same editor.
    if (!frmServidores_) frmServidores_ = std::make_unique<TfrmServidorCarimboTempo>(caminhoIni_, deps_, this);
    frmServidores_->setModoEdicao(1);
    // Only a result of 1 applies; on cancel the path and the grid stay as they were.
    if (frmServidores_->exibir() == 1) {
        // The list window writes the user's copy; read that one from now on.
        caminhoIni_ = frmServidores_->getCaminhoIni();
        // ativar resets the name field and autenticada_, so they are saved here along with the
        // panel state. They are put back after the reload, so only the server grid changes.
        const bool aberto = !gpbConfigAutenticacao->isHidden();
        const QString nome = edtNomeCertAutenticacao->text();
        const bool autenticada = autenticada_;
        ativar();
        gpbConfigAutenticacao->setVisible(aberto);
        edtNomeCertAutenticacao->setText(nome);
        autenticada_ = autenticada;
    }
}

void TfrmTelaSelecaoCarimbo::alterarCertificado() {
    try {
        // The chooser's constructor opens the store and may throw. In that case frmSeletor_ stays
        // null, the message below is shown, and the next click tries again.
        if (!frmSeletor_) frmSeletor_ = std::make_unique<TfrmSelCertificado>(deps_, this);
        // Only a result of 1 replaces the certificate; any other result keeps the current one.
        if (frmSeletor_->exibir(TfrmSelCertificado::mdAutenticacao) == 1)
            setCertificadoAutenticacao(frmSeletor_->getCertificadoSelecionado());
    } catch (const std::exception& e) {
        cfg::caixaOuPadrao(deps_.caixa, this).MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
    }
    // Focus returns to the grid whether the choice succeeded, was cancelled or failed.
    grdServidorCarimboTempo->setFocus();
}

void TfrmTelaSelecaoCarimbo::visualizarCertificado() {
    // There is nothing to show until a certificate has been set.
    if (!certificado_) return;
    try {
        certificado_->mostrarCertificado();
    } catch (const std::exception& e) {
        cfg::caixaOuPadrao(deps_.caixa, this).MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
    }
}

void TfrmTelaSelecaoCarimbo::alternarPainelCertificado() {
    // The height is taken before the toggle. For example, with height 430 and a hint of 60,
    // opening gives 490, and closing gives max(400, 370) = 400, using the 400 minimum set in the
    // constructor.
    const int altura = gpbConfigAutenticacao->sizeHint().height();
    const bool abrir = gpbConfigAutenticacao->isHidden();
    gpbConfigAutenticacao->setVisible(abrir);
    pnCertificado->setText((abrir ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + t(txt::txtCertificadoAutenticacaoAtual));
    // Only a visible window is resized; before it is shown, only the visibility and the caption
    // change.
    if (isVisible()) resize(width(), abrir ? height() + altura : qMax(minimumHeight(), height() - altura));
}

bool TfrmTelaSelecaoCarimbo::painelCertificadoAberto() const { return !gpbConfigAutenticacao->isHidden(); }

QString TfrmTelaSelecaoCarimbo::mensagemAdvertencia() const {
    return advertencia_.mensagem();
}

void TfrmTelaSelecaoCarimbo::selecionarServidor() {
    const int linha = linhaAtual(grdServidorCarimboTempo);
    // A current row that is not selected counts as none, so the warning appears instead of
    // closing.
    if (linha < 0 || !grdServidorCarimboTempo->selectionModel()->isRowSelected(linha, {})) {
        advertencia_.mostrar(t(txt::txtSelecioneServidorCarimbo));
        return;
    }
    const ServidorCarimbo& sv = modeloServidores_->servidor(linha);
    nome_ = sv.nome;
    host_ = sv.host;
    // A non-numeric port becomes 0.
    porta_ = sv.porta.toInt();
    done(1);
}

}  // namespace orv::desktop::ui
