// The host callbacks a program installs (ChamadasHospedeiro): a "ROOT" add
// asks the person through the real confirmation window, which names the
// certificate, and adds only on "Sim"; an encrypted key and a SoftHSM2 token
// ask their PIN through the real PIN window (token label and serial, the
// certificate, a wrong PIN told, each PIN tried once, cancel a cancellation);
// a server object working off the main thread still gets its window on it.
// Work that was given up asks nobody: its question is cancelled at once, with
// no window and no try of a card spent; and nothing waits for a main thread
// that no longer answers (its loop ended, or it waits for given-up work at
// the program's end), so the end of the program is never held.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "../../crypt/tests/CryptTokenSupport.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/Pkcs11KeyProvider.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/testing/TempStateTree.h"
#include "platform/ui/DialogosHospedeiro.h"
#include "platform/ui/Tarefa.h"
#include "platform/ui/hospedeiro/ChamadasHospedeiro.h"

namespace orv::ui {
namespace {

namespace fs = std::filesystem;
using namespace orv::crypt;
using namespace std::chrono_literals;

fs::path pki(const std::string& nome) { return fs::path(ORV_TEST_PKI_DIR) / nome; }

QString hexPares(const Sha1Hash& h) {
    QStringList p;
    for (std::uint8_t b : h) p << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return p.join(QLatin1Char(' '));
}

// Answers each modal window of the run in turn with the next action; what
// each window showed is kept. A window with no action left is closed (done(0)).
class Roteiro : public QObject {
public:
    using Acao = std::function<void(QDialog&)>;
    explicit Roteiro(std::deque<Acao> acoes) : acoes_(std::move(acoes)) {
        connect(&timer_, &QTimer::timeout, this, [this] { olhar(); });
        timer_.start(10);
    }
    struct Visto {
        QString nome, pedido, situacao;
        bool situacaoVisivel = false;
    };
    std::vector<Visto> vistos;
    std::size_t restantes() const { return acoes_.size(); }

private:
    void olhar() {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d == nullptr || !d->isVisible() || d == ultimo_) return;
        ultimo_ = d;
        Visto v;
        v.nome = d->objectName();
        if (auto* l = d->findChild<QLabel*>(QStringLiteral("lblPedido"))) v.pedido = l->text();
        if (auto* l = d->findChild<QLabel*>(QStringLiteral("lblSituacao"))) {
            v.situacao = l->text();
            v.situacaoVisivel = l->isVisibleTo(d);
        }
        if (auto* l = d->findChild<QLabel*>(QStringLiteral("lblThumbprint"))) v.pedido = l->text();
        vistos.push_back(v);
        if (acoes_.empty()) {
            d->done(0);
            return;
        }
        Acao a = std::move(acoes_.front());
        acoes_.pop_front();
        a(*d);
    }
    std::deque<Acao> acoes_;
    QTimer timer_;
    QPointer<QDialog> ultimo_;
};

void clicar(QDialog& d, const char* botao) {
    auto* b = d.findChild<QPushButton*>(QString::fromLatin1(botao));
    ASSERT_NE(b, nullptr) << botao;
    QTest::mouseClick(b, Qt::LeftButton);
}

Roteiro::Acao digitarEConfirmar(const char* pin) {
    return [pin](QDialog& d) {
        auto* e = d.findChild<QLineEdit*>(QStringLiteral("edtPIN"));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        QTest::keyClicks(e, QString::fromLatin1(pin));
        clicar(d, "btnOK");
    };
}

Roteiro::Acao botao(const char* nome) {
    return [nome](QDialog& d) { clicar(d, nome); };
}

class ChamadasHospedeiroTest : public ::testing::Test {
protected:
    // A new RSA key on `token` (whose PIN is `pin`) with a certificate for
    // `titular`, imported into "MY".
    CertificateContext certificadoNoCartao(orv::crypt::testing::SoftToken& token, const std::string& pin,
                                           const std::string& titular, const std::string& serie) {
        const auto [chave, cert] = orv::crypt::testing::makeKeyAndCertificate(
            arvore.root() / "chave", "RSA", "/C=BR/O=Teste/CN=" + titular, serie);
        token.add(chave, cert, "01", "titular");
        const Secret segredo{std::string(pin)};
        const auto achados = Pkcs11KeyProvider::importCertificates(orv::crypt::testing::SoftHsmModule, &segredo,
                                                                   StoreScope::CurrentUser, "MY");
        if (achados.size() != 1u) throw std::runtime_error("the card's certificate was not imported");
        return achados[0].certificate;
    }

