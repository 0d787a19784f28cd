// The verification windows over fixed data: the certificate status texts, the
// CRL download dialog's outcomes (no distribution point, installed, failed,
// cancelled while the download runs), the details window's path selection and
// the time-stamp window's keys.

#include <gtest/gtest.h>

#include <QImage>

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/ui/verificacao/InstalarVerificacao.h"
#include "desktop/ui/verificacao/ModeloVerificacao.h"
#include "desktop/ui/comum/testing/FakesJanelas.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "platform/crypt/Viewers.h"
#include "platform/net/Cancellation.h"
#include "desktop/ui/verificacao/TfVerificaDetalhesTSPK.h"
#include "desktop/ui/verificacao/TfrmDetalhesVerificacao.h"
#include "desktop/ui/verificacao/TfrmDownloadLCR.h"
#include "desktop/ui/verificacao/TfrmRelatorio.h"

namespace orv::desktop::ui {
namespace {

// Drives the verification windows with fixed data instead of real certificates. It checks the
// certificate message table per language, and the CRL download dialog fed a TrabalhoDownload whose
// callbacks the tests script and block with a promise. It also covers the details and time-stamp
// windows built from hand-made models, the installation of the window factories and viewers, and
// the report's page images. The language is the global orv::idioma::IdiomaAtual, so each test that
// changes it sets it back to Portuguese for the tests after it.
struct CasoMensagem {
    // The language set before the lookup; in the table, 1 gives the Portuguese texts and 2 the
    // English ones.
    int idioma;
    int codigo;
    // The expected text; an empty one marks a code outside the table.
    const char* texto;
};

class MensagemCertificado : public ::testing::TestWithParam<CasoMensagem> {};

TEST_P(MensagemCertificado, TextAloneWithoutCodeAndEmptyOutsideTheTable) {
    const auto& c = GetParam();
    // EXPECT_EQ does not return early, so the restore below runs even when the check fails.
    orv::idioma::IdiomaAtual = c.idioma;
    EXPECT_EQ(getMensagemErroCertificado(c.codigo), c.texto);
    orv::idioma::IdiomaAtual = orv::idioma::Portugues;
}

// Codes -1201, -901 and 1 are outside the table and must give an empty string, not some fallback
// text.
INSTANTIATE_TEST_SUITE_P(
    Tabela, MensagemCertificado,
    ::testing::Values(CasoMensagem{1, -705, "A LCR não está instalada no computador"},
                      CasoMensagem{2, -705, "CRL is not installed"},
                      CasoMensagem{1, -704, "A data atual é maior que a data de validade da LCR"},
                      CasoMensagem{1, -703, "A data atual é menor que a da publicacao da LCR"},
                      CasoMensagem{1, -301, "Erro de conexão: Falha no Socket"},
                      CasoMensagem{1, -601, "Não foi possível extrair o endereço da LCR do certificado"},
                      CasoMensagem{2, -708, "Could not open CRL"},
                      CasoMensagem{1, -1201, ""}, CasoMensagem{1, -901, ""}, CasoMensagem{1, 1, ""}));

TEST(MensagemCertificadoTabela, EveryCodeHasATextInEveryLanguage) {
    // Adding or removing a code in codigosCertificado changes this count and fails here.
    EXPECT_EQ(codigosCertificado().size(), 20u);
    for (int idioma : {1, 2, 3}) {
        orv::idioma::IdiomaAtual = idioma;
        // The streamed code and language name the failing pair.
        for (int c : codigosCertificado()) EXPECT_FALSE(getMensagemErroCertificado(c).empty()) << c << " " << idioma;
    }
    orv::idioma::IdiomaAtual = orv::idioma::Portugues;
}

// ---- the CRL download dialog -------------------------------------------

struct CasoDownload {
    const char* nome;
    // What trabalho.pontos returns; with 0 the test expects baixar never to run and the dialog to
    // end with 2.
    int pontos;
    int resultadoDownload;   // what the download gives
    bool bloquear;           // the download waits until released
    bool cancelar;           // the user presses "Cancelar" (after the wait)
    int esperado;            // the modal result
    const char* status;      // lblStatus when it ended
};

// Lets gtest print a failing case by its nome.
std::ostream& operator<<(std::ostream& os, const CasoDownload& c) { return os << c.nome; }

class DownloadLCR : public ::testing::TestWithParam<CasoDownload> {};

// The whole title fits the window ("Atualização de lista de certificados
// revogados" was cut).
TEST(DownloadLCRTitulo, TheWholeTitleFits) {
    TfrmDownloadLCR janela;
    janela.show();
    // The dialog is shown before measuring, so the width compared is the one it has on screen; the
    // title must leave at least 100 pixels to spare.
    EXPECT_GE(janela.width(), janela.fontMetrics().horizontalAdvance(janela.windowTitle()) + 100);
}

TEST_P(DownloadLCR, EndsWithItsModalResult) {
    const CasoDownload& c = GetParam();
    std::promise<void> liberar;
    // The download thread holds its own copy of the shared_future, and liberar.set_value at the
    // end releases a blocked download whatever happened in between.
    std::shared_future<void> liberado = liberar.get_future().share();
    // Incremented on the worker thread and read on the test thread, hence atomic.
    std::atomic<int> chamadas{0};
    TfrmDownloadLCR janela;
    janela.setEspera(20);
    TrabalhoDownload trabalho;
    trabalho.nome = [] { return QStringLiteral("FULANO CONFORME:12345678909"); };
    trabalho.pontos = [&] { return c.pontos; };
    trabalho.baixar = [&, liberado]() {
        ++chamadas;
        // Only CancelledWhileRunning blocks here, keeping the task running while Cancelar is
        // pressed.
        if (c.bloquear) liberado.wait();
        return c.resultadoDownload;
    };
    janela.setTrabalho(trabalho);
    // Before show, the labels still hold their starting texts.
    EXPECT_EQ(janela.status(), QStringLiteral("Iniciando procedimento..."));
    EXPECT_EQ(janela.certificado(), QStringLiteral("Carregando certificado"));

    QSignalSpy fim(&janela, &QDialog::finished);
    janela.show();
    if (c.cancelar) {
        // Wait until the certificate is named (the work started), then cancel.
        ASSERT_TRUE(QTest::qWaitFor([&] { return janela.certificado() != QStringLiteral("Carregando certificado"); }, 5000));
        if (c.bloquear) {
            // The cancel must come after baixar has been entered, so it hits a running download.
            ASSERT_TRUE(QTest::qWaitFor([&] { return chamadas.load() == 1; }, 5000));
        }
        if (c.resultadoDownload != 1 && !c.bloquear) {
            // For the failed case, waits until the task has ended, so the check below sees the
            // window still open after the failure, not before it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !janela.emAndamento(); }, 5000));
        }
        EXPECT_TRUE(janela.isVisible()) << "a failed download leaves the window open";
        EXPECT_EQ(janela.status(), QStringLiteral("Iniciando procedimento..."));
        janela.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    }
    // The dialog may already have finished during the earlier waits; QSignalSpy::wait only sees a
    // new emission, so the count is checked first.
    ASSERT_TRUE(fim.count() > 0 || fim.wait(5000));
    EXPECT_EQ(fim.first().first().toInt(), c.esperado);
    EXPECT_EQ(janela.result(), c.esperado);
    EXPECT_EQ(janela.status(), QString::fromUtf8(c.status));
    // Even with two points baixar runs once; with none it never runs.
    EXPECT_EQ(chamadas.load(), c.pontos > 0 ? 1 : 0);
    liberar.set_value();
    // Waits for every pending task, so no worker outlives c, chamadas or the window it refers to.
    orv::ui::aguardarTarefasPendentes();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, DownloadLCR,
    ::testing::Values(CasoDownload{"NoDistributionPoint", 0, 1, false, false, 2, "Iniciando procedimento..."},
                      CasoDownload{"Installed", 1, 1, false, false, 1, "CRL instalada com sucesso"},
                      CasoDownload{"FailedStaysUntilCancel", 2, -1207, false, true, 2, "Iniciando procedimento..."},
                      CasoDownload{"CancelledWhileRunning", 1, 1, true, true, 2, "Iniciando procedimento..."}),
    [](const ::testing::TestParamInfo<CasoDownload>& i) { return std::string(i.param.nome); });

// Cancelar during a blocked download must close the dialog with 2 at once and mark the task
// cancelled. The task's finished must then arrive exactly once, on the GUI thread, and the late
// success of 1 must change neither the result nor the status.
TEST(DownloadLCRJanela, CancelEndsTheTaskOnceOnTheScreenThreadAndShowsNothingLate) {
    std::promise<void> liberar;
    std::shared_future<void> liberado = liberar.get_future().share();
    std::atomic<bool> iniciou{false};
    std::atomic<bool> naTela{true};
    TfrmDownloadLCR janela;
    janela.setEspera(1);
    TrabalhoDownload trabalho;
    trabalho.nome = [] { return QStringLiteral("FULANO"); };
    trabalho.pontos = [] { return 1; };
    trabalho.baixar = [&, liberado] {
        // Records whether baixar runs on the application's main thread; the test expects it not
        // to.
        naTela = QThread::currentThread() == QCoreApplication::instance()->thread();
        iniciou = true;
        liberado.wait();
        return 1;  // the server installed it after all
    };
    janela.setTrabalho(trabalho);
    janela.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return iniciou.load(); }, 5000));
    ASSERT_NE(janela.tarefa(), nullptr);
    int vezes = 0;
    bool naTelaPrincipal = false;
    // Connected only once the task exists, but before liberar releases baixar, so its one emission
    // cannot be missed.
    QObject::connect(janela.tarefa(), &orv::ui::Tarefa::finished, [&](const orv::ui::ResultadoTarefa&) {
        ++vezes;
        naTelaPrincipal = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    EXPECT_FALSE(naTela.load()) << "the download runs off the screen thread";
    janela.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    EXPECT_EQ(janela.result(), 2) << "the window closes at once";
    EXPECT_TRUE(janela.tarefa()->canceladaPedida());
    liberar.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return vezes > 0; }, 5000));
    // A short extra wait after the first emission gives a second one the chance to arrive before
    // counting.
    QTest::qWait(30);
    EXPECT_EQ(vezes, 1);
    EXPECT_TRUE(naTelaPrincipal);
    EXPECT_EQ(janela.result(), 2) << "a late success changes nothing once cancelled";
    EXPECT_EQ(janela.status(), QStringLiteral("Iniciando procedimento..."));
}

