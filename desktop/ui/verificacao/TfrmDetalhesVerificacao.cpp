/*
 * Builds and runs the verification details dialog. Construction creates the labels, trees, memos
 * and buttons, lays them out and wires the signals. Then mudeIdioma sets the texts and
 * setAssinaturas turns each verification result into a ModeloAssinatura. Every display comes from
 * those models: selecting a signature rebuilds the path tree, the detail memo, the dates and the
 * verdict icons, and selecting a path node fills in its messages. Actions that need the real
 * results (certificate, CRL, time stamp, report) reach them through lista_ and the selected index,
 * so they do nothing when only fixed models are shown. After CRLs are loaded, the models are
 * rebuilt from the list so the trees show the new statuses.
 */
#include "desktop/ui/verificacao/TfrmDetalhesVerificacao.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/core/wrappers/TOrvCRL.h"
#include "desktop/ui/verificacao/Imagens.h"
#include "desktop/ui/verificacao/TfVerificaDetalhesTSPK.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/DialogosArquivo.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/NomeObjeto.h"
#include "desktop/ui/comum/AtualizacaoLCR.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

namespace {
namespace txt = orv::idioma;

// The verdict tree's fixed nodes, Portuguese in every language.
const char* const kNosVeredicto[kNumVeredictos] = {"Integridade", "Certificado da assinatura",
                                                   "Cadeia de certificação", "ICP-Brasil", "Carimbo do tempo"};

// Stores the image number under kPapelImagem so the state can be read back from the item. The icon
// comes from the path signal set when `caminho` is true, and from the state signal set otherwise.
void marcar(QTreeWidgetItem* item, int imagem, bool caminho) {
    item->setData(0, TfrmDetalhesVerificacao::kPapelImagem, imagem);
    item->setIcon(0, iconeSinal(caminho ? sinalCaminho(imagem) : sinalEstado(imagem)));
}

}  // namespace

TfrmDetalhesVerificacao::TfrmDetalhesVerificacao(const TOrvVerificadora::ListaAssinaturas* lista, QWidget* dono,
                                                 ServicosVerificacao servicos)
    : QDialog(dono), servicos_(servicos.completo()) {
    // Every widget must exist before mudeIdioma sets its text and before setAssinaturas fills the
    // trees, so construction comes first.
    construir();
    mudeIdioma();
    setAssinaturas(lista);
}

TfrmDetalhesVerificacao::~TfrmDetalhesVerificacao() = default;

void TfrmDetalhesVerificacao::construir() {
    setObjectName(QStringLiteral("frmDetalhesVerificacao"));
    setProperty("skin", QStringLiteral("interna"));
    setMinimumSize(760, 600);
    resize(820, 640);

    criarRotulos();
    criarArvores();
    criarMemos();
    criarBotoes();
    // Layout and signal wiring use widgets from all four creators, so they run only after all of
    // them.
    montarLayout();
    ligarSinais();
}