    orv::testing::TempStateTree arvore;
    ChamadasHospedeiro chamadas{TextosHospedeiro{}};
};

struct CasoRaiz {
    const char* botao;
    bool adicionada;
};

class ConfirmacaoRaiz : public ChamadasHospedeiroTest, public ::testing::WithParamInterface<CasoRaiz> {};

TEST_P(ConfirmacaoRaiz, NamesTheCertificateAndAddsOnlyOnYes) {
    const CertificateContext raiz = CertificateContext::fromFile(pki("root-ca.der"));
    Roteiro roteiro({[&](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("frmConfirmaRaiz"));
        const auto texto = [&](const char* nome) { return d.findChild<QLabel*>(QString::fromLatin1(nome))->text(); };
        EXPECT_TRUE(texto("lblAssunto").contains(QString::fromStdString(raiz.nameString(CertNameType::SimpleDisplay))));
        EXPECT_TRUE(texto("lblEmissor").contains(QStringLiteral("CN=")));
        EXPECT_EQ(texto("lblThumbprint"), hexPares(raiz.sha1()));
        EXPECT_TRUE(texto("lblValidade").contains(QStringLiteral("/20")));
        clicar(d, GetParam().botao);
    }});
    CertificateStore root = CertificateStore::open(StoreScope::CurrentUser, "ROOT");
    bool recusada = false;
    try {
        root.add(raiz, AddDisposition::New);
    } catch (const CryptError& e) {
        EXPECT_EQ(e.code(), CryptErrc::RootNotConfirmed);
        recusada = true;
    }
    EXPECT_EQ(roteiro.restantes(), 0u);
    EXPECT_EQ(recusada, !GetParam().adicionada);
    EXPECT_EQ(static_cast<bool>(CertificateStore::open(StoreScope::CurrentUser, "ROOT").findBySha1(raiz.sha1())),
              GetParam().adicionada);
}

INSTANTIATE_TEST_SUITE_P(Botoes, ConfirmacaoRaiz,
                         ::testing::Values(CasoRaiz{"btnSim", true}, CasoRaiz{"btnNao", false}));

// A chain built on a worker thread (a server object of a download window)
// reaches the confirmation too: the window opens on the main thread.
TEST_F(ChamadasHospedeiroTest, ConfirmationAskedFromAnotherThreadOpensOnTheMainThread) {
    const CertificateContext raiz = CertificateContext::fromFile(pki("root-ca.der"));
    QThread* threadDaJanela = nullptr;
    Roteiro roteiro({[&](QDialog& d) {
        threadDaJanela = d.thread();
        clicar(d, "btnSim");
    }});
    bool terminou = false;
    std::thread trabalho([&] {
        CertificateStore::open(StoreScope::CurrentUser, "ROOT").add(raiz, AddDisposition::New);
        terminou = true;
    });
    QElapsedTimer relogio;
    relogio.start();
    while (!terminou && relogio.elapsed() < 10000) QTest::qWait(20);
    trabalho.join();
    EXPECT_TRUE(terminou);
    EXPECT_EQ(threadDaJanela, qApp->thread());
}

// The encrypted key of a certificate: the passphrase window, a wrong answer
// told on the next ask, the same wrong answer not tried twice.
// The test person's certificate, its key stored under the passphrase
// "senha-da-chave-4417".
CertificateContext comChaveCifrada() {
    CertificateContext certificado = CertificateContext::fromFile(pki("ee-person.der"));
    FILE* f = std::fopen(pki("ee-person.key").c_str(), "r");
    EXPECT_NE(f, nullptr);
    EVP_PKEY* chave = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
    if (f) std::fclose(f);
    EXPECT_NE(chave, nullptr);
    Secret senha(std::string("senha-da-chave-4417"));
    const KeyProviderLink link = KeyProvider::storeKey(chave, &senha);
    EVP_PKEY_free(chave);
    certificado.properties().setKeyProviderLink(link);
    return certificado;
}

class ChaveCifrada : public ChamadasHospedeiroTest {
protected:
    CertificateContext certificado = comChaveCifrada();
};

