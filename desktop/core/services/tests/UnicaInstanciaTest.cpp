// Single instance: the frame as a table, a running instance answering a raw
// client, and two real processes started at once (with and without a socket
// file left by a killed instance).

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include "desktop/core/services/QuadroUnicaInstancia.h"
#include "desktop/core/services/UnicaInstancia.h"
#include "platform/os/Process.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::desktop {
namespace {

namespace fs = std::filesystem;

// ---- the frame ----

struct CasoDados {
    const char* nome;
    std::string dados;
    std::optional<std::vector<std::string>> esperado;
};

class DadosUnicaInstancia : public ::testing::TestWithParam<CasoDados> {};

TEST_P(DadosUnicaInstancia, Argumentos) {
    const CasoDados& c = GetParam();
    EXPECT_EQ(lerArgumentos(c.dados.data(), c.dados.size()), c.esperado);
}

using V = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Tabela, DadosUnicaInstancia,
    ::testing::Values(
        CasoDados{"CaminhoEDois", std::string("/tmp/a b.pdf\0" "2\0\0", 17), V{"/tmp/a b.pdf", "2"}},
        CasoDados{"Nenhum", std::string("\0", 1), V{}},
        CasoDados{"VazioEncerra", std::string("a\0\0b\0\0", 6), V{"a"}},
        CasoDados{"SemTerminador", std::string("abc", 3), std::nullopt},
        CasoDados{"SemNulFinal", std::string("abc\0", 4), std::nullopt},
        CasoDados{"BlocoVazio", std::string(), std::nullopt},
        CasoDados{"Utf8", std::string("Ação.pdf\0\0", 12), V{"Ação.pdf"}}),
    [](const ::testing::TestParamInfo<CasoDados>& i) { return std::string(i.param.nome); });

TEST(QuadroUnicaInstancia, TamanhoEOCaminhoMaisQuatro) {
    const std::string caminho = "/home/u/contrato.pdf";
    const std::string dados = montarDados({caminho, "2"});
    EXPECT_EQ(dados.size(), caminho.size() + 4);
    const std::string q = montarQuadro(kMensagemCopiaDados, 666, dados);
    ASSERT_EQ(q.size(), kTamanhoCabecalho + dados.size());
    const CabecalhoQuadro c = lerCabecalho(reinterpret_cast<const unsigned char*>(q.data()));
    EXPECT_EQ(c.mensagem, 74u);
    EXPECT_EQ(c.identificador, 666);
    EXPECT_EQ(c.tamanho, dados.size());
}

// ---- a running instance and a raw client ----

// Connects to `caminho`, sends `bytes` and reads one 4-byte answer (-1: none, the connection closed).
std::int32_t enviarCru(const fs::path& caminho, const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, caminho.c_str(), sizeof a.sun_path - 1);
    std::int32_t resposta = -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        unsigned char r[4];
        std::size_t lidos = 0;
        while (lidos < 4) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) break;
            const ssize_t n = ::recv(fd, r + lidos, 4 - lidos, 0);
            if (n <= 0) break;
            lidos += static_cast<std::size_t>(n);
        }
        if (lidos == 4) resposta = lerResposta(r);
    }
    ::close(fd);
    return resposta;
}

class UnicaInstanciaTest : public ::testing::Test {
protected:
    UnicaInstanciaTest() { arvore.set("ORVSIGNER_RUNTIME_DIR", arvore.root() / "run"); }
    testing::TempStateTree arvore;
};

