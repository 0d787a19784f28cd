// The repair dialog over a real installation checker in a scratch program
// folder: the creator of components is a fake and the registration program
// is /bin/true or /bin/false, so every repair path runs without touching the
// user's registry.
#include <gtest/gtest.h>

#include <QApplication>

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>

#include <algorithm>
#include <fstream>
#include <set>

#include "desktop/core/services/VerificaComponentes.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/principal/TfrmVerificaComponentesDialog.h"
#include "platform/os/testing/TempStateTree.h"
#include "platform/ui/testing/CaixaMensagemRoteirizada.h"

namespace orv::desktop::ui {
namespace {

namespace fs = std::filesystem;
namespace txt = orv::idioma;

// Stands in for component creation: podeCriar is false only for components listed in falham_, and
// true for every other one.
class CriadorFalso final : public CriadorComponentes {
public:
    explicit CriadorFalso(std::set<Componente> falham) : falham_(std::move(falham)) {}
    bool podeCriar(Componente c) override { return !falham_.count(c); }

private:
    std::set<Componente> falham_;
};

// Builds the scratch folder, the checker and the dialog in that order. verificar runs before the
// dialog is constructed, so the dialog starts from finished results.
struct Montagem {
    // Every file present except `ausentes`; `falham` cannot be created.
    Montagem(std::vector<const char*> ausentes, std::set<Componente> falham, bool registroFunciona) {
        // Each setup starts in language 1, whatever language an earlier parameterized test left
        // behind.
        txt::IdiomaAtual = 1;
        fs::create_directories(arvore.root() / "programa");
        // Each of the three files is written unless named in ausentes. Names are compared by
        // content, so equal strings match even when their pointers differ.
        for (const char* f : {kArquivoServidorAssinatura, kArquivoServidorCarimbo, kArquivoVisualizadorImagem}) {
            if (std::find_if(ausentes.begin(), ausentes.end(), [&](const char* a) { return std::string(a) == f; }) ==
                ausentes.end())
                std::ofstream(arvore.root() / "programa" / f) << "x";
        }
        OpcoesVerificacao o;
        o.pastaPrograma = arvore.root() / "programa";
        o.pastaConfiguracao = arvore.root() / "config";
        // /bin/true exits 0 and /bin/false exits non-zero. This decides whether registration
        // reports txtSolucionado or txtNaoSolucionado in RepararProblemas.
        o.programaRegistro = {registroFunciona ? "/bin/true" : "/bin/false"};
        verificador = std::make_unique<TVerificaComponentes>(o, std::make_unique<CriadorFalso>(falham));
        verificador->verificar();
        dialogo = std::make_unique<TfrmVerificaComponentesDialog>(*verificador, caixa);
    }
    // The label must exist; findChild's null result is dereferenced directly.
    QString texto(const char* n) { return dialogo->findChild<QLabel*>(QString::fromLatin1(n))->text(); }
    QWidget* widget(const char* n) { return dialogo->findChild<QWidget*>(QString::fromLatin1(n)); }

