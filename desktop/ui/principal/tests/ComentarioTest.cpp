// The comment dialog driven for real (offscreen): its three answers, Esc,
// the captions in each language, and the clock synchronisation before
// signing with a scripted time server and a clock that is never set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <atomic>
#include <deque>
#include <future>
#include <thread>

#include "desktop/core/services/Sincronizador.h"
#include "desktop/core/services/tests/Falsos.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/principal/TfrmComentario.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/testing/ConduzirModal.h"

namespace orv::desktop::ui {
namespace {

namespace txt = orv::idioma;
using orv::ui::testing::clicar;
using orv::ui::testing::ConduzirModal;

// botao names the button to click; "fechar" closes the window instead, and an empty string presses
// Esc. resultado and comentario are what exibir and getComentario must give afterwards.
struct CasoResposta {
    const char* nome;
    const char* botao;  // empty: Esc
    int resultado;
    std::string comentario;
};

class RespostaComentario : public ::testing::TestWithParam<CasoResposta> {};

TEST_P(RespostaComentario, ResultadoEComentario) {
    txt::IdiomaAtual = 1;
    TfrmComentario dialogo(nullptr);
    // The comment starts as "anterior", so any answer other than "Sim" must leave it unchanged
    // even though text was typed.
    dialogo.setComentario("anterior");
    const CasoResposta& caso = GetParam();
    // ConduzirModal runs the lambda on the dialog once it is shown modally; concluido tells
    // whether the lambda ran to its end, and erro tells why not.
    ConduzirModal conduzir([&](QWidget& d) {
        auto* memo = d.findChild<QPlainTextEdit*>(QStringLiteral("lb_comentario"));
        ASSERT_NE(memo, nullptr);
        memo->setPlainText(QStringLiteral("Contrato de locação"));
        // "fechar" is tested first because it is not empty and would otherwise be clicked as a
        // button name.
        if (std::string(caso.botao) == "fechar") d.close();  // the title bar's button, the window manager's close
        else if (*caso.botao) clicar(d, QString::fromLatin1(caso.botao));
        else QTest::keyClick(memo, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogo.exibir(), caso.resultado);
    EXPECT_TRUE(conduzir.concluido()) << conduzir.erro().toStdString();
    EXPECT_EQ(dialogo.getComentario(), caso.comentario);
}

INSTANTIATE_TEST_SUITE_P(
    Botoes, RespostaComentario,
    ::testing::Values(CasoResposta{"Sim", "btn_ok", orv::ui::mrOk, "Contrato de locação"},
                      // "Não": signed with no description; the typed text is dropped.
                      CasoResposta{"Nao", "btn_cancelar", orv::ui::mrNo, "anterior"},
                      CasoResposta{"Cancelar", "btn_cancelar_assinatura", orv::ui::mrCancel, "anterior"},
                      CasoResposta{"Esc", "", orv::ui::mrCancel, "anterior"},
                      // Closed without an answer: a cancel, never "sign without a comment".
                      CasoResposta{"Fechar", "fechar", orv::ui::mrCancel, "anterior"}),
    [](const auto& info) { return std::string(info.param.nome); });

// The first showing types "um" and confirms; the second must open with an empty memo, and
// confirming that empty memo leaves an empty comment.
TEST(Comentario, MemoLimpoACadaAbertura) {
    txt::IdiomaAtual = 1;
    TfrmComentario dialogo(nullptr);
    QString visto;
    ConduzirModal primeira([](QWidget& d) {
        d.findChild<QPlainTextEdit*>(QStringLiteral("lb_comentario"))->setPlainText(QStringLiteral("um"));
        clicar(d, QStringLiteral("btn_ok"));
    });
    dialogo.exibir();
    ConduzirModal segunda([&](QWidget& d) {
        visto = d.findChild<QPlainTextEdit*>(QStringLiteral("lb_comentario"))->toPlainText();
        clicar(d, QStringLiteral("btn_ok"));
    });
    dialogo.exibir();
    EXPECT_EQ(visto, QString());
    EXPECT_EQ(dialogo.getComentario(), "");
}

class IdiomaComentario : public ::testing::TestWithParam<int> {};

TEST_P(IdiomaComentario, Legendas) {
    const int i = GetParam();
    txt::IdiomaAtual = i;
    TfrmComentario dialogo(nullptr);
    dialogo.mudeIdioma();
    auto texto = [&](const char* n) { return dialogo.findChild<QPushButton*>(QString::fromLatin1(n))->text(); };
    EXPECT_EQ(dialogo.windowTitle(), QString::fromUtf8(txt::txtComentario[i]));
    // The table's Yes and No texts are trimmed before comparing, so padding in the table entries
    // does not count.
    EXPECT_EQ(texto("btn_ok"), QString::fromUtf8(txt::txtSim[i]).trimmed());
    EXPECT_EQ(texto("btn_cancelar"), QString::fromUtf8(txt::txtNao[i]).trimmed());
    EXPECT_EQ(texto("btn_cancelar_assinatura"), QString::fromUtf8(txt::txtCancelar[i]));
    EXPECT_EQ(dialogo.findChild<QLabel*>(QStringLiteral("lb_comentario1"))->text(),
              QString::fromUtf8(txt::txtAdicionarComentarioAssinatura[i]));
    // Language 2 is also checked against literal English, mnemonic ampersands included, so a wrong
    // table column cannot pass by matching itself.
    if (i == 2) {
        EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Comment"));
        EXPECT_EQ(texto("btn_ok"), QStringLiteral("&Yes"));
        EXPECT_EQ(texto("btn_cancelar"), QStringLiteral("&No"));
        EXPECT_EQ(texto("btn_cancelar_assinatura"), QStringLiteral("Cancel"));
    }
    // Restored so later tests in the same process start in language 1.
    txt::IdiomaAtual = 1;
}

INSTANTIATE_TEST_SUITE_P(Idiomas, IdiomaComentario, ::testing::Values(1, 2, 3));

// Synchronisation before signing: a server that answers puts its notice in
// the memo; one that does not leaves the memo empty and the signing goes on.
struct CasoSincronismo {
    const char* nome;
    RespostaHora::Tipo resposta;
    // Whether the server's answer should put the synchronisation notice in the memo.
    bool avisa;
};

class SincronismoComentario : public ::testing::TestWithParam<CasoSincronismo> {};

TEST_P(SincronismoComentario, MemoAoAbrir) {
    txt::IdiomaAtual = 1;
    ParametrosSincronismo p;
    p.tipo = SincronismoAntesDeAssinar;
    p.servidores = {"a.ntp.test"};
    p.localizacoes = {"Brasil"};
    // Holds the one scripted answer that the single query receives.
    std::deque<RespostaHora::Tipo> roteiro{GetParam().resposta};
    std::vector<std::string> pedidos;
    testing::RelogioFalso relogio;
    // The dialog gets a factory that receives two timers and a round request; this one builds a
    // Sincronizador over a fake source, the scripted SNTP client and a fake clock, with no wait
    // before the clock is set.
    TfrmComentario dialogo([&](Temporizador& tentativa, Temporizador& periodo, PedidoRodada) {
        OpcoesNtp opcoes;
        opcoes.esperaAntesDeAjustar = std::chrono::milliseconds(0);
        return std::make_unique<Sincronizador>(
            std::make_unique<testing::FonteFalsa>(&p),
            std::make_unique<Ntp>(std::make_unique<testing::ClienteSntpRoteirizado>(&roteiro, &pedidos), relogio,
                                  opcoes),
            tentativa, periodo);
    });
    // Non-null proves the dialog called the factory while it was being built, before it is ever
    // shown.
    ASSERT_NE(dialogo.sincronizador(), nullptr);
    QString memo;
    bool painelEscondido = false;
    ConduzirModal conduzir([&](QWidget& d) {
        // The servers are asked off the screen thread: the dialog paints meanwhile.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogo.sincronizando(); }, 4000));
        memo = d.findChild<QPlainTextEdit*>(QStringLiteral("lb_comentario"))->toPlainText();
        painelEscondido = !d.findChild<QWidget*>(QStringLiteral("pnSincronizando"))->isVisible();
        clicar(d, QStringLiteral("btn_ok"));
    });
    EXPECT_EQ(dialogo.exibir(), orv::ui::mrOk);
    // In every case exactly one query goes out, to the one configured server.
    EXPECT_EQ(pedidos, std::vector<std::string>{"a.ntp.test"});
    EXPECT_TRUE(painelEscondido);
    if (GetParam().avisa) {
        // The notice text is followed directly by the server's name, with no separator, and the
        // clock is set once.
        EXPECT_EQ(memo, QString::fromUtf8(txt::texto(txt::txtTempoSincronizadoServidor)) + QStringLiteral("a.ntp.test"));
        EXPECT_EQ(relogio.ajustes.size(), 1u);
        EXPECT_EQ(QString::fromStdString(dialogo.getComentario()), memo);
    } else {
        EXPECT_EQ(memo, QString());
    }
}

INSTANTIATE_TEST_SUITE_P(Servidor, SincronismoComentario,
                         ::testing::Values(CasoSincronismo{"Responde", RespostaHora::Tipo::Hora, true},
                                           CasoSincronismo{"Calado", RespostaHora::Tipo::SemHora, false},
                                           CasoSincronismo{"ErroSocket", RespostaHora::Tipo::ErroSocket, false}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A server that keeps the dialog waiting: the dialog stays live with "Sim"
// and "Não" held, and "Cancelar" gives up the query, which ends once on the
// screen thread without setting the clock.
class ClienteLento final : public ClienteSntp {
public:
    // Sets chegou and blocks the worker thread on liberado until the test fulfils the promise,
    // then answers with the current time; chegou is atomic because the screen thread polls it.
    RespostaHora consultar(const std::string&, std::uint16_t, std::chrono::milliseconds) override {
        chegou = true;
        liberado.wait();
        RespostaHora r;
        r.tipo = RespostaHora::Tipo::Hora;
        r.hora = std::chrono::system_clock::now();
        return r;
    }
    std::atomic<bool> chegou{false};
    std::shared_future<void> liberado;
};

// Two servers are configured, but the first query blocks, so the cancel happens while that query
// is still running.
TEST(SincronismoComentarioTarefa, CancelGivesUpTheQueryWhichEndsOnceOnTheScreenThread) {
    txt::IdiomaAtual = 1;
    ParametrosSincronismo p;
    p.tipo = SincronismoAntesDeAssinar;
    p.servidores = {"a.ntp.test", "b.ntp.test"};
    p.localizacoes = {"Brasil", "Brasil"};
    std::promise<void> liberar;
    ClienteLento* cliente = nullptr;
    testing::RelogioFalso relogio;
    TfrmComentario dialogo([&](Temporizador& tentativa, Temporizador& periodo, PedidoRodada) {
        auto c = std::make_unique<ClienteLento>();
        // A shared future lets every client the factory makes wait on the same promise, which one
        // set_value releases.
        c->liberado = liberar.get_future().share();
        cliente = c.get();
        OpcoesNtp opcoes;
        opcoes.esperaAntesDeAjustar = std::chrono::milliseconds(0);
        return std::make_unique<Sincronizador>(std::make_unique<testing::FonteFalsa>(&p),
                                               std::make_unique<Ntp>(std::move(c), relogio, opcoes), tentativa,
                                               periodo);
    });
    ASSERT_NE(cliente, nullptr);
    int vezes = 0;
    bool naTela = false;
    orv::ui::DesfechoTarefa desfecho = orv::ui::DesfechoTarefa::Sucesso;
    bool botoesPresos = false, painelVisivel = false;
    ConduzirModal conduzir([&](QWidget& d) {
        // The dialog is inspected only once the query is blocked in the client, so the buttons
        // seen are those of a running query.
        ASSERT_TRUE(QTest::qWaitFor([&] { return cliente->chegou.load(); }, 4000));
        ASSERT_NE(dialogo.tarefaSincronizacao(), nullptr);
        // Connected before the cancel, so every finished signal after it is counted and its thread
        // and outcome are captured.
        QObject::connect(dialogo.tarefaSincronizacao(), &orv::ui::Tarefa::finished,
                         [&](const orv::ui::ResultadoTarefa& r) {
                             ++vezes;
                             naTela = QThread::currentThread() == QCoreApplication::instance()->thread();
                             desfecho = r.desfecho;
                         });
        botoesPresos = !d.findChild<QPushButton*>(QStringLiteral("btn_ok"))->isEnabled() &&
                       !d.findChild<QPushButton*>(QStringLiteral("btn_cancelar"))->isEnabled();
        painelVisivel = d.findChild<QWidget*>(QStringLiteral("pnSincronizando"))->isVisible();
        clicar(d, QStringLiteral("btn_cancelar_assinatura"));
    });
    EXPECT_EQ(dialogo.exibir(), orv::ui::mrCancel);
    EXPECT_TRUE(conduzir.concluido()) << conduzir.erro().toStdString();
    EXPECT_TRUE(botoesPresos);
    EXPECT_TRUE(painelVisivel);
    // The query is released only after the dialog has closed; the worker then returns, and the
    // task ends.
    liberar.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return vezes > 0; }, 4000));
    // An extra 30 ms gives a second finished signal time to arrive, so vezes == 1 rules out a
    // double emission.
    QTest::qWait(30);
    EXPECT_EQ(vezes, 1);
    EXPECT_TRUE(naTela);
    EXPECT_EQ(desfecho, orv::ui::DesfechoTarefa::Cancelado);
    EXPECT_TRUE(relogio.ajustes.empty()) << "a query given up never sets the clock";
    // A query that was given up leaves the last result at 0.
    EXPECT_EQ(dialogo.sincronizador()->getUltimoResultado(), 0);
}

// Mode 2: the run the dialog's creation asks for goes on while the dialog
// is shown, off the screen thread, and sets the clock when it ends.
TEST(SincronismoComentarioTarefa, ModoAoIniciarSegueAoMostrarODialogo) {
    txt::IdiomaAtual = 1;
    ParametrosSincronismo p;
    p.tipo = SincronismoAoIniciar;
    p.servidores = {"a.ntp.test"};
    p.localizacoes = {"Brasil"};
    std::promise<void> liberar;
    ClienteLento* cliente = nullptr;
    testing::RelogioFalso relogio;
    // pedir is forwarded to the Sincronizador, so building the dialog itself starts a run.
    TfrmComentario dialogo([&](Temporizador& tentativa, Temporizador& periodo, PedidoRodada pedir) {
        auto c = std::make_unique<ClienteLento>();
        c->liberado = liberar.get_future().share();
        cliente = c.get();
        OpcoesNtp opcoes;
        opcoes.esperaAntesDeAjustar = std::chrono::milliseconds(0);
        return std::make_unique<Sincronizador>(std::make_unique<testing::FonteFalsa>(&p),
                                               std::make_unique<Ntp>(std::move(c), relogio, opcoes), tentativa,
                                               periodo, std::move(pedir));
    });
    ASSERT_NE(cliente, nullptr);
    // Waited for before the dialog is shown, which proves the run began at construction.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cliente->chegou.load(); }, 4000));
    bool seguia = false, painelEscondido = false;
    ConduzirModal conduzir([&](QWidget& d) {
        seguia = dialogo.sincronizando();
        painelEscondido = !d.findChild<QWidget*>(QStringLiteral("pnSincronizando"))->isVisible();
        clicar(d, QStringLiteral("btn_ok"));
    });
    EXPECT_EQ(dialogo.exibir(), orv::ui::mrOk);
    EXPECT_TRUE(seguia) << "showing the dialog gave up the run of its creation";
    EXPECT_TRUE(painelEscondido) << "only a before-signing query shows the strip";
    liberar.set_value();
    // After the release, the run ends by itself, reports NtpSincronizado and sets the clock
    // exactly once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogo.sincronizando(); }, 4000));
    QTest::qWait(30);
    EXPECT_EQ(dialogo.sincronizador()->getUltimoResultado(), NtpSincronizado);
    EXPECT_EQ(relogio.ajustes.size(), 1u);
}

}  // namespace
}  // namespace orv::desktop::ui