// The download's thread holds a network cancellation scope over the task:
// the server's transfer, which asks it while it waits, sees the cancel.
TEST(DownloadLCRJanela, TheCancelReachesTheDownloadsNetworkWaits) {
    std::atomic<bool> iniciou{false};
    std::atomic<bool> antes{true};
    std::atomic<bool> depois{false};
    TfrmDownloadLCR janela;
    janela.setEspera(1);
    TrabalhoDownload trabalho;
    trabalho.nome = [] { return QStringLiteral("FULANO"); };
    trabalho.pontos = [] { return 1; };
    trabalho.baixar = [&] {
        // Read at entry: no cancel is requested before the user acts.
        antes = orv::net::CancelScope::cancelRequested();
        iniciou = true;
        const auto ate = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls this thread's cancellation scope every 5 ms for up to 10 seconds; only a cancel
        // that reaches this thread ends the loop early.
        while (!orv::net::CancelScope::cancelRequested() && std::chrono::steady_clock::now() < ate)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        depois = orv::net::CancelScope::cancelRequested();
        return -702;  // what the server gives for a cancelled transfer
    };
    janela.setTrabalho(trabalho);
    janela.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return iniciou.load(); }, 5000));
    EXPECT_FALSE(antes.load());
    QTest::keyClick(&janela, Qt::Key_Escape);
    EXPECT_EQ(janela.result(), 2);
    // 2000 ms is far below the loop's 10-second limit, so the task concluding in time shows the
    // poll saw the cancel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return janela.tarefa()->concluida(); }, 2000)) << "the download went on";
    EXPECT_TRUE(depois.load());
    EXPECT_FALSE(orv::net::CancelScope::cancelRequested()) << "the screen thread has no scope of its own";
}

