// The CRL download of a certification path ("Download..." of the details
// window, "Instalar a LCR" of the certificate chooser) over the real signing
// server, with a loopback distribution point that sends its lists slowly
// (about 24 s each): each download dialog is cancelled (by its button, or as
// a signal's end of the program rejects it) once its request reached the
// server. The cancel reaches the transfer: the outcome message
// comes at once and says none was installed, the downloads' threads end
// within moments, no further request is sent, and "CA" stays without a CRL
// after the server has stopped.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/comum/AtualizacaoLCR.h"
#include "desktop/ui/comum/ComandoAssinatura.h"
#include "desktop/ui/verificacao/ServicosVerificacao.h"
#include "desktop/ui/verificacao/TfrmDownloadLCR.h"
#include "platform/com/Runtime.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/testing/PkiDeTeste.h"
#include "platform/crypt/testing/PontosDeDistribuicao.h"
#include "platform/net/testing/LoopbackHttpServer.h"
#include "platform/os/testing/Executar.h"
#include "platform/os/testing/TempStateTree.h"
#include "platform/ui/EncerramentoPorSinal.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/Tarefa.h"

namespace orv::desktop::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orv::net::testing::LoopbackHttpServer;
using Relogio = std::chrono::steady_clock;

fs::path pki(const std::string& nome) { return fs::path(ORV_TEST_PKI_DIR) / nome; }

// SIGTERM to this process from outside the window's thread once the
// distribution point got its first request (or after 20 s); `quando` says
// when it was sent.
std::thread sigtermAoPrimeiroPedido(const LoopbackHttpServer& servidor, Relogio::time_point& quando) {
    return std::thread([&servidor, &quando] {
        const auto limite = Relogio::now() + 20s;
        while (servidor.requestCount() == 0 && Relogio::now() < limite) std::this_thread::sleep_for(10ms);
        quando = Relogio::now();
        ::kill(::getpid(), SIGTERM);
    });
}

// OrvSignerCOM registered in a state tree of its own, the test PKI's root in
// "ROOT", its intermediate in "CA" without any CRL, ee-person in "MY"; the
// distribution points (lcr.teste.orv.example) go to `porta` on 127.0.0.1,
// never through a proxy.
class Arvore {
public:
    explicit Arvore(std::uint16_t porta) {
        tree_.semProxy();
        orv::crypt::testing::pontosDeDistribuicaoEm(tree_, porta);
        const auto r = orv::testing::executarProcesso({ORV_REGSVR, "/s", ORV_SIGNER_MODULE});
        if (r.codigo != 0) throw std::runtime_error("orv-regsvr failed: " + r.saida);
        using namespace orv::crypt;
        orv::crypt::testing::confiarNaCadeiaDeTeste(ORV_TEST_PKI_DIR);
        pessoa_ = CertificateStore::open(StoreScope::CurrentUser, "MY")
                      .add(CertificateContext::fromFile(pki("ee-person.der")), AddDisposition::UseExisting)
                      .thumbprint();
        orv::com::CoInitialize(nullptr);
    }
    ~Arvore() { orv::com::CoUninitialize(); }
    Arvore(const Arvore&) = delete;
    Arvore& operator=(const Arvore&) = delete;

    const std::string& pessoa() const { return pessoa_; }
    static std::size_t lcrsInstaladas() {
        return orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "CA").crls().size();
    }

private:
    orv::testing::TempStateTree tree_;
    std::string pessoa_;
};

// A distribution point on 127.0.0.1 that sends the test PKI's valid lists a
// few bytes at a time (about 24 s each: a download left alone would install
// them), the state tree that reaches it, and ee-person with its path.
struct CaminhoLento {
    CaminhoLento() {
        orv::crypt::testing::servirLcrsDevagar(servidor, ORV_TEST_PKI_DIR);
        for (const auto& e : pessoa.getCadeia()) caminho.push_back(e.get());
    }

    LoopbackHttpServer servidor;
    Arvore arvore{servidor.port()};
    TOrvCertificado pessoa{arvore.pessoa()};
    std::vector<TOrvCertificado*> caminho;
};

// In a death test's process: ends it with 1, the reason on stderr.
[[noreturn]] void falharNoFilho(const std::string& motivo) {
    std::cerr << motivo << '\n';
    std::_Exit(1);
}

// In a death test's process: fails it unless the distribution point had its
// one request and no list was installed.
void exigirUmPedidoENadaInstalado(const LoopbackHttpServer& servidor) {
    if (servidor.requestCount() == 1u && Arvore::lcrsInstaladas() == 0u) return;
    falharNoFilho("requests " + std::to_string(servidor.requestCount()) + ", installed " +
                  std::to_string(Arvore::lcrsInstaladas()));
}