TEST_F(ChaveCifrada, WrongPassphraseToldThenTheRightOneOpensTheKey) {
    Roteiro roteiro({digitarEConfirmar("errada-1"), digitarEConfirmar("senha-da-chave-4417")});
    PrivateKey chave = KeyProvider::acquire(certificado);
    EXPECT_TRUE(chave.matches(certificado));
    ASSERT_EQ(roteiro.vistos.size(), 2u);
    EXPECT_EQ(roteiro.vistos[0].nome, QStringLiteral("frmPIN"));
    EXPECT_FALSE(roteiro.vistos[0].situacaoVisivel);
    EXPECT_TRUE(roteiro.vistos[0].pedido.contains(QString::fromStdString(certificado.nameString(CertNameType::SimpleDisplay))));
    EXPECT_TRUE(roteiro.vistos[1].situacaoVisivel);
    EXPECT_EQ(roteiro.vistos[1].situacao, TextosPIN{}.senhaErrada);
}

TEST_F(ChaveCifrada, SameWrongAnswerIsNotTriedAgain) {
    Roteiro roteiro({digitarEConfirmar("errada-1"), digitarEConfirmar("errada-1")});
    try {
        KeyProvider::acquire(certificado);
        ADD_FAILURE() << "the key opened";
    } catch (const CryptError& e) {
        EXPECT_EQ(e.code(), CryptErrc::BadPassphrase);
    }
    EXPECT_EQ(roteiro.vistos.size(), 2u);
}

TEST_F(ChaveCifrada, CancelIsACancellation) {
    Roteiro roteiro({botao("btnCancelar")});
    try {
        KeyProvider::acquire(certificado);
        ADD_FAILURE() << "the key opened";
    } catch (const CryptError& e) {
        EXPECT_EQ(e.code(), CryptErrc::Cancelled);
    }
}

// A SoftHSM2 card: the window names the token by label and serial and the
// certificate; a wrong PIN is told with the card's tries state.
TEST_F(ChamadasHospedeiroTest, TokenPinWindowNamesLabelSerialAndCertificate) {
    if (!fs::exists(orv::crypt::testing::SoftHsmModule)) GTEST_SKIP() << "SoftHSM2 is not installed";
    orv::crypt::testing::SoftToken token(arvore, "Cartao Janela", "pin-certo-6620");
    const CertificateContext certificado = certificadoNoCartao(token, "pin-certo-6620", "TITULAR DA JANELA", "4242");

    Roteiro roteiro({digitarEConfirmar("pin-errado-1"), digitarEConfirmar("pin-certo-6620")});
    PrivateKey k = KeyProvider::acquire(certificado);
    EXPECT_TRUE(k.matches(certificado));
    ASSERT_EQ(roteiro.vistos.size(), 2u);
    for (const auto& v : roteiro.vistos) {
        EXPECT_EQ(v.nome, QStringLiteral("frmPIN"));
        EXPECT_TRUE(v.pedido.contains(QStringLiteral("Cartao Janela"))) << v.pedido.toStdString();
        EXPECT_TRUE(v.pedido.contains(QString::fromStdString(token.serial()))) << v.pedido.toStdString();
        EXPECT_TRUE(v.pedido.contains(QStringLiteral("TITULAR DA JANELA"))) << v.pedido.toStdString();
    }
    EXPECT_TRUE(roteiro.vistos[1].situacao.startsWith(TextosPIN{}.pinErrado)) << roteiro.vistos[1].situacao.toStdString();
}

// A deadlock must fail its test, not hang the run: past its time the
// watchdog says what was still waited for and ends the process as failed.
class Vigia {
public:
    Vigia(std::chrono::milliseconds prazo, std::string espera)
        : linha_([this, prazo, espera = std::move(espera)] {
              std::unique_lock<std::mutex> l(trava_);
              if (fim_.wait_for(l, prazo, [this] { return desarmado_; })) return;
              std::fprintf(stderr, "deadlock: %s has not ended within %lld ms\n", espera.c_str(),
                           static_cast<long long>(prazo.count()));
              std::fflush(stderr);
              std::_Exit(EXIT_FAILURE);
          }) {}
    ~Vigia() {
        {
            std::lock_guard<std::mutex> g(trava_);
            desarmado_ = true;
        }
        fim_.notify_all();
        linha_.join();
    }
    Vigia(const Vigia&) = delete;
    Vigia& operator=(const Vigia&) = delete;

private:
    std::mutex trava_;
    std::condition_variable fim_;
    bool desarmado_ = false;
    std::thread linha_;
};