TEST(DownloadLCRJanela, EscapeCancelsWithResultTwo) {
    TfrmDownloadLCR janela;
    // No work is set and the wait is far longer than in the other tests, so only the key can end
    // the dialog, and the spy must count the finish as soon as keyClick returns.
    janela.setEspera(60000);
    QSignalSpy fim(&janela, &QDialog::finished);
    janela.show();
    QTest::keyClick(&janela, Qt::Key_Escape);
    ASSERT_EQ(fim.count(), 1);
    EXPECT_EQ(fim.first().first().toInt(), 2);
}

// ---- the details window over fixed models ------------------------------

ModeloAssinatura modelo(const QString& nome, bool carimbo) {
    // Five verdict images, the fifth following carimbo, and a three-node path whose flag is true
    // only on the root, the node the CRL button appears for below.
    ModeloAssinatura m;
    m.nome = nome;
    m.imagem = imgAlerta;
    m.veredictos = {imgPassou, imgPassou, imgAlerta, imgAlerta, carimbo ? imgPassou : imgAlerta};
    m.caminho = {{QStringLiteral("AC Raiz"), imgCaminhoConforme, {QStringLiteral("info raiz")}, true},
                 {QStringLiteral("AC"), imgCaminhoAlerta, {QStringLiteral("alerta ac")}, false},
                 {nome, imgCaminhoConforme, {QStringLiteral("info signatario")}, false}};
    m.detalhes = {{QStringLiteral("Certificado - Tipo desconhecido\n"), true}, {QStringLiteral("corpo"), false}};
    m.datas = QStringLiteral("datas de ") + nome;
    m.temCarimbo = carimbo;
    m.carimboValido = carimbo;
    return m;
}