// Runs each download dialog for real and closes it as soon as its download
// reached the distribution point: the first by its "Cancelar", the next ones
// as a signal's end of the program closes every open dialog (done with the
// rejected result). A dialog whose download never gets there is closed
// after 20 s, and not counted as cancelled.
class ExecutorCancelando final : public orv::ui::ExecutorModal {
public:
    explicit ExecutorCancelando(const LoopbackHttpServer& servidor) : servidor_(servidor) {}

    int executar(QDialog& dialogo) override {
        auto* janela = qobject_cast<TfrmDownloadLCR*>(&dialogo);
        if (janela == nullptr) return 2;
        ++janelas;
        janela->setEspera(20);
        const std::size_t antes = servidor_.requestCount();
        QElapsedTimer aberta;
        aberta.start();
        QTimer vigia;
        vigia.setInterval(10);
        QObject::connect(&vigia, &QTimer::timeout, janela, [&] {
            if (servidor_.requestCount() > antes) {
                vigia.stop();
                ultimoCancelamento = Relogio::now();
                if (cancelados++ == 0)
                    janela->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
                else
                    janela->done(QDialog::Rejected);
            } else if (aberta.elapsed() > 20000) {
                vigia.stop();
                janela->done(0);
            }
        });
        vigia.start();
        return janela->exec();
    }

    int janelas = 0;
    int cancelados = 0;
    Relogio::time_point ultimoCancelamento{};

private:
    const LoopbackHttpServer& servidor_;
};

TEST(DownloadLCRServidor, CancellingEachDownloadInstallsNothingAndSaysSoAtOnce) {
    orv::idioma::IdiomaAtual = orv::idioma::Portugues;
    CaminhoLento c;
    ASSERT_EQ(c.caminho.size(), 3u);

    // The program's own download: its dialog, run by the modal runner.
    const ServicosVerificacao servicos = ServicosVerificacao{}.completo();
    ExecutorCancelando executor(c.servidor);
    orv::ui::definirExecutorModal(&executor);
    const BalancoLCR balanco =
        atualizarLCRsCaminho(c.caminho, [&](TOrvCertificado& e) { servicos.baixarLCR(nullptr, e); });
    const QString mensagem = textoBalancoLCR(balanco);
    const auto mensagemEm = Relogio::now();
    orv::ui::definirExecutorModal(nullptr);

    // Every list of the path was missing; the root names no distribution
    // point, so its dialog closes by itself without a download.
    EXPECT_EQ(executor.janelas, 3);
    ASSERT_EQ(executor.cancelados, 2) << "a download never reached the distribution point";
    EXPECT_LT(mensagemEm - executor.ultimoCancelamento, 3s);
    EXPECT_EQ(balanco.necessarias, 3);
    EXPECT_EQ(balanco.instaladas, 0);
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Não foi possível instalar todas as LCRs:\r\n")))
        << mensagem.toStdString();
    EXPECT_TRUE(mensagem.endsWith(QStringLiteral("\r\nLCRs instaladas: 0 de 3"))) << mensagem.toStdString();

    // The cancelled downloads' threads end within moments of the cancel.
    const auto espera = Relogio::now();
    orv::ui::aguardarTarefasPendentes();
    EXPECT_LT(Relogio::now() - espera, 2s) << "a cancelled download went on";
    EXPECT_EQ(c.servidor.requestCount(), 2u) << "a request was sent after a cancel";
    // Nothing is left that could install a list once the server is gone.
    c.servidor.stop();
    EXPECT_EQ(Arvore::lcrsInstaladas(), 0u);
    EXPECT_EQ(c.pessoa.existeCRL(), -705);
}

// The signing run's update of the path's lists, awaited through the run's
// progress window (the download on a thread of its own): the window says
// whose list it waits for and for which file, and its "Cancelar", Escape
// and its close button each end the wait within a moment of the cancel:
// the update says the run must stop, no further list is asked for and
// nothing is installed.
TEST(DownloadLCRServidor, TheSigningRunsWaitForACrlSaysWhoseAndEndsAtItsCancel) {
    orv::idioma::IdiomaAtual = orv::idioma::Portugues;
    enum class Como { Botao, Escape, Fechar };
    for (const Como como : {Como::Botao, Como::Escape, Como::Fechar}) {
        SCOPED_TRACE(static_cast<int>(como));
        CaminhoLento c;
        const QString arquivo = QStringLiteral("/pasta/contrato de locação.pdf");
        std::unique_ptr<ProgressoLote> progresso = criarProgressoLoteQt(nullptr);
        progresso->iniciar(1);
        ASSERT_TRUE(progresso->antesDoArquivo(0, arquivo));

        QString rotulo;
        Relogio::time_point canceladoEm{};
        QTimer vigia;
        vigia.setInterval(10);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (c.servidor.requestCount() == 0) return;
            auto* dialogo = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (dialogo == nullptr || dialogo->objectName() != QStringLiteral("dlgProgressoLote")) return;
            vigia.stop();
            rotulo = dialogo->labelText();
            canceladoEm = Relogio::now();
            switch (como) {
                case Como::Botao: dialogo->findChild<QPushButton*>()->click(); break;
                case Como::Escape: {
                    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(dialogo, &tecla);
                    break;
                }
                case Como::Fechar: dialogo->close(); break;
            }
        });
        vigia.start();
        const bool seguir = atualizarLCRs(c.pessoa, arquivo, progresso.get());
        const auto fimEm = Relogio::now();
        vigia.stop();
        progresso->concluir();

        EXPECT_FALSE(seguir);
        ASSERT_NE(canceladoEm, Relogio::time_point{}) << "the wait never showed";
        EXPECT_LT(fimEm - canceladoEm, 2s);
        EXPECT_TRUE(rotulo.contains(textoAguardandoLCR(QString::fromStdString(c.pessoa.getAssuntoCN()), arquivo)))
            << rotulo.toStdString();
        EXPECT_TRUE(rotulo.contains(QStringLiteral("para assinar contrato de locação.pdf"))) << rotulo.toStdString();
        const auto espera = Relogio::now();
        orv::ui::aguardarTarefasPendentes();
        EXPECT_LT(Relogio::now() - espera, 2s) << "the cancelled download went on";
        EXPECT_EQ(c.servidor.requestCount(), 1u) << "a request was sent after the cancel";
        c.servidor.stop();
        EXPECT_EQ(Arvore::lcrsInstaladas(), 0u);
    }
}