// The two questions the host puts to the person: the passphrase of a key
// and the confirmation of a "ROOT" add.
enum class Pedido { Senha, Raiz };

const char* nome(Pedido p) { return p == Pedido::Senha ? "Passphrase" : "RootConfirmation"; }

std::string nomePedido(const ::testing::TestParamInfo<Pedido>& i) { return nome(i.param); }

class PerguntasDoHospedeiro : public ChamadasHospedeiroTest {
protected:
    // What the asker got: nullopt when the answer let the operation go on,
    // else the code it failed with.
    std::optional<CryptErrc> perguntar(Pedido pedido) {
        try {
            if (pedido == Pedido::Senha) KeyProvider::acquire(certificado);
            else CertificateStore::open(StoreScope::CurrentUser, "ROOT").add(raiz, AddDisposition::New);
            return std::nullopt;
        } catch (const CryptError& e) {
            return e.code();
        }
    }
    // What a cancelled or refused question gives: never a passphrase tried.
    static CryptErrc recusa(Pedido pedido) {
        return pedido == Pedido::Senha ? CryptErrc::Cancelled : CryptErrc::RootNotConfirmed;
    }
    static Roteiro::Acao aceitar(Pedido pedido) {
        return pedido == Pedido::Senha ? digitarEConfirmar("senha-da-chave-4417") : botao("btnSim");
    }
    bool raizAdicionada() const {
        return static_cast<bool>(CertificateStore::open(StoreScope::CurrentUser, "ROOT").findBySha1(raiz.sha1()));
    }

    CertificateContext certificado = comChaveCifrada();
    CertificateContext raiz = CertificateContext::fromFile(pki("root-ca.der"));
};

void esperarAte(const std::atomic<bool>& feito) {
    QElapsedTimer relogio;
    relogio.start();
    while (!feito && relogio.elapsed() < 10000) QTest::qWait(20);
}

// Work whose wait the person gave up ("Cancelar") and which only then comes
// to its question: answered as cancelled at once, no window shown, whether
// the window's loop still runs or the program is ending and its main thread
// waits for that work (aguardarTarefasPendentes, which runs no events).
enum class Depois { LacoSegue, FimDoPrograma };

struct Desistida {
    bool respondida = false;
    std::optional<CryptErrc> resposta;  // what `pergunta` gave
};

// A task whose work, still on its way (the authority's address, the
// request), puts `pergunta` only once its wait was given up: the task is
// cancelled and dropped, its thread kept aside. Then, after the window's
// loop has run until the answer came (LacoSegue) or at once, the program's
// end waits for that work, under a watchdog.
Desistida perguntaDesistida(const std::function<std::optional<CryptErrc>()>& pergunta, Depois depois,
                            const char* espera) {
    std::atomic<bool> respondida{false};
    std::optional<CryptErrc> resposta;
    auto tarefa = std::make_unique<Tarefa>([&](ControleTarefa& controle) {
        while (!controle.cancelado()) std::this_thread::sleep_for(1ms);
        resposta = pergunta();
        respondida = true;
        return ResultadoTarefa{DesfechoTarefa::Sucesso, 1, {}};
    });
    tarefa->start();
    tarefa->cancel();
    tarefa.reset();
    if (depois == Depois::LacoSegue) esperarAte(respondida);
    {
        Vigia vigia(10s, espera);
        aguardarTarefasPendentes();
    }
    return {respondida.load(), resposta};
}

struct CasoDesistido {
    Pedido pedido;
    Depois depois;
};

class TrabalhoDesistido : public PerguntasDoHospedeiro, public ::testing::WithParamInterface<CasoDesistido> {};

TEST_P(TrabalhoDesistido, IsAnsweredCancelledWithoutAWindowAndNeverHoldsTheEnd) {
    const Pedido pedido = GetParam().pedido;
    Roteiro roteiro({aceitar(pedido)});  // would answer, were a window shown
    const Desistida d = perguntaDesistida([&] { return perguntar(pedido); }, GetParam().depois,
                                          "the wait for given-up work that has a question");
    ASSERT_TRUE(d.respondida);
    EXPECT_EQ(d.resposta, recusa(pedido));
    EXPECT_TRUE(roteiro.vistos.empty()) << "a window was shown: " << roteiro.vistos[0].nome.toStdString();
    EXPECT_FALSE(raizAdicionada());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TrabalhoDesistido,
    ::testing::Values(CasoDesistido{Pedido::Senha, Depois::LacoSegue}, CasoDesistido{Pedido::Raiz, Depois::LacoSegue},
                      CasoDesistido{Pedido::Senha, Depois::FimDoPrograma},
                      CasoDesistido{Pedido::Raiz, Depois::FimDoPrograma}),
    [](const ::testing::TestParamInfo<CasoDesistido>& i) {
        return std::string(nome(i.param.pedido)) +
               (i.param.depois == Depois::LacoSegue ? "WhileTheLoopRuns" : "AtTheProgramsEnd");
    });