TEST_F(UnicaInstanciaTest, PrimeiraEscutaNumSocketSoDoUsuario) {
    TOrvSignerUnicaInstancia instancia;
    ASSERT_TRUE(instancia.isPrimeiraInstancia({}));
    ASSERT_TRUE(instancia.isEscutando());
    EXPECT_EQ(instancia.caminhoSocket(), arvore.root() / "run" / "OrvSigner.UnicaInstancia.1");
    struct stat st {};
    ASSERT_EQ(::lstat((arvore.root() / "run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(instancia.caminhoSocket().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
}

struct CasoQuadro {
    const char* nome;
    std::string quadro;
    std::int32_t resposta;
    int parametros;  // OnParametro calls expected
};

class UnicaInstanciaQuadros : public UnicaInstanciaTest, public ::testing::WithParamInterface<CasoQuadro> {};

TEST_P(UnicaInstanciaQuadros, RespostaDoReceptor) {
    const CasoQuadro& c = GetParam();
    TOrvSignerUnicaInstancia instancia;
    ASSERT_TRUE(instancia.isPrimeiraInstancia({}));
    std::vector<std::string> recebidos;
    instancia.OnParametro = [&](const std::string& p) { recebidos.push_back(p); };
    instancia.liberarEntregas();
    auto resposta = std::async(std::launch::async, [&] { return enviarCru(instancia.caminhoSocket(), c.quadro); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return resposta.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                15000));
    EXPECT_EQ(resposta.get(), c.resposta);
    // Delivered from the event loop after the answer; the count is checked
    // below, whether or not the wait saw it.
    (void)QTest::qWaitFor([&] { return static_cast<int>(recebidos.size()) >= c.parametros; }, 2000);
    QTest::qWait(50);
    EXPECT_EQ(static_cast<int>(recebidos.size()), c.parametros);
}

std::string cabecalhoGrande() {
    std::string q = montarQuadro(kMensagemCopiaDados, 666, std::string());
    const std::uint32_t grande = kTamanhoMaximoDados + 1;
    std::memcpy(q.data() + 8, &grande, 4);  // little-endian host
    return q;
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, UnicaInstanciaQuadros,
    ::testing::Values(
        CasoQuadro{"Aceita", montarQuadro(kMensagemCopiaDados, 666, montarDados({"/tmp/x.pdf", "2"})), 1, 2},
        CasoQuadro{"IdentificadorZeroRecusado", montarQuadro(kMensagemCopiaDados, 0, montarDados({"a"})), 0, 0},
        CasoQuadro{"SemTerminadorRecusado", montarQuadro(kMensagemCopiaDados, 666, std::string("abc", 3)), 0, 0},
        CasoQuadro{"VazioEncerraEAceita", montarQuadro(kMensagemCopiaDados, 666, montarDados({"a", "", "b"})), 1, 1},
        CasoQuadro{"GrandeDemaisRecusado", cabecalhoGrande(), 0, 0},
        CasoQuadro{"MensagemDesconhecida", montarQuadro(5, 666, std::string()), 0, 0}),
    [](const ::testing::TestParamInfo<CasoQuadro>& i) { return std::string(i.param.nome); });

TEST_F(UnicaInstanciaTest, PedidoDeRestauracaoEmiteSinal) {
    TOrvSignerUnicaInstancia instancia;
    ASSERT_TRUE(instancia.isPrimeiraInstancia({}));
    QSignalSpy espiao(&instancia, &TUnicaInstancia::restauracaoPedida);
    instancia.liberarEntregas();
    auto resposta = std::async(std::launch::async, [&] {
        return enviarCru(instancia.caminhoSocket(), montarQuadro(kMensagemRestaurar, 666, std::string()));
    });
    ASSERT_TRUE(espiao.wait(10000));
    EXPECT_EQ(resposta.get(), 1);
}

// Runs a loop (the program's main loop) until `pronto` holds; false past `limiteMs`.
bool rodarLacoAte(const std::function<bool()>& pronto, int limiteMs) {
    QEventLoop laco;
    QTimer espia;
    QObject::connect(&espia, &QTimer::timeout, &laco, [&] {
        if (pronto()) laco.quit();
    });
    espia.start(10);
    QTimer::singleShot(limiteMs, &laco, [&laco] { laco.exit(1); });
    return laco.exec() == 0;
}

template <typename T>
bool pronto(const std::future<T>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// What the program does with a file may show a dialog (a nested loop). The
// sender has had its answer before that, and its connection ends while the
// dialog is open; a hand-over that comes meanwhile is answered at once and
// delivered only once the dialog is gone.
TEST_F(UnicaInstanciaTest, EntregaDepoisDaRespostaEForaDoDialogo) {
    TOrvSignerUnicaInstancia instancia;
    ASSERT_TRUE(instancia.isPrimeiraInstancia({}));
    const fs::path socket = instancia.caminhoSocket();
    auto quadro = [](const std::string& arquivo) {
        return montarQuadro(kMensagemCopiaDados, 666, montarDados({arquivo}));
    };
    std::vector<std::string> recebidos;
    std::future<std::int32_t> primeira, segunda;
    bool primeiraRespondidaAntes = false;
    std::vector<std::string> durante;
    instancia.OnParametro = [&](const std::string& p) {
        recebidos.push_back(p);
        if (p != "a.p7s") return;
        primeiraRespondidaAntes = rodarLacoAte([&] { return pronto(primeira); }, 15000) && primeira.get() == 1;
        // The dialog: open until a second start has come, had its answer and gone.
        segunda = std::async(std::launch::async, [&] { return enviarCru(socket, quadro("b.p7s")); });
        rodarLacoAte([&] { return pronto(segunda); }, 15000);
        rodarLacoAte([] { return false; }, 200);  // the closed connections are dealt with in here
        durante = recebidos;
    };
    instancia.liberarEntregas();
    primeira = std::async(std::launch::async, [&] { return enviarCru(socket, quadro("a.p7s")); });
    ASSERT_TRUE(rodarLacoAte([&] { return recebidos.size() == 2; }, 30000));
    EXPECT_TRUE(primeiraRespondidaAntes);
    EXPECT_EQ(durante, std::vector<std::string>{"a.p7s"});
    EXPECT_EQ(recebidos, (std::vector<std::string>{"a.p7s", "b.p7s"}));
    EXPECT_EQ(segunda.get(), 1);
}

// ---- two real processes ----

struct Saidas {
    std::string a, b;
};

Saidas executarDois(const std::vector<std::string>& argsA, const std::vector<std::string>& argsB) {
    auto rodar = [](std::vector<std::string> argv) {
        std::string saida;
        const int codigo = os::runCapture(argv, &saida, std::chrono::seconds(60));
        return std::to_string(codigo) + ":" + saida;
    };
    std::vector<std::string> a{ORV_AUXILIAR_UNICA_INSTANCIA}, b{ORV_AUXILIAR_UNICA_INSTANCIA};
    a.insert(a.end(), argsA.begin(), argsA.end());
    b.insert(b.end(), argsB.begin(), argsB.end());
    auto fa = std::async(std::launch::async, rodar, a);
    auto fb = std::async(std::launch::async, rodar, b);
    return {fa.get(), fb.get()};
}

void verificarEntrega(const Saidas& s, const std::string& entregaDeA, const std::string& entregaDeB) {
    // Either may win the race: exactly one is first and receives the other's arguments.
    const bool aPrimeira = s.a.rfind("0:PRIMEIRA\n", 0) == 0;
    const bool bPrimeira = s.b.rfind("0:PRIMEIRA\n", 0) == 0;
    ASSERT_NE(aPrimeira, bPrimeira) << s.a << "\n---\n" << s.b;
    const std::string& primeira = aPrimeira ? s.a : s.b;
    const std::string& segunda = aPrimeira ? s.b : s.a;
    EXPECT_EQ(segunda, "0:SEGUNDA\n");
    EXPECT_EQ(primeira, "0:PRIMEIRA\n" + (aPrimeira ? entregaDeB : entregaDeA) + "RESTAURAR\n");
}

TEST_F(UnicaInstanciaTest, DoisProcessosAoMesmoTempo) {
    const Saidas s = executarDois({"/tmp/contrato assinado.pdf", "2"}, {"/tmp/nota.xml", "1"});
    verificarEntrega(s, "PARAM /tmp/contrato assinado.pdf\nPARAM 2\n", "PARAM /tmp/nota.xml\nPARAM 1\n");
}

TEST_F(UnicaInstanciaTest, SocketDeixadoPorProcessoMorto) {
    // A process that listened on the name and was killed leaves its socket file behind.
    const fs::path caminho = TOrvSignerUnicaInstancia().caminhoSocket();
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, caminho.c_str(), sizeof a.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) ::_exit(1);
        ::raise(SIGKILL);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(estado));
    ASSERT_TRUE(fs::exists(caminho));

    const Saidas s = executarDois({"a.p7s"}, {"b.p7s"});
    // A relative name arrives made absolute against the sender's folder.
    const std::string pasta = fs::current_path().string();
    verificarEntrega(s, "PARAM " + pasta + "/a.p7s\n", "PARAM " + pasta + "/b.p7s\n");
}

TEST_F(UnicaInstanciaTest, SegundaSemArgumentosSoPedeRestauracao) {
    const Saidas s = executarDois({}, {});
    verificarEntrega(s, "", "");
}

// ---- a relative file name, the start-up and a signal ----

struct CasoCaminho {
    const char* nome;
    std::string dado;      // as typed; "@" stands for the sender's folder
    std::string esperado;  // "@" as above, "^" its parent
};

class CaminhoDoRemetente : public ::testing::TestWithParam<CasoCaminho> {};

// What a later start hands over names the file it was given in its own
// folder: the running instance's folder is another.
TEST_P(CaminhoDoRemetente, FicaAbsolutoContraAPastaDeQuemEnvia) {
    testing::TempStateTree arvore;
    const fs::path raiz = fs::canonical(arvore.root());
    const fs::path pasta = raiz / "B" / "sub";
    fs::create_directories(pasta);
    auto trocar = [&](std::string s) {
        if (const auto i = s.find('@'); i != std::string::npos) s.replace(i, 1, pasta.string());
        if (const auto i = s.find('^'); i != std::string::npos) s.replace(i, 1, pasta.parent_path().string());
        return s;
    };
    EXPECT_EQ(caminhoAbsoluto(trocar(GetParam().dado), pasta), trocar(GetParam().esperado));
    // The command after the file is never a path.
    EXPECT_EQ(comArquivoAbsoluto({trocar(GetParam().dado), "1"}, pasta),
              (std::vector<std::string>{trocar(GetParam().esperado), "1"}));
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, CaminhoDoRemetente,
    ::testing::Values(CasoCaminho{"Relativo", "contrato.txt", "@/contrato.txt"},
                      CasoCaminho{"PontoBarra", "./contrato.txt", "@/contrato.txt"},
                      CasoCaminho{"PastaAcima", "../contrato.txt", "^/contrato.txt"},
                      CasoCaminho{"Absoluto", "/srv/docs/contrato.txt", "/srv/docs/contrato.txt"},
                      CasoCaminho{"ComEspacos", "meu contrato assinado.pdf.p7s", "@/meu contrato assinado.pdf.p7s"},
                      CasoCaminho{"SubpastaRelativa", "docs/./a b.pdf", "@/docs/a b.pdf"},
                      CasoCaminho{"Vazio", "", ""}),
    [](const ::testing::TestParamInfo<CasoCaminho>& i) { return std::string(i.param.nome); });

// A real later start, from another folder, with a relative name: the first
// instance receives the file of the sender's folder.
TEST_F(UnicaInstanciaTest, SegundaDeOutraPastaEntregaCaminhoAbsoluto) {
    TOrvSignerUnicaInstancia instancia;
    ASSERT_TRUE(instancia.isPrimeiraInstancia({}));
    std::vector<std::string> recebidos;
    instancia.OnParametro = [&](const std::string& p) { recebidos.push_back(p); };
    instancia.liberarEntregas();
    const fs::path b = fs::canonical(arvore.root()) / "B";
    fs::create_directories(b);
    std::string saida;
    auto segunda = std::async(std::launch::async, [&] {
        // A shell moves into B first: the start's folder is B.
        return os::runCapture({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" \"meu contrato.txt\" 0", "sh", b.string(),
                               ORV_AUXILIAR_UNICA_INSTANCIA},
                              &saida, std::chrono::seconds(30));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pronto(segunda); }, 30000));
    EXPECT_EQ(segunda.get(), 0) << saida;
    EXPECT_EQ(saida, "SEGUNDA\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return recebidos.size() == 2; }, 5000));
    EXPECT_EQ(recebidos, (std::vector<std::string>{(b / "meu contrato.txt").string(), "0"}));
}

// While the program is starting (a start-up dialog open, no main window
// yet), hand-overs are answered and held; once the window takes them they
// all come, in the order they came.
TEST_F(UnicaInstanciaTest, EntregasRetidasAteAJanelaTomarEDepoisEmOrdem) {
    TOrvSignerUnicaInstancia instancia;
    ASSERT_TRUE(instancia.isPrimeiraInstancia({}));
    std::vector<std::string> recebidos;
    instancia.OnParametro = [&](const std::string& p) { recebidos.push_back(p); };
    QObject::connect(&instancia, &TUnicaInstancia::restauracaoPedida, [&] { recebidos.push_back("RESTAURAR"); });
    const fs::path socket = instancia.caminhoSocket();
    // The start-up dialog's own loop runs while the files come.
    for (const char* arquivo : {"/docs/a.p7s", "/docs/b.pdf", "/docs/c.txt"}) {
        auto resposta = std::async(std::launch::async, [&] {
            return enviarCru(socket, montarQuadro(kMensagemCopiaDados, 666, montarDados({arquivo})));
        });
        ASSERT_TRUE(rodarLacoAte([&] { return pronto(resposta); }, 15000));
        EXPECT_EQ(resposta.get(), 1) << arquivo;
    }
    auto restaurar = std::async(std::launch::async, [&] {
        return enviarCru(socket, montarQuadro(kMensagemRestaurar, 666, std::string()));
    });
    ASSERT_TRUE(rodarLacoAte([&] { return pronto(restaurar); }, 15000));
    EXPECT_EQ(restaurar.get(), 1);
    rodarLacoAte([] { return false; }, 300);
    EXPECT_TRUE(recebidos.empty());
    EXPECT_EQ(instancia.entregasPendentes(), 4u);

    instancia.liberarEntregas();
    ASSERT_TRUE(rodarLacoAte([&] { return recebidos.size() == 4; }, 5000));
    EXPECT_EQ(recebidos, (std::vector<std::string>{"/docs/a.p7s", "/docs/b.pdf", "/docs/c.txt", "RESTAURAR"}));
    EXPECT_EQ(instancia.entregasPendentes(), 0u);
}

// A later start waiting for an answer that does not come (the running
// instance is stuck) stops waiting as soon as it is asked to (a signal).
TEST_F(UnicaInstanciaTest, EsperaDaSegundaInterrompida) {
    const fs::path caminho = TOrvSignerUnicaInstancia().caminhoSocket();
    // A "running instance" that accepts and never answers.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, caminho.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 4), 0);

    TOrvSignerUnicaInstancia segunda;
    const auto inicio = std::chrono::steady_clock::now();
    segunda.interromper = [&] { return std::chrono::steady_clock::now() - inicio > std::chrono::milliseconds(300); };
    EXPECT_EQ(segunda.verificarInstancia({"/docs/a.p7s"}), TUnicaInstancia::Resultado::Interrompida);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2));
    ::close(fd);
}

}  // namespace
}  // namespace orv::desktop