void TfrmDetalhesVerificacao::criarRotulos() {
    lbAssinadoPor = new QLabel(this);
    lbDetalhesAss = new QLabel(this);
    lbCaminho = new QLabel(this);
    lbStatusCert = new QLabel(this);
    lbDataHora = new QLabel(this);
    lblDetalhesAssinatura = new QLabel(this);
    // The six headings are bold by copying each label's own font, so only the weight changes.
    for (QLabel* l : {lbAssinadoPor, lbDetalhesAss, lbCaminho, lbStatusCert, lbDataHora, lblDetalhesAssinatura}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    ORV_SET_OBJECT_NAME(lbAssinadoPor);
    ORV_SET_OBJECT_NAME(lbDetalhesAss);
    ORV_SET_OBJECT_NAME(lbCaminho);
    ORV_SET_OBJECT_NAME(lbStatusCert);
    ORV_SET_OBJECT_NAME(lbDataHora);
    ORV_SET_OBJECT_NAME(lblDetalhesAssinatura);
}

void TfrmDetalhesVerificacao::criarArvores() {
    // Every tree gets one headerless column, 16-pixel icons and a column that fits its contents
    // but still stretches to the tree's width.
    auto arvore = [this](QTreeWidget*& w) {
        w = new QTreeWidget(this);
        w->setHeaderHidden(true);
        w->setColumnCount(1);
        w->setIconSize(QSize(16, 16));
        w->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        w->header()->setStretchLastSection(true);
    };
    arvore(tvCertificados);
    arvore(tvCaminho);
    arvore(treeAssinatura);
    ORV_SET_OBJECT_NAME(tvCertificados);
    ORV_SET_OBJECT_NAME(tvCaminho);
    ORV_SET_OBJECT_NAME(treeAssinatura);
    // The verdict tree is a flat, unselectable list.
    treeAssinatura->setRootIsDecorated(false);
    treeAssinatura->setSelectionMode(QAbstractItemView::NoSelection);
    // Creates one top-level item per entry of kNosVeredicto, in that order, each starting as
    // passed. selecionarAssinatura later sets item v from veredictos[v], so this order must match
    // the models' verdict order.
    for (const char* no : kNosVeredicto) {
        auto* item = new QTreeWidgetItem(treeAssinatura, {QString::fromUtf8(no)});
        marcar(item, imgPassou, false);
    }
}

void TfrmDetalhesVerificacao::criarMemos() {
    mmStatus = new QPlainTextEdit(this);
    mmDataHora = new QPlainTextEdit(this);
    mmDetalhesAss = new QTextEdit(this);
    // Set through the property because QPlainTextEdit and QTextEdit share no base class that
    // declares the read-only setter.
    for (QWidget* m : std::initializer_list<QWidget*>{mmStatus, mmDataHora, mmDetalhesAss})
        m->setProperty("readOnly", true);
    mmDetalhesAss->setLineWrapMode(QTextEdit::WidgetWidth);
    // The memos wrap their lines: a horizontal bar would only take room.
    mmStatus->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mmDataHora->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mmDetalhesAss->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ORV_SET_OBJECT_NAME(mmStatus);
    ORV_SET_OBJECT_NAME(mmDataHora);
    ORV_SET_OBJECT_NAME(mmDetalhesAss);
}

void TfrmDetalhesVerificacao::criarBotoes() {
    btExibirCert = new QPushButton(this);
    btnInstalaCRL = new QPushButton(this);
    btnVisualizarLCR = new QPushButton(this);
    btnCarimbo = new QPushButton(this);
    btnRelatorio = new QPushButton(this);
    btnRelatorio2 = new QToolButton(this);
    btn_fechar = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btExibirCert);
    ORV_SET_OBJECT_NAME(btnInstalaCRL);
    ORV_SET_OBJECT_NAME(btnVisualizarLCR);
    ORV_SET_OBJECT_NAME(btnCarimbo);
    ORV_SET_OBJECT_NAME(btnRelatorio);
    ORV_SET_OBJECT_NAME(btnRelatorio2);
    ORV_SET_OBJECT_NAME(btn_fechar);
    btnRelatorio2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnRelatorio2->setIcon(iconeImpressora());
    btnRelatorio2->setIconSize(QSize(20, 20));
    btnRelatorio2->setAutoRaise(true);
    // These two stay hidden until a selection calls for them: btnVisualizarLCR when the path node
    // has a CRL, btnCarimbo when the signature's time stamp is valid.
    btnVisualizarLCR->hide();
    btnCarimbo->hide();

    // The CRL menu opens from btnInstalaCRL and offers loading from a file or downloading. Its
    // action texts are empty here and are filled in by mudeIdioma.
    popupCRL = new QMenu(this);
    ORV_SET_OBJECT_NAME(popupCRL);
    AbrirLCR1 = popupCRL->addAction(QString());
    Download1 = popupCRL->addAction(QString());
    AbrirLCR1->setObjectName(QStringLiteral("AbrirLCR1"));
    Download1->setObjectName(QStringLiteral("Download1"));
}