// At the program's end the main thread waits for given-up work and runs no
// events: a question another thread puts to it meanwhile is answered as
// cancelled, and the end goes on.
class PerguntaNoFim : public PerguntasDoHospedeiro, public ::testing::WithParamInterface<Pedido> {};

TEST_P(PerguntaNoFim, FromAnotherThreadWhileTheMainThreadWaitsIsAnsweredCancelled) {
    Roteiro roteiro({aceitar(GetParam())});
    std::atomic<bool> respondida{false};
    std::optional<CryptErrc> resposta;
    // Given-up work that returns only once the other thread has its answer,
    // so the main thread's wait covers the question.
    auto tarefa = std::make_unique<Tarefa>([&](ControleTarefa&) {
        while (!respondida) std::this_thread::sleep_for(1ms);
        return ResultadoTarefa{DesfechoTarefa::Sucesso, 1, {}};
    });
    tarefa->start();
    tarefa.reset();
    std::thread outra([&] {
        resposta = perguntar(GetParam());
        respondida = true;
    });
    {
        Vigia vigia(10s, "the wait at the program's end while another thread asks");
        aguardarTarefasPendentes();
    }
    outra.join();
    EXPECT_EQ(resposta, recusa(GetParam()));
    EXPECT_TRUE(roteiro.vistos.empty()) << "a window was shown: " << roteiro.vistos[0].nome.toStdString();
    EXPECT_FALSE(raizAdicionada());
}

INSTANTIATE_TEST_SUITE_P(Pedidos, PerguntaNoFim, ::testing::Values(Pedido::Senha, Pedido::Raiz), nomePedido);

// Work that goes on (not given up) still asks the person, from its own
// thread, in the window on the main thread.
class TrabalhoEmCurso : public PerguntasDoHospedeiro, public ::testing::WithParamInterface<Pedido> {};

TEST_P(TrabalhoEmCurso, ItsQuestionStillReachesThePerson) {
    Roteiro roteiro({aceitar(GetParam())});
    std::atomic<bool> respondida{false};
    std::optional<CryptErrc> resposta = CryptErrc::Internal;
    Tarefa tarefa([&](ControleTarefa&) {
        resposta = perguntar(GetParam());
        respondida = true;
        return ResultadoTarefa{DesfechoTarefa::Sucesso, 1, {}};
    });
    tarefa.start();
    esperarAte(respondida);
    tarefa.aguardar();
    ASSERT_TRUE(respondida);
    EXPECT_EQ(resposta, std::nullopt);
    ASSERT_EQ(roteiro.vistos.size(), 1u);
    EXPECT_EQ(roteiro.vistos[0].nome,
              GetParam() == Pedido::Senha ? QStringLiteral("frmPIN") : QStringLiteral("frmConfirmaRaiz"));
    EXPECT_EQ(raizAdicionada(), GetParam() == Pedido::Raiz);
}

INSTANTIATE_TEST_SUITE_P(Pedidos, TrabalhoEmCurso, ::testing::Values(Pedido::Senha, Pedido::Raiz), nomePedido);

// Once the application's loop has ended nobody is there to answer: a
// question, on the main thread or from another one, is answered as
// cancelled without a window, even where events are still run.
class DepoisDoLaco : public PerguntasDoHospedeiro, public ::testing::WithParamInterface<Pedido> {};

TEST_P(DepoisDoLaco, AQuestionIsAnsweredCancelledWithoutAWindow) {
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QApplication::exec();
    Roteiro roteiro({aceitar(GetParam()), aceitar(GetParam())});
    EXPECT_EQ(perguntar(GetParam()), recusa(GetParam()));
    std::atomic<bool> respondida{false};
    std::optional<CryptErrc> resposta;
    std::thread outra([&] {
        resposta = perguntar(GetParam());
        respondida = true;
    });
    esperarAte(respondida);
    outra.join();
    EXPECT_EQ(resposta, recusa(GetParam()));
    EXPECT_TRUE(roteiro.vistos.empty()) << "a window was shown: " << roteiro.vistos[0].nome.toStdString();
    EXPECT_FALSE(raizAdicionada());
}