TEST(DetalhesModelo, SelectingAPathNodeShowsItsMessagesAndItsCrlButton) {
    orv::idioma::IdiomaAtual = orv::idioma::Portugues;
    TfrmDetalhesVerificacao janela(nullptr, nullptr);
    janela.setModelos({modelo(QStringLiteral("Primeiro"), true), modelo(QStringLiteral("Segundo"), false)});
    // With two models, index 1 is the last.
    EXPECT_EQ(janela.assinaturaSelecionada(), 1) << "the last signature is selected";
    auto* status = janela.findChild<QPlainTextEdit*>(QStringLiteral("mmStatus"));
    auto* lcr = janela.findChild<QPushButton*>(QStringLiteral("btnVisualizarLCR"));
    // The path's last node, the signer, starts selected, so its message shows.
    EXPECT_EQ(status->toPlainText(), QStringLiteral("info signatario"));
    EXPECT_TRUE(lcr->isHidden());
    // The root's flag is true, so btnVisualizarLCR is shown; the intermediate node's is false and
    // hides it again.
    janela.selecionarCaminho(0);
    EXPECT_EQ(status->toPlainText(), QStringLiteral("info raiz"));
    EXPECT_FALSE(lcr->isHidden());
    janela.selecionarCaminho(1);
    EXPECT_EQ(status->toPlainText(), QStringLiteral("alerta ac"));
    EXPECT_TRUE(lcr->isHidden());

    auto* carimbo = janela.findChild<QPushButton*>(QStringLiteral("btnCarimbo"));
    auto* instala = janela.findChild<QPushButton*>(QStringLiteral("btnInstalaCRL"));
    // The second signature has no time stamp, so btnCarimbo is hidden and btnInstalaCRL shown; the
    // first, which has one, gives the reverse.
    EXPECT_TRUE(carimbo->isHidden());
    EXPECT_FALSE(instala->isHidden());
    janela.selecionarAssinatura(0);
    EXPECT_FALSE(carimbo->isHidden());
    EXPECT_TRUE(instala->isHidden());
    EXPECT_EQ(janela.findChild<QPlainTextEdit*>(QStringLiteral("mmDataHora"))->toPlainText(),
              QStringLiteral("datas de Primeiro"));
    // The five verdict nodes stay Portuguese in every language.
    orv::idioma::IdiomaAtual = orv::idioma::Ingles;
    // mudeIdioma reapplies the texts after the global changes: the title is translated, the
    // verdict node at index 4 is not.
    janela.mudeIdioma();
    auto* veredictos = janela.findChild<QTreeWidget*>(QStringLiteral("treeAssinatura"));
    EXPECT_EQ(veredictos->topLevelItem(4)->text(0), QStringLiteral("Carimbo do tempo"));
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Signature Details"));
    orv::idioma::IdiomaAtual = orv::idioma::Portugues;
}

TEST(DetalhesModelo, CloseButtonAndEscapeGiveTheCancelResult) {
    TfrmDetalhesVerificacao janela(nullptr, nullptr);
    QSignalSpy fim(&janela, &QDialog::finished);
    janela.show();
    janela.findChild<QPushButton*>(QStringLiteral("btn_fechar"))->click();
    // Shown again on the same spy: the first finish comes from btn_fechar, the second from Escape,
    // and each must carry 2.
    janela.show();
    QTest::keyClick(&janela, Qt::Key_Escape);
    ASSERT_EQ(fim.count(), 2);
    EXPECT_EQ(fim.at(0).first().toInt(), 2);
    EXPECT_EQ(fim.at(1).first().toInt(), 2);
}

// ---- the time-stamp window ---------------------------------------------

TEST(CarimboJanela, EscapeOnAnyControlCloses) {
    ModeloCarimbo m;
    // One field with picture -1 and an issuer of seven parts, of which only CN, O and C are set.
    m.campos = {{QStringLiteral("Emitido por: "), QStringLiteral("ACT, Orv"), -1}};
    m.emissor = {QStringLiteral("ACT"), QStringLiteral("Orv"), {}, {}, {}, QStringLiteral("BR"), {}};
    TfVerificaDetalhesTSPK janela(m);
    janela.selecionarCampo(0);
    EXPECT_EQ(janela.findChild<QPlainTextEdit*>(QStringLiteral("pValores"))->toPlainText(),
              QStringLiteral("Emitido por: \nCN: ACT\nO: Orv\nOU: \nL: \nS: \nC: BR\nE: "));
    QSignalSpy fim(&janela, &QDialog::finished);
    janela.show();
    // Escape goes to the list, not the dialog, so the dialog must close from a child control.
    QTest::keyClick(janela.findChild<QTreeWidget*>(QStringLiteral("ListView")), Qt::Key_Escape);
    ASSERT_EQ(fim.count(), 1);
}