void TfrmDetalhesVerificacao::montarLayout() {
    // Layout: signatures and verdicts; path and its messages; details and dates; commands.
    auto* grade = new QGridLayout;
    grade->setHorizontalSpacing(12);
    grade->setVerticalSpacing(4);
    auto* cabecalhoVeredicto = new QHBoxLayout;
    cabecalhoVeredicto->addWidget(lblDetalhesAssinatura, 1);
    cabecalhoVeredicto->addWidget(btnRelatorio2);
    grade->addWidget(lbAssinadoPor, 0, 0);
    grade->addLayout(cabecalhoVeredicto, 0, 1);
    grade->addWidget(tvCertificados, 1, 0);
    grade->addWidget(treeAssinatura, 1, 1);
    grade->addWidget(lbCaminho, 2, 0);
    grade->addWidget(lbStatusCert, 2, 1);
    grade->addWidget(tvCaminho, 3, 0);
    grade->addWidget(mmStatus, 3, 1);
    auto* botoesCaminho = new QHBoxLayout;
    botoesCaminho->addWidget(btExibirCert);
    botoesCaminho->addWidget(btnVisualizarLCR);
    botoesCaminho->addStretch(1);
    grade->addLayout(botoesCaminho, 4, 0, 1, 2);
    grade->addWidget(lbDetalhesAss, 5, 0);
    grade->addWidget(lbDataHora, 5, 1);
    grade->addWidget(mmDetalhesAss, 6, 0);
    grade->addWidget(mmDataHora, 6, 1);
    // Columns stretch 3 to 2, so the left column gets three fifths of any spare width.
    grade->setColumnStretch(0, 3);
    grade->setColumnStretch(1, 2);
    // Spare height goes to the signatures, path and details rows in the ratio 2:2:3.
    grade->setRowStretch(1, 2);
    grade->setRowStretch(3, 2);
    grade->setRowStretch(6, 3);

    auto* comandos = new QHBoxLayout;
    comandos->addWidget(btnInstalaCRL);
    comandos->addWidget(btnCarimbo);
    comandos->addStretch(1);
    comandos->addWidget(btnRelatorio);
    comandos->addWidget(btn_fechar);

    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(grade, 1);
    raiz->addSpacing(6);
    raiz->addLayout(comandos);
}

void TfrmDetalhesVerificacao::ligarSinais() {
    connect(tvCertificados, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { tvCertificadosClick(i); });
    connect(tvCaminho, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { tvCaminhoClick(i); });
    connect(btExibirCert, &QPushButton::clicked, this, &TfrmDetalhesVerificacao::exibirCertificado);
    connect(btnVisualizarLCR, &QPushButton::clicked, this, &TfrmDetalhesVerificacao::visualizarLCR);
    connect(btnCarimbo, &QPushButton::clicked, this, &TfrmDetalhesVerificacao::mostrarCarimbo);
    connect(btnRelatorio, &QPushButton::clicked, this, &TfrmDetalhesVerificacao::relatorio);
    connect(btnRelatorio2, &QToolButton::clicked, this, &TfrmDetalhesVerificacao::relatorio);
    // Closes with result 2, the same result reject gives for Escape and the frame's close button.
    connect(btn_fechar, &QPushButton::clicked, this, [this] { done(2); });
    // The CRL menu pops up centred on the button rather than at the mouse position.
    connect(btnInstalaCRL, &QPushButton::clicked, this,
            [this] { popupCRL->popup(btnInstalaCRL->mapToGlobal(btnInstalaCRL->rect().center())); });
    connect(AbrirLCR1, &QAction::triggered, this, &TfrmDetalhesVerificacao::abrirLCR);
    connect(Download1, &QAction::triggered, this, &TfrmDetalhesVerificacao::baixarLCRs);
}

