// The main window at start: the update check at the first activation, a
// file from the command line and the hand-over from a second start.

#include "CenarioPrincipal.h"  // first: the servers' fakes before Qt's headers

#include <QEventLoop>
#include <QTimer>

#include "desktop/ui/comum/TfrmCarregando.h"
#include "desktop/ui/principal/TfrmSplash.h"
#include "platform/ui/TbsSkinMessage.h"
#include "platform/ui/testing/ConduzirModal.h"

namespace orv::desktop::ui {
namespace {

// ---- updates at the first activation ------------------------------------------------

struct CasoAtualizacao {
    const char* nome;
    int tipo;
    int resultado;
    int resposta;
    Eventos esperado;
};

class AtualizacaoInicial : public ::testing::TestWithParam<CasoAtualizacao> {};

TEST_P(AtualizacaoInicial, UmaVerificacao) {
    const CasoAtualizacao& caso = GetParam();
    Cenario c;
    c.caixa.padrao = caso.resposta;
    DependenciasPrincipal d = c.dependencias();
    d.criarAtualizador = [&] { return std::make_unique<AtualizadorFalso>(c.eventos, caso.tipo, caso.resultado); };
    c.janela = std::make_unique<TfPrincipal>(std::move(d));
    c.eventos.clear();
    c.janela->primeiraAtivacao();
    c.janela->primeiraAtivacao();  // checked once
    EXPECT_EQ(c.eventos, caso.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Tipos, AtualizacaoInicial,
    ::testing::Values(CasoAtualizacao{"Nunca", 2, 1, orv::ui::mrYes, {}},
                      CasoAtualizacao{"AvisarSim", 1, 1, orv::ui::mrYes,
                                      {"update:check", "update:idioma:1", "update:modo:1", "update:run"}},
                      CasoAtualizacao{"AvisarNao", 1, 2, orv::ui::mrNo, {"update:check"}},
                      CasoAtualizacao{"AvisarSemNovidade", 1, 0, orv::ui::mrYes, {"update:check"}},
                      CasoAtualizacao{"Automatica", 0, 2, orv::ui::mrNone,
                                      {"update:check", "update:idioma:1", "update:modo:2", "update:run"}}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- files from the command line and from a second start ------------------------------

TEST(Principal, LinhaDeComandoAbreOArquivo) {
    Cenario c;
    c.argumentos = {c.arquivo(QStringLiteral("contrato.pdf")), QStringLiteral("0")};
    TfPrincipal& j = c.abrir();
    EXPECT_EQ(j.paginas()->count(), 2);
}

// A file named on the command line that is missing, or a folder, opens
// nothing and is said in one message naming it, in the language in force.
TEST(Principal, LinhaDeComandoSemArquivoDiz) {
    for (int idioma : {1, 2, 3}) {
        Cenario d;
        txt::IdiomaAtual = idioma;
        const QString pasta = QString::fromStdString((d.arvore.root() / "docs").string());
        const QString inexistente = pasta + QStringLiteral("/nao existe.pdf");
        for (const QString& caminho : {inexistente, pasta}) {
            d.argumentos = {caminho};
            d.caixa.chamadas.clear();
            d.caixa.padrao = orv::ui::mrOk;
            EXPECT_EQ(d.abrir().paginas()->count(), 1);
            ASSERT_EQ(d.caixa.chamadas.size(), 1u) << caminho.toStdString();
            const QString& m = d.caixa.chamadas[0].mensagem;
            EXPECT_EQ(d.caixa.chamadas[0].tipo, orv::ui::mtError);
            EXPECT_TRUE(m.endsWith(QLatin1Char('\n') + caminho)) << m.toStdString();
            EXPECT_TRUE(m.startsWith(QString::fromUtf8(txt::texto(caminho == pasta ? txt::txtNaoEArquivoComum
                                                                                  : txt::txtArquivoInexistente))))
                << m.toStdString();
            d.janela.reset();
        }
    }
}

// What a later start hands over: a file with no command opens, of any kind
// the window shows; a command or a missing file opens nothing.
struct CasoParametros {
    const char* nome;
    QStringList argumentos;  // "@" stands for the scenario's folder
    int abas;
    bool mensagem = false;   // a message names the file
};

class ParametrosRecebidos : public ::testing::TestWithParam<CasoParametros> {};

TEST_P(ParametrosRecebidos, AbreSoArquivoSemComando) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    c.arquivo(QStringLiteral("contrato.pdf"));
    c.arquivo(QStringLiteral("contrato.pdf.P7S"));
    QStringList args = GetParam().argumentos;
    if (!args.isEmpty()) args[0].replace(QLatin1Char('@'), QString::fromStdString((c.arvore.root() / "docs").string()));
    c.caixa.padrao = orv::ui::mrOk;
    c.caixa.chamadas.clear();
    j.receberParametros(args);
    EXPECT_EQ(j.paginas()->count(), GetParam().abas);
    ASSERT_EQ(c.caixa.chamadas.size(), GetParam().mensagem ? 1u : 0u);
    if (GetParam().mensagem) {
        EXPECT_TRUE(c.caixa.chamadas[0].mensagem.endsWith(args[0]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, ParametrosRecebidos,
    ::testing::Values(CasoParametros{"Pdf", {"@/contrato.pdf"}, 2},
                      CasoParametros{"AssinaturaComandoZero", {"@/contrato.pdf.P7S", "0"}, 2},
                      CasoParametros{"ZeroEMais", {"@/contrato.pdf", "0", "x"}, 2},
                      CasoParametros{"Comando", {"@/contrato.pdf", "1"}, 1},
                      CasoParametros{"Inexistente", {"/nao/existe.p7s"}, 1, true},
                      CasoParametros{"Pasta", {"@"}, 1, true},
                      CasoParametros{"InexistenteComandoZero", {"@/nao-existe.pdf", "0"}, 1, true},
                      CasoParametros{"Nada", {}, 1}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(Principal, SegundaExecucaoEntregaOsArgumentos) {
    Cenario c;
    TOrvSignerUnicaInstancia unica;
    ASSERT_TRUE(unica.isPrimeiraInstancia({}));
    c.unica = &unica;
    TfPrincipal& j = c.abrir();
    bool restaurada = false;
    QObject::connect(&unica, &TUnicaInstancia::restauracaoPedida, [&] { restaurada = true; });
    const QString p7s = c.arquivo(QStringLiteral("recebido.p7s"));
    const QString pdf = c.arquivo(QStringLiteral("recebido.pdf"));

    for (const QStringList& args : {QStringList{p7s, QStringLiteral("1")}, QStringList{pdf}}) {
        QProcess segunda;
        segunda.start(QStringLiteral(ORV_AUXILIAR_UNICA_INSTANCIA), args);
        QElapsedTimer relogio;
        relogio.start();
        while (segunda.state() != QProcess::NotRunning && relogio.elapsed() < 20000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            segunda.waitForFinished(10);
        }
        ASSERT_EQ(segunda.state(), QProcess::NotRunning);
        EXPECT_EQ(segunda.readAllStandardOutput().trimmed(), QByteArray("SEGUNDA"));
        for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The command was not the window's to run; the PDF opened in a new tab.
    ASSERT_EQ(j.paginas()->count(), 2);
    EXPECT_EQ(j.paginas()->tabText(1).left(12), QStringLiteral("recebido.pdf"));
    EXPECT_TRUE(restaurada);
}

// Files handed over while the start is still under way (a start-up dialog
// open, no main window yet) are answered at once and kept; the main window
// takes them when it is made, and they open in the order they came.
TEST(Principal, EntregasDuranteOInicioAbremDepoisEmOrdem) {
    Cenario c;
    TOrvSignerUnicaInstancia unica;
    ASSERT_TRUE(unica.isPrimeiraInstancia({}));
    c.unica = &unica;
    const QStringList arquivos{c.arquivo(QStringLiteral("primeiro.pdf")), c.arquivo(QStringLiteral("segundo.txt"))};
    // The start-up dialog's loop: each later start has its answer while it runs.
    for (const QString& arquivo : arquivos) {
        QProcess segunda;
        segunda.start(QStringLiteral(ORV_AUXILIAR_UNICA_INSTANCIA), {arquivo});
        QEventLoop dialogo;
        QObject::connect(&segunda, &QProcess::finished, &dialogo, [&dialogo] { dialogo.quit(); });
        QTimer::singleShot(20000, &dialogo, [&dialogo] { dialogo.quit(); });
        dialogo.exec();
        ASSERT_EQ(segunda.state(), QProcess::NotRunning);
        EXPECT_EQ(segunda.readAllStandardOutput().trimmed(), QByteArray("SEGUNDA"));
    }
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(unica.entregasPendentes(), 4u);  // two files, two restore requests

    TfPrincipal& j = c.abrir();
    for (int i = 0; i < 100 && (j.paginas()->count() < 3 || unica.entregasPendentes() > 0); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(j.paginas()->count(), 3);
    EXPECT_EQ(j.paginas()->tabText(1).left(12), QStringLiteral("primeiro.pdf"));
    EXPECT_EQ(j.paginas()->tabText(2).left(11), QStringLiteral("segundo.txt"));
    EXPECT_EQ(unica.entregasPendentes(), 0u);
}

// ---- a message box is never covered --------------------------------------------------

// What shows with an open message box: its text, and the windows of ours
// that stay above all others and are visible beside it (they would cover it).
struct CaixaVista {
    QString mensagem;
    QStringList acima;
};

// The real box on Qt's own modal runner.
struct CaixaReal {
    orv::ui::ExecutorModalQt qt;
    orv::ui::TbsSkinMessage caixa{nullptr, &qt};
};

// Looks at the next box while it is open, then presses OK.
std::unique_ptr<orv::ui::testing::ConduzirModal> olharEResponder(CaixaVista& vista) {
    return std::make_unique<orv::ui::testing::ConduzirModal>([&vista](QWidget& box) {
        if (auto* l = box.findChild<QLabel*>(QStringLiteral("Message"))) vista.mensagem = l->text();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &box && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                vista.acima << w->objectName();
        orv::ui::testing::clicar(box, QStringLiteral("OK"));
    });
}

// Counts the times a window was shown.
class Exibicoes final : public QObject {
public:
    explicit Exibicoes(QWidget& w) : QObject(&w) { w.installEventFilter(this); }
    int vezes = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) ++vezes;
        return false;
    }
};

// A file named at start that is missing, or a folder: its box comes while
// the main window is built, under the splash. The splash goes first.
class MensagemVisivel : public ::testing::TestWithParam<bool> {};

TEST_P(MensagemVisivel, NoInicioOSplashSaiAntesDaCaixa) {
    CaixaReal real;  // outlives the window that calls it
    Cenario c;
    const QString pasta = QString::fromStdString((c.arvore.root() / "docs").string());
    const QString caminho = GetParam() ? pasta : pasta + QStringLiteral("/nao existe.pdf");
    c.argumentos = {caminho};
    DependenciasPrincipal d = c.dependencias();
    d.caixa = &real.caixa;
    TfrmSplash splash;
    splash.mostrar();
    ASSERT_TRUE(splash.isVisible());
    CaixaVista vista;
    const auto responder = olharEResponder(vista);
    c.janela = std::make_unique<TfPrincipal>(std::move(d));
    EXPECT_TRUE(responder->concluido()) << responder->erro().toStdString();
    EXPECT_TRUE(vista.mensagem.endsWith(caminho)) << vista.mensagem.toStdString();
    EXPECT_TRUE(vista.acima.isEmpty()) << vista.acima.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(c.janela->paginas()->count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Casos, MensagemVisivel, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Pasta" : "Inexistente"); });

// A running window handed a document it already shows: the loading notice,
// shown for the opening, is gone before "Documento já aberto" shows.
TEST(MensagemVisivel, DocumentoJaAbertoSemOPainelDeCarregamento) {
    CaixaReal real;
    Cenario c;
    DependenciasPrincipal d = c.dependencias();
    d.caixa = &real.caixa;
    c.janela = std::make_unique<TfPrincipal>(std::move(d));
    c.janela->show();
    QApplication::processEvents();
    const QString pdf = c.arquivo(QStringLiteral("contrato.pdf"));
    c.janela->receberParametros({pdf});
    ASSERT_EQ(c.janela->paginas()->count(), 2);
    auto* carregando = c.janela->findChild<TfrmCarregando*>();
    ASSERT_NE(carregando, nullptr);
    auto* exibicoes = new Exibicoes(*carregando);

    CaixaVista vista;
    const auto responder = olharEResponder(vista);
    c.janela->receberParametros({pdf});
    EXPECT_TRUE(responder->concluido()) << responder->erro().toStdString();
    EXPECT_EQ(exibicoes->vezes, 1);  // it was up for the opening
    EXPECT_EQ(vista.mensagem, t(txt::txtDocumentoJaAberto));
    EXPECT_TRUE(vista.acima.isEmpty()) << vista.acima.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(carregando->isVisible());
    EXPECT_EQ(c.janela->paginas()->count(), 2);
}

}  // namespace
}  // namespace orv::desktop::ui