// The four pictures of the fields list are drawn, each its own; fields
// without a picture have none.
TEST(CarimboJanela, FieldsShowTheirFourPictures) {
    ModeloCarimbo m;
    // The last number of each field is its picture: -1 for none, 1 to 4 for the four pictures.
    m.campos = {{QStringLiteral("Versão : "), QStringLiteral("1"), -1},
                {QStringLiteral("Política de datação: "), QStringLiteral("1.2.3"), 1},
                {QStringLiteral("Tipo Resumo criptográfico: "), QStringLiteral("SHA256"), 2},
                {QStringLiteral("Resumo criptográfico: "), QStringLiteral("AB"), 3},
                {QStringLiteral("Número serial: : "), QStringLiteral("42"), 4}};
    TfVerificaDetalhesTSPK janela(m);
    auto* lista = janela.findChild<QTreeWidget*>(QStringLiteral("ListView"));
    ASSERT_EQ(lista->topLevelItemCount(), 5);
    EXPECT_TRUE(lista->topLevelItem(0)->icon(0).isNull());
    std::vector<QImage> imagens;
    for (int i = 1; i <= 4; ++i) {
        const QIcon icone = lista->topLevelItem(i)->icon(0);
        ASSERT_FALSE(icone.isNull()) << i;
        // Drawn at 16x16 and converted to ARGB32 so the alpha of each pixel can be read.
        const QImage img = icone.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
        int pintados = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) pintados += qAlpha(img.pixel(x, y)) > 128;
        // More than 40 of the 256 pixels must have alpha above 128, so a blank or nearly blank
        // picture fails.
        EXPECT_GT(pintados, 40) << "picture " << i << " is drawn";
        // Equal to any earlier picture fails.
        for (const QImage& outra : imagens) EXPECT_NE(img, outra) << "picture " << i << " is its own";
        imagens.push_back(img);
    }
}

// ---- the seams ----------------------------------------------------------

TEST(Instalar, FillsTheGroupsSlotsAndTheProcessViewers) {
    FabricasJanelas f;
    ServicosVerificacao s;
    TOrvCertificado* recebido = nullptr;
    s.baixarLCR = [&](QWidget*, TOrvCertificado& c) {
        recebido = &c;
        return 2;
    };
    // Fills the factories in f from the services in s and installs the process-wide certificate
    // and CRL viewers.
    instalarVerificacao(f, s);
    EXPECT_TRUE(f.verificar);
    EXPECT_TRUE(f.detalhesVerificacao);
    ASSERT_TRUE(f.downloadLCR);
    EXPECT_TRUE(orv::crypt::certificateViewer());
    EXPECT_TRUE(orv::crypt::crlViewer());
    falsos::JanelaPrincipalFalsa janela(nullptr);
    // A wrapper without a server object: the service only receives it.
    const auto certificado = TOrvCertificado::CreateFromInterface({});
    f.downloadLCR(janela, *certificado);
    // The factory must hand the service the same object, not a copy.
    EXPECT_EQ(recebido, certificado.get());
    // A main window without a verifier: the command does nothing.
    f.verificar(janela);
    // The viewers are process-wide, so they are cleared to keep later tests from seeing them.
    orv::crypt::setCertificateViewer({});
    orv::crypt::setCrlViewer({});
}

// ---- the report ---------------------------------------------------------

TEST(RelatorioPaginas, OnePagePerSignatureAndAnImageOfEach) {
    DadosRelatorio d;
    d.nomeArquivo = QStringLiteral("contrato.pdf");
    d.paginas.resize(3);
    TfrmRelatorio r(d);
    r.setLogo({});
    // One page per entry of paginas.
    EXPECT_EQ(r.numeroPaginas(), 3);
    const QImage img = r.imagemPagina(2, 400);
    EXPECT_EQ(img.width(), 400);
    // Page index 2 rendered 400 wide keeps the 2100:2970 proportion with integer division:
    // 400*2970/2100 = 1188000/2100 = 565.
    EXPECT_EQ(img.height(), 400 * 2970 / 2100);
}

}  // namespace
}  // namespace orv::desktop::ui