// A failed update still signs: distribution points that answer 404 are
// waited for and not reported, and the run goes on.
TEST(DownloadLCRServidor, AFailedUpdateLetsTheSigningRunGoOn) {
    orv::idioma::IdiomaAtual = orv::idioma::Portugues;
    LoopbackHttpServer servidor;
    for (const char* caminho : {"/intermediaria.crl", "/raiz.crl"})
        servidor.serve(caminho, net::testing::Response::withStatus(404));
    Arvore arvore(servidor.port());
    TOrvCertificado pessoa(arvore.pessoa());
    std::unique_ptr<ProgressoLote> progresso = criarProgressoLoteQt(nullptr);
    progresso->iniciar(1);
    ASSERT_TRUE(progresso->antesDoArquivo(0, QStringLiteral("/pasta/ata.txt")));
    EXPECT_TRUE(atualizarLCRs(pessoa, QStringLiteral("/pasta/ata.txt"), progresso.get()));
    progresso->concluir();
    EXPECT_GE(servidor.requestCount(), 2u);
    EXPECT_EQ(Arvore::lcrsInstaladas(), 0u);
}

// The signing run's own update of the path's lists (no dialog, on the
// window's thread): a signal during a slow download ends it within moments,
// no further list is asked for, nothing is installed, and the program ends
// with 128 + the signal. In a process of its own: the end is final.
TEST(DownloadLCRServidorDeathTest, ASignalEndsTheSigningRunsCrlUpdateAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CaminhoLento c;
            orv::ui::EncerramentoPorSinal encerramento;
            // The signal comes from outside once the download reached the
            // distribution point.
            Relogio::time_point sinalEm{};
            std::thread matador = sigtermAoPrimeiroPedido(c.servidor, sinalEm);
            const auto inicio = Relogio::now();
            atualizarLCRs(c.pessoa);
            const auto duracao = Relogio::now() - inicio;
            matador.join();
            c.servidor.stop();
            if (duracao > 5s) falharNoFilho("the update outlived the signal");
            exigirUmPedidoENadaInstalado(c.servidor);
            std::_Exit(encerramento.status(0));
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
}

// SIGTERM while the program's download dialog is open (the Qt runner, the
// real dialog): the dialog closes, the transfer ends, no further dialog or
// request comes, nothing is installed, and the program's wait for given-up
// work at its end takes moments, not the distribution point's time.
TEST(DownloadLCRServidorDeathTest, ASignalWhileTheDownloadDialogIsOpenEndsTheProgramAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            orv::idioma::IdiomaAtual = orv::idioma::Portugues;
            CaminhoLento c;
            orv::ui::EncerramentoPorSinal encerramento;
            Relogio::time_point sinalEm{};
            std::thread matador = sigtermAoPrimeiroPedido(c.servidor, sinalEm);
            const ServicosVerificacao servicos = ServicosVerificacao{}.completo();
            const BalancoLCR balanco =
                atualizarLCRsCaminho(c.caminho, [&](TOrvCertificado& e) { servicos.baixarLCR(nullptr, e); });
            orv::ui::aguardarTarefasPendentes();
            matador.join();
            const auto depoisDoSinal = Relogio::now() - sinalEm;
            c.servidor.stop();
            if (depoisDoSinal > 5s) falharNoFilho("the program's end waited for the download");
            if (balanco.instaladas != 0) falharNoFilho("the message counts a list installed");
            exigirUmPedidoENadaInstalado(c.servidor);
            std::_Exit(encerramento.status(0));
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
}

}  // namespace
}  // namespace orv::desktop::ui