void TfrmDetalhesVerificacao::mudeIdioma() {
    // Runs from the constructor and on every show, so a language change made while the dialog is
    // hidden appears the next time it opens.
    setWindowTitle(t(txt::txtDetalhesDaAssinatura));
    lbDetalhesAss->setText(t(txt::txtDetalhesAssinaturaRotulo));
    lbAssinadoPor->setText(t(txt::txtDocumentoAssinadoDigitalmentePor));
    lbCaminho->setText(t(txt::txtCertificados));
    lbStatusCert->setText(t(txt::txtStatusCertificado));
    lbDataHora->setText(t(txt::txtDataHoraAssinatura));
    lblDetalhesAssinatura->setText(t(txt::txtStatusAssinaturaTitulo));
    btnInstalaCRL->setText(t(txt::txtAtualizarLCR));
    // The translated hint may use CRLF line breaks; they are turned into plain newlines for the
    // tooltip.
    btnInstalaCRL->setToolTip(t(txt::txtHintAtualizarLCRAssinatura).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    btExibirCert->setText(t(txt::txtExibirCertificado));
    btExibirCert->setToolTip(t(txt::txtExibeCertificadoSelecionado));
    btn_fechar->setText(QStringLiteral("&") + t(txt::txtFechar));
    btn_fechar->setToolTip(t(txt::txtFechaJanela));
    btnCarimbo->setText(t(txt::txtCarimbo));
    btnVisualizarLCR->setText(t(txt::txtExibirLCR));
    btnRelatorio->setText(t(txt::txtRelatorio));
    btnRelatorio2->setText(t(txt::txtRelatorio));
    btnRelatorio2->setToolTip(t(txt::txtRelatorio));
    AbrirLCR1->setText(t(txt::txtDeArquivo));
    Download1->setText(t(txt::txtDownload));
    // The signatures root exists only after models were set; on the first call from the
    // constructor it is absent and is skipped.
    if (QTreeWidgetItem* raiz = tvCertificados->topLevelItem(0)) raiz->setText(0, t(txt::txtAssinaturas));
}

void TfrmDetalhesVerificacao::showEvent(QShowEvent* evento) {
    mudeIdioma();
    // Texts are refreshed before the base show, so the dialog never appears with stale captions.
    QDialog::showEvent(evento);
}

void TfrmDetalhesVerificacao::setAssinaturas(const TOrvVerificadora::ListaAssinaturas* lista) {
    lista_ = lista;
    preencherAssinaturas();
}

void TfrmDetalhesVerificacao::setModelos(std::vector<ModeloAssinatura> modelos) {
    // Models given directly have no results behind them, so the result pointer and the download
    // flag are reset.
    lista_ = nullptr;
    alterado_ = false;
    modelos_ = std::move(modelos);
    tvCertificados->clear();
    auto* raiz = new QTreeWidgetItem(tvCertificados, {t(txt::txtAssinaturas)});
    // Each signature becomes a child of a single root item, so a child's index in the root equals
    // the model's index.
    for (const ModeloAssinatura& m : modelos_) marcar(new QTreeWidgetItem(raiz, {m.nome}), m.imagem, false);
    tvCertificados->expandAll();
    // Selects the last signature: with three models, index 2 is shown.
    if (!modelos_.empty()) selecionarAssinatura(static_cast<int>(modelos_.size()) - 1);
}

void TfrmDetalhesVerificacao::preencherAssinaturas() {
    std::vector<ModeloAssinatura> modelos;
    if (lista_ != nullptr) {
        const OpcoesICPBrasil opcoes = servicos_.opcoesICPBrasil();
        // Builds one model per result, in list order, which keeps model index i and result index i
        // pointing to the same signature.
        for (const auto& r : *lista_) modelos.push_back(montarModeloAssinatura(*r, opcoes));
    }
    // setModelos clears lista_, so the pointer is saved and restored to keep the results
    // reachable. alterado_ stays cleared, and baixarLCRs relies on that order.
    const auto* lista = lista_;
    setModelos(std::move(modelos));
    lista_ = lista;
    // Keyboard focus goes to the signatures tree after every refill.
    tvCertificados->setFocus();
}

const TOrvAssinaturaDigital* TfrmDetalhesVerificacao::resultadoSelecionado() const {
    // Returns null when only fixed models are shown or no signature is selected.
    if (lista_ == nullptr || selecionada_ < 0 || selecionada_ >= static_cast<int>(lista_->size())) return nullptr;
    return (*lista_)[selecionada_].get();
}

void TfrmDetalhesVerificacao::tvCertificadosClick(QTreeWidgetItem* item) {
    // Clicking the root item does nothing.
    if (item == nullptr || item->parent() == nullptr) return;  // the root does nothing
    selecionarAssinatura(item->parent()->indexOfChild(item));
}

void TfrmDetalhesVerificacao::selecionarAssinatura(int indice) {
    // An out-of-range index leaves the current selection and every display unchanged.
    if (indice < 0 || indice >= static_cast<int>(modelos_.size())) return;
    selecionada_ = indice;
    const ModeloAssinatura& m = modelos_[indice];
    // Keeps the tree highlight in step when the selection comes from code rather than a click.
    if (QTreeWidgetItem* raiz = tvCertificados->topLevelItem(0))
        if (QTreeWidgetItem* filho = raiz->child(indice)) tvCertificados->setCurrentItem(filho);

    // A time-stamped signature was judged at the stamp's time against the CRLs
    // it carries: installing CRLs has nothing to change there.
    popupCRL->setEnabled(!m.temCarimbo);

    tvCaminho->clear();
    mmStatus->clear();
    noCaminho_ = -1;
    QTreeWidgetItem* pai = nullptr;
    QTreeWidgetItem* ultimo = nullptr;
    // The path is built as a chain, each node the only child of the previous one, root first.
    // Depth therefore equals the index: with three certificates, the root is at depth 0 and the
    // signer at depth 2.
    for (const NoCaminho& no : m.caminho) {
        ultimo = pai ? new QTreeWidgetItem(pai, {no.texto}) : new QTreeWidgetItem(tvCaminho, {no.texto});
        marcar(ultimo, no.imagem, true);
        pai = ultimo;
    }
    tvCaminho->expandAll();
    // The deepest node, the signer's certificate, is selected by default.
    if (ultimo != nullptr) selecionarCaminho(static_cast<int>(m.caminho.size()) - 1);

    mmDetalhesAss->clear();
    QTextCursor cursor(mmDetalhesAss->document());
    for (const TrechoDetalhe& d : m.detalhes) {
        QTextCharFormat f;
        // Titles are shown at 11 points in blue and body text at 8 points in black.
        f.setFontPointSize(d.titulo ? 11 : 8);
        f.setForeground(d.titulo ? QColor(Qt::blue) : QColor(Qt::black));
        cursor.insertText(d.texto, f);
    }
    // Scrolls back to the top so a long detail text starts at its first line.
    mmDetalhesAss->moveCursor(QTextCursor::Start);
    mmDetalhesAss->ensureCursorVisible();

    mmDataHora->setPlainText(m.datas);
    // Exactly one of these two buttons is visible: the time stamp view when the stamp is valid,
    // and CRL installation otherwise.
    btnCarimbo->setVisible(m.carimboValido);
    btnInstalaCRL->setVisible(!m.carimboValido);

    for (int v = 0; v < kNumVeredictos; ++v) marcar(treeAssinatura->topLevelItem(v), m.veredictos[v], false);
}

void TfrmDetalhesVerificacao::tvCaminhoClick(QTreeWidgetItem* item) {
    int profundidade = 0;
    // Depth is counted by walking up the parents. Because the path is a chain, depth is the node
    // index: the third item has two parents, so it is node 2.
    for (QTreeWidgetItem* i = item; i != nullptr && i->parent() != nullptr; i = i->parent()) ++profundidade;
    if (item != nullptr) selecionarCaminho(profundidade);
}

void TfrmDetalhesVerificacao::selecionarCaminho(int no) {
    mmStatus->clear();
    // With no signature selected there is nothing to show, and the memo stays empty.
    if (selecionada_ < 0) return;
    const ModeloAssinatura& m = modelos_[selecionada_];
    if (no < 0 || no >= static_cast<int>(m.caminho.size())) return;
    noCaminho_ = no;
    QTreeWidgetItem* item = tvCaminho->topLevelItem(0);
    // Reaches node `no` by following the first child `no` times from the root.
    for (int i = 0; i < no && item != nullptr; ++i) item = item->child(0);
    if (item != nullptr) tvCaminho->setCurrentItem(item);
    // Each certificate's messages go on separate lines, with any CRLF turned into a plain newline.
    mmStatus->setPlainText(m.caminho[no].mensagens.join(QStringLiteral("\n")).replace(QStringLiteral("\r\n"),
                                                                                     QStringLiteral("\n")));
    btnVisualizarLCR->setVisible(m.caminho[no].temLCR);
}

// Returns null when there is no result, no certificate or no selected path node.
TOrvCertificadoCadeia* TfrmDetalhesVerificacao::elementoSelecionado() const {
    const TOrvAssinaturaDigital* r = resultadoSelecionado();
    if (r == nullptr || r->getCertificado() == nullptr || noCaminho_ < 0) return nullptr;
    const auto& cadeia = r->getCertificado()->getCadeia();
    // The tree shows the root first: node k is element count - k - 1.
    const int i = static_cast<int>(cadeia.size()) - noCaminho_ - 1;
    if (i < 0 || i >= static_cast<int>(cadeia.size())) return nullptr;
    return cadeia[i].get();
}

void TfrmDetalhesVerificacao::exibirCertificado() {
    try {
        // An error raised while showing the certificate is reported in a message box.
        if (TOrvCertificadoCadeia* e = elementoSelecionado()) e->mostrarCertificado();
    } catch (const std::exception& erro) {
        servicos_.caixa->MessageDlg(QString::fromUtf8(erro.what()), orv::ui::mtError, {orv::ui::mbOK});
    }
    // Brings this dialog back to the front after the certificate viewer.
    activateWindow();
}

void TfrmDetalhesVerificacao::visualizarLCR() {
    try {
        if (TOrvCertificadoCadeia* e = elementoSelecionado())
            if (TOrvCRL* crl = e->getLCR()) crl->visualizarLCR();
    } catch (const std::exception&) {
    }
}

void TfrmDetalhesVerificacao::abrirLCR() {
    const TOrvAssinaturaDigital* r = resultadoSelecionado();
    if (r == nullptr || r->getCertificado() == nullptr) return;
    orv::ui::PedidoArquivo pedido;
    pedido.titulo = QStringLiteral("Open file");
    pedido.filtro = QStringLiteral("Arquivos LCR (*.crl)");
    const auto arquivo = servicos_.dialogos->abrirArquivo(this, pedido);
    if (!arquivo) return;
    // The person learns what the file did: read or not, and for how many
    // certificates of the path it counts.
    QString mensagem;
    orv::ui::TMsgDlgType tipo = orv::ui::mtInformation;
    try {
        // The file is read using the signer certificate's context. Every element of the chain is
        // offered the CRL; a return of 1 counts as applied, and that element's status is evaluated
        // again.
        const TOrvCRL crl(arquivo->toStdString(), r->getCertificado()->getContexto());
        int aplicada = 0;
        for (const auto& e : r->getCertificado()->getCadeia()) {
            if (e->setCRL(crl) != 1) continue;
            ++aplicada;
            e->status();
        }
        // For example, a CRL that fits 2 of 3 certificates gives the "applied" text with 2. A CRL
        // that fits none gives the "not applicable" text.
        mensagem = aplicada > 0 ? t(txt::txtLCRArquivoAplicada).arg(aplicada) : t(txt::txtLCRArquivoNaoAplicavel);
    } catch (const std::exception&) {
        // The certificate table's "could not read the CRL file".
        mensagem = QString::fromStdString(getMensagemErroCertificado(codigos::ERRO_TAMANHO_LCR_CACHE)) + QStringLiteral(": ") +
                   *arquivo;
        tipo = orv::ui::mtError;
    }
    // Rebuilds the models before the message, even after an error, so the trees already show any
    // new status while the box is open.
    preencherAssinaturas();
    servicos_.caixa->MessageDlg(mensagem, tipo, {orv::ui::mbOK});
}

void TfrmDetalhesVerificacao::baixarLCRs() {
    const TOrvAssinaturaDigital* r = resultadoSelecionado();
    if (r == nullptr || r->getCertificado() == nullptr) return;
    // Without a connection nothing is downloaded; the display is only rebuilt from the current
    // results.
    if (!servicos_.conectado()) {
        preencherAssinaturas();
        return;
    }
    try {
        std::vector<TOrvCertificado*> caminho;
        // The whole chain is passed to atualizarLCRsCaminho, and every download goes through
        // servicos_.baixarLCR with this dialog as owner.
        for (const auto& e : r->getCertificado()->getCadeia()) caminho.push_back(e.get());
        const BalancoLCR balanco =
            atualizarLCRsCaminho(caminho, [this](TOrvCertificado& c) { servicos_.baixarLCR(this, c); });
        // The summary message is shown before the display is rebuilt.
        servicos_.caixa->MessageDlg(textoBalancoLCR(balanco), orv::ui::mtInformation, {orv::ui::mbOK});
        preencherAssinaturas();
        // Set after the refill, which clears the flag: the caller must learn
        // that the stores changed and verify again.
        if (balanco.instaladas > 0) alterado_ = true;
    } catch (const std::exception&) {
    }
}

void TfrmDetalhesVerificacao::mostrarCarimbo() {
    const TOrvAssinaturaDigital* r = resultadoSelecionado();
    if (r == nullptr || r->getCarimboTempo() == nullptr) return;
    try {
        // The time stamp belongs to the selected result and outlives this modal window, as the
        // details window requires.
        TfVerificaDetalhesTSPK janela(*r->getCarimboTempo(), this);
        orv::ui::executorModal().executar(janela);
    } catch (const std::exception& erro) {
        servicos_.caixa->MessageDlg(QString::fromUtf8(erro.what()), orv::ui::mtError, {orv::ui::mbOK});
    }
}

void TfrmDetalhesVerificacao::relatorio() {
    // The report describes the last signature's document: without a signature there is none.
    if (lista_ == nullptr || lista_->empty()) return;
    try {
        // The report covers the whole result list under the current ICP-Brasil options. A failure
        // while building or showing it is reported in a message box.
        const TRelatorio dados = montarRelatorio(*lista_, servicos_.opcoesICPBrasil());
        servicos_.exibirRelatorio(this, dados);
    } catch (const std::exception& erro) {
        servicos_.caixa->MessageDlg(QString::fromUtf8(erro.what()), orv::ui::mtError, {orv::ui::mbOK});
    }
}

}  // namespace orv::desktop::ui