INSTANTIATE_TEST_SUITE_P(Pedidos, DepoisDoLaco, ::testing::Values(Pedido::Senha, Pedido::Raiz), nomePedido);

// A token's PIN asked by given-up work is cancelled unasked and spends none
// of the card's tries: the person's next entry is the first the card sees
// (no "wrong PIN", no "few tries left" on its window).
TEST_F(ChamadasHospedeiroTest, TokenPinOfGivenUpWorkSpendsNoTryOfTheCard) {
    if (!fs::exists(orv::crypt::testing::SoftHsmModule)) GTEST_SKIP() << "SoftHSM2 is not installed";
    orv::crypt::testing::SoftToken token(arvore, "Cartao Desistido", "pin-certo-3183");
    const CertificateContext certificado = certificadoNoCartao(token, "pin-certo-3183", "TITULAR DESISTIDO", "4243");
    {
        Roteiro roteiro({digitarEConfirmar("pin-certo-3183")});  // would answer, were a window shown
        const Desistida d = perguntaDesistida(
            [&]() -> std::optional<CryptErrc> {
                try {
                    KeyProvider::acquire(certificado);
                    return std::nullopt;
                } catch (const CryptError& e) {
                    return e.code();
                }
            },
            Depois::LacoSegue, "the wait for given-up work that needs a token's PIN");
        EXPECT_EQ(d.resposta, CryptErrc::Cancelled);
        EXPECT_TRUE(roteiro.vistos.empty()) << "a window was shown: " << roteiro.vistos[0].nome.toStdString();
    }
    Roteiro roteiro({digitarEConfirmar("pin-certo-3183")});
    PrivateKey k = KeyProvider::acquire(certificado);
    EXPECT_TRUE(k.matches(certificado));
    ASSERT_EQ(roteiro.vistos.size(), 1u);
    EXPECT_FALSE(roteiro.vistos[0].situacaoVisivel) << roteiro.vistos[0].situacao.toStdString();
}

// The sentence of each tries state, and the passphrase wording of a key file.
struct CasoSituacao {
    DadosPIN::Tentativas tentativas;
    bool errada;
    QString esperado;
};

class SituacaoPIN : public ::testing::TestWithParam<CasoSituacao> {};

TEST_P(SituacaoPIN, OneLineSaysWhatTheCardSaid) {
    const TextosPIN t;
    DadosPIN d;
    d.token = QStringLiteral("Cartao");
    d.serial = QStringLiteral("77AB");
    d.certificado = QStringLiteral("FULANO:12345678900");
    d.tentativas = GetParam().tentativas;
    d.respostaErrada = GetParam().errada;
    DialogoPIN janela(d, t);
    EXPECT_EQ(janela.lblSituacao->text(), GetParam().esperado);
    EXPECT_EQ(janela.lblSituacao->isVisibleTo(&janela), !GetParam().esperado.isEmpty());
    EXPECT_EQ(janela.lblPedido->text(), t.pedidoToken.arg(QStringLiteral("Cartao"), QStringLiteral("77AB"),
                                                          QStringLiteral("FULANO:12345678900")));
    EXPECT_FALSE(janela.btnOK->isEnabled());
    QTest::keyClicks(janela.edtPIN, QStringLiteral("1234"));
    EXPECT_TRUE(janela.btnOK->isEnabled());
    EXPECT_EQ(janela.tomarResposta(), QByteArray("1234"));
    EXPECT_TRUE(janela.edtPIN->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Estados, SituacaoPIN,
    ::testing::Values(CasoSituacao{DadosPIN::Tentativas::Desconhecidas, false, QString()},
                      CasoSituacao{DadosPIN::Tentativas::Desconhecidas, true, TextosPIN{}.pinErrado},
                      CasoSituacao{DadosPIN::Tentativas::Poucas, true, TextosPIN{}.pinErrado + QLatin1Char('\n') +
                                                                           TextosPIN{}.poucasTentativas},
                      CasoSituacao{DadosPIN::Tentativas::Ultima, false, TextosPIN{}.ultimaTentativa}));

}  // namespace
}  // namespace orv::ui