    // arvore is declared first and dialogo last, so destruction runs in reverse: the dialog, which
    // refers to the checker and caixa, goes first, and the scratch folder goes last.
    orv::testing::TempStateTree arvore;
    orv::ui::testing::CaixaMensagemRoteirizada caixa;
    std::unique_ptr<TVerificaComponentes> verificador;
    std::unique_ptr<TfrmVerificaComponentesDialog> dialogo;
};

// A missing signing server with Certificado not creatable lists two detail lines, not-found then
// not-registered, joined by a single newline.
TEST(Reparo, ServidorAusenteDuasLinhasNosDetalhes) {
    Montagem m({kArquivoServidorAssinatura}, {Componente::Certificado}, true);
    const QString detalhes = m.dialogo->findChild<QPlainTextEdit*>(QStringLiteral("bsSkinMemo1"))->toPlainText();
    EXPECT_EQ(detalhes, QString::fromUtf8(txt::texto(txt::txtComponenteAssinaturaNaoEncontrado)) + QLatin1Char('\n') +
                            QString::fromUtf8(txt::texto(txt::txtComponenteAssinaturaNaoRegistrado)));
}

struct CasoReparo {
    const char* nome;
    bool registroFunciona;
    bool todos;
};

class RepararProblemas : public ::testing::TestWithParam<CasoReparo> {};

TEST_P(RepararProblemas, LinhasEResumo) {
    // Present but not creatable: each repair is one registration.
    Montagem m({}, {Componente::Certificado, Componente::TSPK}, GetParam().registroFunciona);
    // The dialog is shown first so the isVisible checks below mean something.
    m.dialogo->show();
    m.dialogo->findChild<QPushButton*>(QStringLiteral("bsSkinButton2"))->click();
    auto* paineis = m.dialogo->findChild<QStackedWidget*>(QStringLiteral("paineis"));
    EXPECT_EQ(paineis->currentWidget(), m.widget("pnProcessoSolucao"));
    // The suffix follows the registration program: true gives txtSolucionado, false gives
    // txtNaoSolucionado.
    const QString sufixo = QString::fromUtf8(txt::texto(GetParam().registroFunciona ? txt::txtSolucionado
                                                                                    : txt::txtNaoSolucionado));
    const QString linhas = m.dialogo->findChild<QTextEdit*>(QStringLiteral("mnResultadoConserto"))->toPlainText();
    // Each line is the problem text, sixteen dots and the suffix. The two lines are joined by one
    // newline, with none at the end.
    EXPECT_EQ(linhas, QString::fromUtf8(txt::texto(txt::txtComponenteAssinaturaNaoRegistrado)) +
                          QStringLiteral("................") + sufixo + QLatin1Char('\n') +
                          QString::fromUtf8(txt::texto(txt::txtComponenteCarimboNaoRegistrado)) +
                          QStringLiteral("................") + sufixo);
    EXPECT_EQ(m.texto("edtSolucaoAtual"), QString::fromUtf8(txt::texto(txt::txtProcessoConcluido)));
    EXPECT_TRUE(m.widget("btnAvancar")->isVisible());
    EXPECT_TRUE(m.widget("imgConcluido")->isVisible());

    qobject_cast<QPushButton*>(m.widget("btnAvancar"))->click();
    EXPECT_EQ(paineis->currentWidget(), m.widget("pnResultados"));
    EXPECT_EQ(m.dialogo->isTodosSolucionados(), GetParam().todos);
    EXPECT_EQ(m.widget("imgCerto")->isVisible(), GetParam().todos);
    EXPECT_EQ(m.widget("imgErro")->isVisible(), !GetParam().todos);
    if (GetParam().todos) {
        EXPECT_EQ(m.texto("edtResultado"), QString::fromUtf8(txt::texto(txt::txtTodosProblemasResolvidos)));
        EXPECT_EQ(m.texto("edtContinuaRes"), QStringLiteral("Clique em \"Concluir\" para iniciar uso do software."));
    } else {
        EXPECT_EQ(m.texto("edtResultado"), QString::fromUtf8(txt::texto(txt::txtNemTodosProblemasResolvidos)));
        EXPECT_EQ(m.texto("edtContinuaRes"), QString::fromUtf8(txt::texto(txt::txtExecuteComoAdministrador)));
    }
    // Concluding closes with mrOk and shows no message box on either path.
    qobject_cast<QPushButton*>(m.widget("bsSkinButton4"))->click();
    EXPECT_EQ(m.dialogo->result(), orv::ui::mrOk);
    EXPECT_TRUE(m.caixa.chamadas.empty());
}

INSTANTIATE_TEST_SUITE_P(Registro, RepararProblemas,
                         ::testing::Values(CasoReparo{"Consegue", true, true}, CasoReparo{"Falha", false, false}),
                         [](const auto& info) { return std::string(info.param.nome); });

// In every language the result lines fit the list and "Avançar" sits below
// the list, never over it.
class ReparoIdiomas : public ::testing::TestWithParam<int> {};

TEST_P(ReparoIdiomas, LinhasCabemEOBotaoNaoCobreALista) {
    // Both components are present but not creatable, and registration fails, so every line carries
    // the longer not-solved suffix.
    Montagem m({}, {Componente::Certificado, Componente::TSPK}, false);
    txt::IdiomaAtual = GetParam();
    // The language is switched after construction, and mudeIdioma reapplies the texts before the
    // dialog is shown.
    m.dialogo->mudeIdioma();
    m.dialogo->show();
    m.dialogo->findChild<QPushButton*>(QStringLiteral("bsSkinButton2"))->click();
    auto* lista = m.dialogo->findChild<QTextEdit*>(QStringLiteral("mnResultadoConserto"));
    QWidget* avancar = m.widget("btnAvancar");
    // Both rectangles are mapped into dialog coordinates so their intersection is measured in one
    // space.
    const QRect areaLista(lista->mapTo(m.dialogo.get(), QPoint(0, 0)), lista->size());
    const QRect areaBotao(avancar->mapTo(m.dialogo.get(), QPoint(0, 0)), avancar->size());
    EXPECT_FALSE(areaLista.intersects(areaBotao));
    EXPECT_LE(areaBotao.bottom(), m.dialogo->height());
    const QFontMetrics medidas(lista->font());
    // Each line's pixel width must fit the viewport, so no result line wraps or scrolls sideways.
    for (const QString& linha : lista->toPlainText().split(QLatin1Char('\n')))
        EXPECT_LE(medidas.horizontalAdvance(linha), lista->viewport()->width()) << linha.toStdString();
    // Restores language 1 for the tests that follow.
    txt::IdiomaAtual = 1;
}

INSTANTIATE_TEST_SUITE_P(Idiomas, ReparoIdiomas, ::testing::Values(1, 2, 3));

TEST(Reparo, NaoAvisaEFecha) {
    // Only the image viewer is missing and nothing fails to create, leaving one problem to
    // decline.
    Montagem m({kArquivoVisualizadorImagem}, {}, true);
    m.caixa.padrao = orv::ui::mrOk;
    m.dialogo->show();
    // Declining the repair gives exactly one warning, and the dialog closes with mrNo.
    m.dialogo->findChild<QPushButton*>(QStringLiteral("bsSkinButton3"))->click();
    ASSERT_EQ(m.caixa.chamadas.size(), 1u);
    EXPECT_EQ(m.caixa.chamadas[0].mensagem, QString::fromUtf8(txt::texto(txt::txtPodeNaoFuncionar)));
    EXPECT_EQ(m.caixa.chamadas[0].tipo, orv::ui::mtWarning);
    EXPECT_EQ(m.dialogo->result(), orv::ui::mrNo);
}

// Opening and closing the details, again and again, gives the window its
// height back each time.
TEST(Reparo, DetalhesFechadosDevolvemAAltura) {
    Montagem m({kArquivoVisualizadorImagem}, {}, true);
    m.dialogo->show();
    // The closed height is read after pending layout work has run, so it is the settled size.
    QApplication::processEvents();
    const int fechado = m.dialogo->height();
    int aberto = 0;
    for (int vez = 0; vez < 3; ++vez) {
        m.dialogo->alternarDetalhes();
        QApplication::processEvents();
        // The first opening fixes the reference height, and each later opening must match it
        // within one pixel.
        if (vez == 0) aberto = m.dialogo->height();
        EXPECT_NEAR(m.dialogo->height(), aberto, 1) << vez;
        m.dialogo->alternarDetalhes();
        QApplication::processEvents();
        EXPECT_FALSE(m.widget("bsSkinPanel1")->isVisible());
        EXPECT_NEAR(m.dialogo->height(), fechado, 1) << vez;
        // Closed, the window gives back at least the details' height.
        EXPECT_LE(fechado, aberto - m.widget("bsSkinMemo1")->height()) << vez;
    }
}

TEST(Reparo, DetalhesAbremEFecham) {
    Montagem m({kArquivoVisualizadorImagem}, {}, true);
    m.dialogo->show();
    // Heights here are read without processing events, right after each toggle.
    const int fechado = m.dialogo->height();
    m.dialogo->alternarDetalhes();
    EXPECT_TRUE(m.widget("bsSkinPanel1")->isVisible());
    const int aberto = m.dialogo->height();
    EXPECT_GT(aberto, fechado);
    // Yes with the details open does not grow the window again.
    m.dialogo->solucionar();
    EXPECT_LE(m.dialogo->height(), aberto + 1);
    // Closes the details again after the repair.
    m.dialogo->alternarDetalhes();
}

class IdiomaReparo : public ::testing::TestWithParam<int> {};

TEST_P(IdiomaReparo, Textos) {
    Montagem m({kArquivoVisualizadorImagem}, {}, true);
    txt::IdiomaAtual = GetParam();
    m.dialogo->mudeIdioma();
    EXPECT_EQ(m.dialogo->windowTitle(), QString::fromUtf8(txt::texto(txt::txtResolucaoProblemas)));
    EXPECT_EQ(m.texto("Label1"), QString::fromUtf8(txt::texto(txt::txtProblemasAoIniciar)));
    EXPECT_EQ(qobject_cast<QPushButton*>(m.widget("bsSkinButton4"))->text(),
              QString::fromUtf8(txt::texto(txt::txtConcluir)));
    // These codes must each have a description in every language, while code 2 must give an empty
    // one.
    for (std::int32_t codigo : {0, 1, 3, 4, 5, 7})
        EXPECT_FALSE(TfrmVerificaComponentesDialog::descricaoProblema(codigo).isEmpty()) << codigo;
    EXPECT_TRUE(TfrmVerificaComponentesDialog::descricaoProblema(2).isEmpty());
    // Restores language 1 for the tests that follow.
    txt::IdiomaAtual = 1;
}

INSTANTIATE_TEST_SUITE_P(Idiomas, IdiomaReparo, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace orv::desktop::ui
