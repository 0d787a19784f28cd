#include "desktop/ui/principal/TfrmVerificaComponentesDialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QSizePolicy>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QFontMetrics>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "desktop/core/services/VerificaComponentes.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/NomeObjeto.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

namespace txt = orv::idioma;
using namespace orv::ui;

namespace {
// Filler placed between a problem's description and its result word on each result line.
constexpr char kPontos[] = "................";

// Makes a label holding a 32-pixel standard icon from the parent's style, fixed at 36 by 36 so
// every icon takes the same room.
QLabel* icone(QWidget* pai, QStyle::StandardPixmap qual, const char* nome) {
    auto* l = new QLabel(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setPixmap(pai->style()->standardIcon(qual).pixmap(32, 32));
    l->setFixedSize(36, 36);
    return l;
}
}  // namespace

// An unknown code gives an empty string, so it still adds an empty line to the details list and to
// the result lines.
QString TfrmVerificaComponentesDialog::descricaoProblema(std::int32_t codigo) {
    switch (codigo) {
        case ProblemaCertificado: return t(txt::txtComponenteAssinaturaNaoRegistrado);
        case ProblemaTSPK: return t(txt::txtComponenteCarimboNaoRegistrado);
        case ProblemaVisualizador: return t(txt::txtComponentePDFNaoRegistrado);
        case FaltaServidorAssinatura: return t(txt::txtComponenteAssinaturaNaoEncontrado);
        case FaltaServidorCarimbo: return t(txt::txtComponenteCarimboNaoEncontrado);
        case FaltaVisualizador: return t(txt::txtComponentePDFNaoEncontrado);
        default: return QString();
    }
}

TfrmVerificaComponentesDialog::TfrmVerificaComponentesDialog(TVerificaComponentes& verificador,
                                                             CaixaMensagem& caixa, QWidget* dono)
    : QDialog(dono), verificador_(verificador), caixa_(caixa) {
    setObjectName(QStringLiteral("frmVerificaComponentesDialog"));
    setProperty("skin", QStringLiteral("interna"));
    // With CustomizeWindowHint only the listed hints apply, so no close button is requested and
    // the buttons decide how the dialog ends.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumWidth(540);

    auto* raiz = new QVBoxLayout(this);
    paineis = new QStackedWidget(this);
    paineis->setObjectName(QStringLiteral("paineis"));
    raiz->addWidget(paineis);

    criarPainelPergunta();
    criarPainelConserto();
    criarPainelResultados();
    // The window takes the size of the step in front, not of the largest one.
    connect(paineis, &QStackedWidget::currentChanged, this, [this](int atual) {
        for (int i = 0; i < paineis->count(); ++i)
            paineis->widget(i)->setSizePolicy(i == atual ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                              i == atual ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        paineis->updateGeometry();
    });
    // The stack's first added page is already current, so setCurrentWidget below emits no
    // currentChanged. The other two pages are therefore set to Ignored here by hand, so that the
    // first adjustSize measures only the question page.
    for (QWidget* w : {pnProcessoSolucao, pnResultados}) w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    paineis->setCurrentWidget(pnDialogo);

    // The details list gets one line per problem, in the verifier's order; mudeIdioma does not
    // rewrite these lines.
    for (int i = 0; i < verificador_.getCountProblemas(); ++i)
        bsSkinMemo1->appendPlainText(descricaoProblema(verificador_.getProblema(i)));

    connect(bsSkinButton1, &QPushButton::clicked, this, [this] { alternarDetalhes(); });
    connect(bsSkinButton2, &QPushButton::clicked, this, [this] { solucionar(); });
    // "Não" shows the warning first, then closes the dialog with mrNo.
    connect(bsSkinButton3, &QPushButton::clicked, this, [this] {
        caixa_.MessageDlg(t(txt::txtPodeNaoFuncionar), mtWarning, {mbOK});
        done(mrNo);
    });
    connect(btnAvancar, &QPushButton::clicked, this, [this] { this->avancar(); });
    connect(bsSkinButton4, &QPushButton::clicked, this, [this] { done(mrOk); });
    // The texts are set before adjustSize so the first size fits the translated labels.
    mudeIdioma();
    adjustSize();
}

void TfrmVerificaComponentesDialog::criarPainelPergunta() {
    // Question.
    pnDialogo = new QWidget(paineis);
    ORV_SET_OBJECT_NAME(pnDialogo);
    auto* d = new QVBoxLayout(pnDialogo);
    auto* topo = new QHBoxLayout;
    topo->addWidget(icone(pnDialogo, QStyle::SP_MessageBoxWarning, "imgAviso"), 0, Qt::AlignTop);
    auto* perguntas = new QVBoxLayout;
    Label1 = new QLabel(pnDialogo);
    ORV_SET_OBJECT_NAME(Label1);
    QFont negrito = Label1->font();
    negrito.setBold(true);
    Label1->setFont(negrito);
    Label1->setWordWrap(true);
    Label3 = new QLabel(pnDialogo);
    ORV_SET_OBJECT_NAME(Label3);
    Label3->setWordWrap(true);
    perguntas->addWidget(Label1);
    perguntas->addWidget(Label3);
    topo->addLayout(perguntas, 1);
    d->addLayout(topo);
    auto* botoes = new QHBoxLayout;
    bsSkinButton1 = new QPushButton(pnDialogo);
    ORV_SET_OBJECT_NAME(bsSkinButton1);
    bsSkinButton2 = new QPushButton(pnDialogo);
    ORV_SET_OBJECT_NAME(bsSkinButton2);
    bsSkinButton3 = new QPushButton(pnDialogo);
    ORV_SET_OBJECT_NAME(bsSkinButton3);
    botoes->addWidget(bsSkinButton1);
    botoes->addStretch(1);
    botoes->addWidget(bsSkinButton2);
    botoes->addWidget(bsSkinButton3);
    // Auto-default is off on all three buttons, so Enter triggers only bsSkinButton2, the one
    // default.
    for (QPushButton* b : {bsSkinButton1, bsSkinButton2, bsSkinButton3}) {
        b->setMinimumWidth(88);
        b->setAutoDefault(false);
    }
    bsSkinButton2->setDefault(true);
    d->addLayout(botoes);
    bsSkinPanel1 = new QWidget(pnDialogo);
    ORV_SET_OBJECT_NAME(bsSkinPanel1);
    auto* detalhes = new QVBoxLayout(bsSkinPanel1);
    detalhes->setContentsMargins(0, 0, 0, 0);
    bsSkinMemo1 = new QPlainTextEdit(bsSkinPanel1);
    ORV_SET_OBJECT_NAME(bsSkinMemo1);
    bsSkinMemo1->setReadOnly(true);
    bsSkinMemo1->setFixedHeight(110);
    detalhes->addWidget(bsSkinMemo1);
    // Stays hidden until alternarDetalhes shows it.
    bsSkinPanel1->hide();
    d->addWidget(bsSkinPanel1);
    d->addStretch(1);
    paineis->addWidget(pnDialogo);
}

void TfrmVerificaComponentesDialog::criarPainelConserto() {
    // Repair.
    pnProcessoSolucao = new QWidget(paineis);
    ORV_SET_OBJECT_NAME(pnProcessoSolucao);
    auto* p = new QVBoxLayout(pnProcessoSolucao);
    bsSkinStdLabel1 = new QLabel(pnProcessoSolucao);
    ORV_SET_OBJECT_NAME(bsSkinStdLabel1);
    bsSkinStdLabel1->setWordWrap(true);
    p->addWidget(bsSkinStdLabel1);
    auto* atual = new QHBoxLayout;
    edtSolucaoAtual = new QLabel(pnProcessoSolucao);
    ORV_SET_OBJECT_NAME(edtSolucaoAtual);
    imgConcluido = icone(pnProcessoSolucao, QStyle::SP_DialogApplyButton, "imgConcluido");
    imgConcluido->hide();
    atual->addWidget(edtSolucaoAtual);
    atual->addSpacing(20);
    atual->addWidget(imgConcluido);
    atual->addStretch(1);
    p->addLayout(atual);
    bsSkinGauge1 = new QProgressBar(pnProcessoSolucao);
    ORV_SET_OBJECT_NAME(bsSkinGauge1);
    // The bar only ever shows 0, then 5 while a repair runs and 10 once it returns.
    bsSkinGauge1->setRange(0, 10);
    bsSkinGauge1->setValue(0);
    p->addWidget(bsSkinGauge1);
    mnResultadoConserto = new QTextEdit(pnProcessoSolucao);
    ORV_SET_OBJECT_NAME(mnResultadoConserto);
    mnResultadoConserto->setReadOnly(true);
    // One line per problem, as written: scrolled sideways rather than wrapped.
    mnResultadoConserto->setLineWrapMode(QTextEdit::NoWrap);
    mnResultadoConserto->setMinimumHeight(120);
    p->addWidget(mnResultadoConserto, 1);
    auto* avancar = new QHBoxLayout;
    avancar->addStretch(1);
    btnAvancar = new QPushButton(pnProcessoSolucao);
    ORV_SET_OBJECT_NAME(btnAvancar);
    btnAvancar->setMinimumWidth(88);
    // Its place is kept while it is hidden, so that showing it never lays it
    // over the result lines.
    QSizePolicy politica = btnAvancar->sizePolicy();
    politica.setRetainSizeWhenHidden(true);
    btnAvancar->setSizePolicy(politica);
    // solucionar shows it after the last repair has run.
    btnAvancar->hide();
    avancar->addWidget(btnAvancar);
    p->addLayout(avancar);
    paineis->addWidget(pnProcessoSolucao);
}

void TfrmVerificaComponentesDialog::criarPainelResultados() {
    // Summary.
    pnResultados = new QWidget(paineis);
    ORV_SET_OBJECT_NAME(pnResultados);
    auto* r = new QVBoxLayout(pnResultados);
    auto* linha = new QHBoxLayout;
    imgCerto = icone(pnResultados, QStyle::SP_DialogApplyButton, "imgCerto");
    imgErro = icone(pnResultados, QStyle::SP_MessageBoxCritical, "imgErro");
    imgCerto->hide();
    // avancar makes exactly one of the two visible.
    imgErro->hide();
    linha->addWidget(imgCerto, 0, Qt::AlignTop);
    linha->addWidget(imgErro, 0, Qt::AlignTop);
    auto* resultado = new QVBoxLayout;
    edtResultado = new QLabel(pnResultados);
    ORV_SET_OBJECT_NAME(edtResultado);
    edtResultado->setWordWrap(true);
    // Copies Label1's font, so criarPainelPergunta must have run first.
    edtResultado->setFont(Label1->font());  // bold, as the question
    edtContinuaRes = new QLabel(pnResultados);
    ORV_SET_OBJECT_NAME(edtContinuaRes);
    edtContinuaRes->setWordWrap(true);
    resultado->addWidget(edtResultado);
    resultado->addWidget(edtContinuaRes);
    linha->addLayout(resultado, 1);
    r->addLayout(linha);
    r->addStretch(1);
    auto* fim = new QHBoxLayout;
    fim->addStretch(1);
    bsSkinButton4 = new QPushButton(pnResultados);
    ORV_SET_OBJECT_NAME(bsSkinButton4);
    bsSkinButton4->setMinimumWidth(88);
    fim->addWidget(bsSkinButton4);
    r->addLayout(fim);
    paineis->addWidget(pnResultados);
}

void TfrmVerificaComponentesDialog::mudeIdioma() {
    setWindowTitle(t(txt::txtResolucaoProblemas));
    Label1->setText(t(txt::txtProblemasAoIniciar));
    Label3->setText(t(txt::txtTentarSolucionar));
    bsSkinButton1->setText(t(txt::txtDetalhes));
    // Surrounding whitespace of the yes and no texts is dropped for the button captions.
    bsSkinButton2->setText(t(txt::txtSim).trimmed());
    bsSkinButton3->setText(t(txt::txtNao).trimmed());
    bsSkinStdLabel1->setText(t(txt::txtAguardeSolucionando));
    btnAvancar->setText(t(txt::txtAvancar));
    bsSkinButton4->setText(t(txt::txtConcluir));
}

void TfrmVerificaComponentesDialog::alternarDetalhes() {
    // Grows by the details' height when they show and gives that height
    // back when they hide: the window never keeps the room of a hidden list.
    const bool mostrar = bsSkinPanel1->isHidden();
    // The height is recorded only when showing, so hiding returns to the size the window had just
    // before.
    if (mostrar) alturaSemDetalhes_ = height();
    bsSkinPanel1->setVisible(mostrar);
    pnDialogo->updateGeometry();
    paineis->updateGeometry();
    // Activating the layout now lets adjustSize see the size hint with the panel visible.
    layout()->activate();
    if (mostrar) {
        adjustSize();
    } else {
        // If no height was ever recorded (still 0), the current height is kept.
        resize(width(), alturaSemDetalhes_ > 0 ? alturaSemDetalhes_ : height());
    }
}

void TfrmVerificaComponentesDialog::solucionar() {
    // The repair page gets at least the height the details had: the result
    // lines need it.
    const int altura = std::max(height(), 250);
    paineis->setCurrentWidget(pnProcessoSolucao);
    resize(width(), altura);
    // Disabled so "Sim" cannot start the repairs a second time.
    bsSkinButton2->setEnabled(false);
    for (int i = 0; i < verificador_.getCountProblemas(); ++i) {
        const std::int32_t codigo = verificador_.getProblema(i);
        const QString descricao = descricaoProblema(codigo);
        bsSkinGauge1->setRange(0, 10);
        edtSolucaoAtual->setText(descricao);
        // Half full while the verifier works on this code; full once it returns.
        bsSkinGauge1->setValue(5);
        // Painted now: each repair blocks for up to a few seconds.
        pnProcessoSolucao->repaint();
        const bool ok = verificador_.corrigirProblema(codigo);
        if (ok) {
            mnResultadoConserto->append(descricao + QString::fromLatin1(kPontos) + t(txt::txtSolucionado));
        } else {
            mnResultadoConserto->append(descricao + QString::fromLatin1(kPontos) + t(txt::txtNaoSolucionado));
            todosSolucionados_ = false;
        }
        bsSkinGauge1->setValue(10);
        pnProcessoSolucao->repaint();
    }
    edtSolucaoAtual->setText(t(txt::txtProcessoConcluido));
    imgConcluido->show();
    btnAvancar->show();
    btnAvancar->setFocus();
    // The result lines are only final here, so the width is fitted after the loop.
    caberLinhasResultado();
}

void TfrmVerificaComponentesDialog::caberLinhasResultado() {
    // Every result line whole, in any language: the dialog as wide as the
    // longest line (within the screen) and never smaller than its layout.
    int maisLonga = 0;
    const QFontMetrics medidas(mnResultadoConserto->font());
    for (const QString& linha : mnResultadoConserto->toPlainText().split(QLatin1Char('\n')))
        maisLonga = std::max(maisLonga, medidas.horizontalAdvance(linha));
    // folga is everything around the text area's viewport, such as frames, margins and any scroll
    // bar, taken as the dialog's width minus the viewport's.
    const int folga = width() - mnResultadoConserto->viewport()->width();
    // Example: a longest line of 600 pixels, a document margin of 4 and a folga of 60 give 600 + 8
    // + 60 + 4 = 672, which is then cut to the screen's available width.
    int largura = maisLonga + 2 * static_cast<int>(mnResultadoConserto->document()->documentMargin()) + folga + 4;
    if (const QScreen* tela = screen()) largura = std::min(largura, tela->availableGeometry().width());
    layout()->activate();
    // Neither side shrinks: each is the largest of the current size, the fitted width and the
    // layout's minimum.
    resize(std::max({width(), largura, minimumSizeHint().width()}), std::max(height(), minimumSizeHint().height()));
}

void TfrmVerificaComponentesDialog::avancar() {
    paineis->setCurrentWidget(pnResultados);
    imgCerto->setVisible(todosSolucionados_);
    imgErro->setVisible(!todosSolucionados_);
    if (todosSolucionados_) {
        edtResultado->setText(t(txt::txtTodosProblemasResolvidos));
        // The quoted word comes from txtConcluir, the same text as bsSkinButton4's caption, so the
        // hint names the button on screen.
        edtContinuaRes->setText(t(txt::txtCliqueEm) + QLatin1Char('"') + t(txt::txtConcluir) + QLatin1Char('"') +
                                t(txt::txtParaIniciarUso));
    } else {
        edtResultado->setText(t(txt::txtNemTodosProblemasResolvidos));
        edtContinuaRes->setText(t(txt::txtExecuteComoAdministrador));
    }
    bsSkinButton4->setFocus();
}

}  // namespace orv::desktop::ui
