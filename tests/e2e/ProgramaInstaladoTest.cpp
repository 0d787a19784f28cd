// The installed OrvSigner started the ways a person starts it: with no
// argument, with a file of each kind, with each command of the command line,
// from the file manager's menu (orv-menu-host playing the file manager), and
// driven through its main window's menus. Each run answers its dialogs from a
// script (ORVSIGNER_ROTEIRO_UI), which also draws the main window and writes
// what it shows; the outputs are judged by openssl.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>

#include <future>
#include <memory>
#include <set>
#include <sstream>

#include "JanelasX.h"
#include "ProgramaInstalado.h"
#include "platform/os/testing/Regex.h"
#include "timestamp-server/testing/LoopbackTsa.h"

namespace orv::e2e {
namespace {

using orv::tspk::testing::LoopbackTsa;
using orv::tspk::testing::TsaOptions;

// The main window drawn into `png` (what it shows into png.txt), then closed.
std::string passosCapturaEFim(const fs::path& png) {
    return "window fPrincipal capture:\"" + png.string() + "\"\nwindow fPrincipal close\n";
}

// ---------------------------------------------------------------------------
// The installed tree.

class Instalacao : public ProgramaInstalado {};

TEST_F(Instalacao, ThePrefixHoldsAProgramNotABuild) {
    const fs::path p = prefixo();
    EXPECT_FALSE(fs::exists(p / "include")) << "headers installed";
    for (const auto& e : fs::recursive_directory_iterator(p)) {
        EXPECT_NE(e.path().extension(), ".a") << "static archive installed: " << e.path();
        EXPECT_NE(e.path().extension(), ".h") << "header installed: " << e.path();
    }
    // bin/ holds commands: executables, or links to the program folder's.
    std::set<std::string> comandos;
    for (const auto& e : fs::directory_iterator(p / "bin")) {
        comandos.insert(e.path().filename().string());
        const fs::path alvo = fs::canonical(e.path());
        EXPECT_TRUE(fs::is_regular_file(alvo)) << e.path();
        EXPECT_NE(fs::status(alvo).permissions() & fs::perms::owner_exec, fs::perms::none) << e.path() << " is no command";
    }
    for (const char* c : {"OrvSigner", "OrvServicoLCR", "orv-certutil", "orv-script", "orv-regsvr", "orv-menu-host"})
        EXPECT_TRUE(comandos.count(c)) << c << " missing from bin/";
    // The program folder: the programs, the servers and the files they read.
    fs::path pasta;
    for (const auto& e : fs::directory_iterator(p))
        if (e.path().filename().string().rfind("lib", 0) == 0 && fs::exists(e.path() / "orvsigner"))
            pasta = e.path() / "orvsigner";
    ASSERT_FALSE(pasta.empty()) << "no program folder under " << p;
    EXPECT_EQ(fs::canonical(p / "bin" / "OrvSigner").parent_path(), fs::canonical(pasta));
    for (const char* f : {"OrvSigner", "OrvServicoLCR", "orv-signer-captura", "OrvSignerCOM.so", "OrvTSPKCom.so",
                          "OrvClienteHTTP.so", "OrvSignerMenuContext.so", "OrvSigner.ini", "OrvSincronizer.ini",
                          "settings.ini", "certificadosICPBrasil.cer", "componentes.sha256"})
        EXPECT_TRUE(fs::exists(pasta / f)) << f << " missing from the program folder";
    EXPECT_TRUE(fs::exists(p / "libexec" / "orvsigner" / "orv-demo-tsa"));
    EXPECT_TRUE(fs::exists(p / "share" / "applications" / "orvsigner.desktop"));
}

// The first start of a new user: the settings files copied into the
// settings folder, nothing written beside the commands or the program.
TEST_F(Instalacao, AFirstStartWritesSettingsOnlyIntoTheSettingsFolder) {
    auto listar = [](const fs::path& pasta) {
        std::set<std::string> v;
        for (const auto& e : fs::recursive_directory_iterator(pasta)) v.insert(e.path().string());
        return v;
    };
    const auto antes = listar(prefixo());
    const fs::path png = raiz() / "principal.png";
    roteiro(passosCapturaEFim(png));
    const Execucao r = orvSigner({});
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    EXPECT_EQ(listar(prefixo()), antes) << "the first start wrote into the prefix";
    for (const char* f : {"OrvSigner.ini", "OrvSincronizer.ini", "settings.ini"}) {
        ASSERT_TRUE(fs::exists(configuracao() / f)) << f << " not copied to the settings folder";
        EXPECT_EQ(fs::status(configuracao() / f).permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none)
            << f;
    }
}

// ---------------------------------------------------------------------------
// Starting the program.

class Inicio : public ProgramaInstalado {};

TEST_F(Inicio, WithoutArgumentsTheMainWindowShowsTheFolderTab) {
    const fs::path png = raiz() / "principal.png";
    roteiro(passosCapturaEFim(png));
    const Execucao r = orvSigner({});
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    EXPECT_TRUE(roteiroCumprido(log()));
    ASSERT_TRUE(fs::exists(png)) << log();
    const std::string tela = ler(png.string() + ".txt");
    EXPECT_TRUE(contem(tela, "window fPrincipal:")) << tela;
    EXPECT_TRUE(contem(tela, "tab pagecontrolPrincipal: Diret\xC3\xB3rio [current]")) << tela;
    EXPECT_TRUE(contem(tela, "button btnAssina: Assinar")) << tela;
}

struct CasoArquivo {
    const char* nome;
    const char* arquivo;     // the file given on the command line
    bool comandoZero;        // "0" after the file
    const char* naAba;       // the tab's caption
    const char* naTela;      // a line the window shows of the file
};

// gtest prints a case by its name, so the test names stay readable.
void PrintTo(const CasoArquivo& c, std::ostream* os) { *os << c.nome; }

class AbrirArquivo : public ProgramaInstalado, public ::testing::WithParamInterface<CasoArquivo> {
protected:
    fs::path preparar(const std::string& nome) {
        const fs::path p = casa() / nome;
        if (nome == "contrato.txt.p7s") {
            gravar(casa() / "contrato.txt", "Contrato de teste assinado.\n");
            assinarComOpenssl(casa() / "contrato.txt", p);
        } else if (nome == "relatorio.pdf") {
            gravarPdf(p, "Relatorio de teste");
        } else if (nome == "foto.png") {
            gravarPng(p);
        } else {
            gravar(p, "Nota de teste: primeira linha.\n");
        }
        return p;
    }
};

TEST_P(AbrirArquivo, TheMainWindowShowsTheFile) {
    const CasoArquivo& c = GetParam();
    const fs::path arquivo = preparar(c.arquivo);
    const fs::path png = raiz() / "principal.png";
    roteiro("wait 500\n" + passosCapturaEFim(png));
    std::vector<std::string> argumentos{arquivo.string()};
    if (c.comandoZero) argumentos.push_back("0");
    const Execucao r = orvSigner(argumentos);
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    EXPECT_TRUE(roteiroCumprido(log()));
    ASSERT_TRUE(fs::exists(png.string() + ".txt")) << log();
    const std::string tela = ler(png.string() + ".txt");
    EXPECT_TRUE(contem(tela, std::string("tab pagecontrolPrincipal: ") + c.naAba + " [current]")) << tela;
    EXPECT_TRUE(contem(tela, c.naTela)) << tela;
}

// The same files, double-clicked in the folder tab's list as a person does
// it: the folder tab opens in the home folder, where each file lies.
TEST_P(AbrirArquivo, ADoubleClickInTheFolderTabShowsTheFile) {
    const CasoArquivo& c = GetParam();
    if (c.comandoZero) GTEST_SKIP() << "a command-line form only";
    const fs::path arquivo = preparar(c.arquivo);
    const fs::path png = raiz() / "principal.png";
    roteiro("wait 1000\n"
            "window fPrincipal lvDetalhes=\"" + arquivo.filename().string() + "\" doubleclick:lvDetalhes\n"
            "wait 1000\n" + passosCapturaEFim(png));
    const Execucao r = orvSigner({});
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    EXPECT_TRUE(roteiroCumprido(log())) << log();
    ASSERT_TRUE(fs::exists(png.string() + ".txt")) << log();
    const std::string tela = ler(png.string() + ".txt");
    EXPECT_TRUE(contem(tela, std::string("tab pagecontrolPrincipal: ") + c.naAba + " [current]")) << tela;
    EXPECT_TRUE(contem(tela, c.naTela)) << tela;
}

INSTANTIATE_TEST_SUITE_P(
    Tipos, AbrirArquivo,
    ::testing::Values(
        CasoArquivo{"Assinatura", "contrato.txt.p7s", false, "contrato.txt.p7s",
                    "item treeAssinaturas:   Assinado por "},
        CasoArquivo{"AssinaturaComandoZero", "contrato.txt.p7s", true, "contrato.txt.p7s", "Contrato de teste assinado."},
        CasoArquivo{"Pdf", "relatorio.pdf", false, "relatorio.pdf (N\xC3\xA3o assinado)", "label lbTotalPag: 1"},
        CasoArquivo{"Png", "foto.png", false, "foto.png (N\xC3\xA3o assinado)", "button bsZoomFit"},
        CasoArquivo{"Texto", "nota.txt", false, "nota.txt (N\xC3\xA3o assinado)", "Nota de teste: primeira linha."}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Inicio, ASignatureOpensWithTheSignaturesPanelFilled) {
    gravar(casa() / "contrato.txt", "Contrato de teste assinado.\n");
    assinarComOpenssl(casa() / "contrato.txt", casa() / "contrato.txt.p7s");
    const fs::path png = raiz() / "principal.png";
    roteiro("wait 500\n" + passosCapturaEFim(png));
    const Execucao r = orvSigner({(casa() / "contrato.txt.p7s").string()});
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    const std::string tela = ler(png.string() + ".txt");
    EXPECT_TRUE(contem(tela, "item treeAssinaturas: Assinaturas")) << tela;
    EXPECT_TRUE(contem(tela, "item treeAssinaturas:   Assinado por " + nomeComumIcp("icp-a1-valido"))) << tela;
    EXPECT_TRUE(contem(tela, "O documento n\xC3\xA3o foi alterado")) << tela;
    EXPECT_TRUE(contem(tela, "Contrato de teste assinado.")) << tela;
}

TEST_F(Inicio, AMissingFileOpensOnlyTheFolderTab) {
    const fs::path png = raiz() / "principal.png";
    // The missing file is said, naming it, before the window shows.
    roteiro("bsMessageForm click:OK\nwait 500\n" + passosCapturaEFim(png));
    const Execucao r = orvSigner({(casa() / "nao-existe.pdf").string()});
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    EXPECT_TRUE(roteiroCumprido(log()));
    EXPECT_TRUE(contem(log(), "label Message: Arquivo inexistente:")) << log();
    EXPECT_TRUE(contem(log(), (casa() / "nao-existe.pdf").string())) << log();
    const std::string tela = ler(png.string() + ".txt");
    EXPECT_TRUE(contem(tela, "tab pagecontrolPrincipal: Diret\xC3\xB3rio [current]")) << tela;
    EXPECT_FALSE(contem(tela, "nao-existe")) << tela;
}

// A later start (the file manager's "Abrir", a double-click on a .p7s) hands
// its file to the running window and ends at once.
TEST_F(Inicio, ALaterStartHandsItsSignatureToTheRunningWindow) {
    gravar(casa() / "contrato.txt", "Contrato entregue a janela aberta.\n");
    assinarComOpenssl(casa() / "contrato.txt", casa() / "contrato.txt.p7s");
    const fs::path png = raiz() / "principal.png";
    const fs::path antes = raiz() / "antes.png";
    // The first picture says the window is up; the second comes after the
    // hand-over.
    roteiro("window fPrincipal capture:\"" + antes.string() + "\"\n"
            "wait 4000\n" +
            passosCapturaEFim(png));
    auto primeira = std::async(std::launch::async, [this] { return orvSigner({}); });
    ASSERT_TRUE(aguardar([this] { return contem(log(), "captured fPrincipal"); }, 60s)) << log();
    const Execucao segunda = orvSigner({(casa() / "contrato.txt.p7s").string()}, 30s);
    EXPECT_EQ(segunda.codigo, 0) << segunda.saida;
    const Execucao r = primeira.get();
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    const std::string tela = ler(png.string() + ".txt");
    EXPECT_TRUE(contem(tela, "tab pagecontrolPrincipal: contrato.txt.p7s [current]")) << tela;
    EXPECT_TRUE(contem(tela, "item treeAssinaturas:   Assinado por " + nomeComumIcp("icp-a1-valido"))) << tela;
}

// ---------------------------------------------------------------------------
// A later start from another working folder, with a relative file name: the
// name means the file of the folder it was typed in, never the running
// window's folder's file of the same name.

class EntregaRelativa : public ProgramaInstalado {};

TEST_F(EntregaRelativa, TheFileOfTheLaterStartsFolderOpensInTheRunningWindow) {
    const fs::path a = casa() / "A", b = casa() / "B";
    fs::create_directories(a);
    fs::create_directories(b);
    gravar(a / "contrato.txt", "Contrato antigo da pasta A.\n");
    gravar(b / "contrato.txt", "Contrato novo da pasta B.\n");
    gravar(a / "outro.txt", "Outro de A.\n");
    const fs::path antes = raiz() / "antes.png", fim = raiz() / "fim.png";
    // Deliveries come in order: once the message about the second (missing)
    // file shows, the first file has been opened.
    roteiro("window fPrincipal capture:\"" + antes.string() + "\"\n"
            "bsMessageForm click:OK\n"
            "wait 1000\n" +
            passosCapturaEFim(fim));
    auto primeira = std::async(std::launch::async, [&] { return orvSigner({}, 120s, a); });
    ASSERT_TRUE(aguardar([this] { return contem(log(), "captured fPrincipal"); }, 60s)) << log();
    const Execucao segunda = orvSigner({"contrato.txt"}, 30s, b);
    EXPECT_EQ(segunda.codigo, 0) << segunda.saida;
    // A relative name of a file that B does not hold (A does hold one of
    // that name): said in a message naming B's path, nothing opened.
    const Execucao terceira = orvSigner({"./outro.txt"}, 30s, b);
    EXPECT_EQ(terceira.codigo, 0) << terceira.saida;
    const Execucao r = primeira.get();
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    const std::string l = log();
    EXPECT_TRUE(roteiroCumprido(l));
    EXPECT_TRUE(contem(l, "label Message: Arquivo inexistente:")) << l;
    EXPECT_TRUE(contem(l, (b / "outro.txt").string())) << l;
    const std::string tela = ler(fim.string() + ".txt");
    EXPECT_TRUE(contem(tela, "tab pagecontrolPrincipal: contrato.txt (N\xC3\xA3o assinado) [current]")) << tela;
    EXPECT_TRUE(contem(tela, "Contrato novo da pasta B.")) << tela;
    EXPECT_FALSE(contem(tela, "Contrato antigo da pasta A.")) << tela;
    EXPECT_FALSE(contem(tela, "outro.txt")) << tela;
    EXPECT_FALSE(contem(tela, "Outro de A.")) << tela;
}

// ---------------------------------------------------------------------------
// A signal (a log-out, kill) at any moment: the program ends at once with
// 128 + the signal and leaves nothing of its own in TMPDIR, whatever it was
// showing or waiting for.

class SinalNoInicio : public ProgramaInstalado {};

// The installation check found a component it cannot create (the stamp
// server unregistered in this user's registry): the repair question is open,
// held by the script, when SIGTERM comes.
TEST_F(SinalNoInicio, SigtermDuringTheStartUpRepairQuestion) {
    fs::path servidor;
    for (const auto& e : fs::directory_iterator(prefixo()))
        if (fs::exists(e.path() / "orvsigner" / "OrvTSPKCom.so")) servidor = e.path() / "orvsigner" / "OrvTSPKCom.so";
    ASSERT_FALSE(servidor.empty());
    const Execucao u = executar({ferramenta("orv-regsvr").string(), "/u", "/s", servidor.string()}, 30s);
    ASSERT_EQ(u.codigo, 0) << u.saida;
    roteiro("wait 60000\nfrmVerificaComponentesDialog reject\n");
    auto programa = std::async(std::launch::async, [this] { return orvSigner({}, 90s); });
    const Execucao r =
        sinalQuando(programa, [this] { return contem(log(), "open frmVerificaComponentesDialog"); }, SIGTERM);
    EXPECT_EQ(r.codigo, 143) << r.saida << log();
    EXPECT_LT(duracaoAposSinal(), 10s);
    EXPECT_EQ(deixadosEmTmp(), std::vector<std::string>{});
    EXPECT_FALSE(contem(log(), "captured")) << log();
}

// The command-line run's certificate chooser open: SIGHUP ends the run.
TEST_F(SinalNoInicio, SighupDuringTheCommandLineRun) {
    configurar();
    const fs::path documento = casa() / "doc.txt";
    gravar(documento, "Documento de teste.\n");
    roteiro("wait 60000\nfrmSelCertificado click:btCancelar\n");
    auto programa = std::async(std::launch::async, [&] { return orvSigner({documento.string(), "1"}, 90s); });
    const Execucao r = sinalQuando(programa, [this] { return contem(log(), "open frmSelCertificado"); }, SIGHUP);
    EXPECT_EQ(r.codigo, 128 + SIGHUP) << r.saida << log();
    EXPECT_LT(duracaoAposSinal(), 10s);
    EXPECT_EQ(deixadosEmTmp(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(documento.string() + ".p7s"));
}

// A later start waiting for a running instance that never answers: SIGINT
// ends the wait at once.
TEST_F(SinalNoInicio, SigintDuringTheLaterStartsWait) {
    const fs::path pasta = raiz() / "run" / "orvsigner";
    fs::create_directories(pasta);
    fs::permissions(pasta, fs::perms::owner_all, fs::perm_options::replace);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    const std::string caminho = (pasta / "OrvSigner.UnicaInstancia.1").string();
    ASSERT_LT(caminho.size(), sizeof endereco.sun_path);
    std::strncpy(endereco.sun_path, caminho.c_str(), sizeof endereco.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    gravar(casa() / "a.txt", "a\n");
    auto programa = std::async(std::launch::async, [this] { return orvSigner({(casa() / "a.txt").string()}, 60s); });
    // The log's first line is written before the start looks for the other instance.
    const Execucao r = sinalQuando(
        programa,
        [this] {
            if (!contem(log(), "start OrvSigner pid")) return false;
            std::this_thread::sleep_for(1s);
            return true;
        },
        SIGINT, false);
    ::close(fd);
    EXPECT_EQ(r.codigo, 128 + SIGINT) << r.saida << log();
    EXPECT_LT(duracaoAposSinal(), 5s);
    EXPECT_EQ(deixadosEmTmp(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// A box of the start on the real X server, as a person's desktop stacks it:
// the splash stays above every window, so it is gone before the box shows,
// never left over it while the box waits for an answer.

class MensagemVisivel : public ProgramaNaTelaX {
protected:
    static bool temTipo(const JanelaX& j, const std::string& tipo) {
        return std::find(j.tipos.begin(), j.tipos.end(), "_NET_WM_WINDOW_TYPE_" + tipo) != j.tipos.end();
    }
};

TEST_F(MensagemVisivel, TheBoxOfAMissingFileAtStartIsNotUnderTheSplash) {
    const fs::path faltando = casa() / "missing.txt";
    // The box is held open while the test looks at the screen; the test
    // then closes it, and the main window, as a window manager does.
    roteiro("wait 60000\nbsMessageForm click:OK\n");
    auto programa = std::async(std::launch::async, [&] { return orvSigner({faltando.string()}, 120s); });
    ASSERT_TRUE(aguardar([this] { return contem(log(), "open bsMessageForm"); }, 60s)) << log();
    JanelasX x;
    const std::optional<JanelaX> caixa = x.aguardarJanela("Erro", 30s);
    ASSERT_TRUE(caixa.has_value()) << descrever(x.janelas()) << log();
    // A moment more: a window mapped or raised just after the box would be
    // there by now.
    std::this_thread::sleep_for(500ms);
    const std::vector<JanelaX> janelas = x.janelas();
    const auto topo = std::find_if(janelas.rbegin(), janelas.rend(), [](const JanelaX& j) { return j.mapeada; });
    ASSERT_NE(topo, janelas.rend()) << descrever(janelas);
    EXPECT_EQ(topo->id, caixa->id) << descrever(janelas);
    for (const JanelaX& j : janelas)
        EXPECT_FALSE(j.mapeada && temTipo(j, "SPLASH")) << "the splash is on screen with the box:\n" << descrever(janelas);

    ASSERT_TRUE(x.fecharComoGerenciador(caixa->id));
    ASSERT_TRUE(aguardar([this] { return contem(log(), "result bsMessageForm"); }, 30s)) << log();
    std::optional<JanelaX> principal;
    ASSERT_TRUE(aguardar(
        [&] {
            for (const JanelaX& j : x.janelas())
                if (j.mapeada && temTipo(j, "NORMAL") && !temTipo(j, "SPLASH") && !temTipo(j, "DIALOG") &&
                    contem(j.titulo, "Orv Signer"))
                    principal = j;
            return principal.has_value();
        },
        30s))
        << descrever(x.janelas());
    ASSERT_TRUE(x.fecharComoGerenciador(principal->id));
    const Execucao r = programa.get();
    EXPECT_EQ(r.codigo, 0) << r.saida << log();
}

// ---------------------------------------------------------------------------
// A running window and later starts, on the real X server only (the suite's
// run under Xvfb), where a person's desktop hands files over.

class SegundoInicio : public ProgramaNaTelaX {};

// A later start hands over a file whose opening shows a dialog (a damaged
// signature's message), which stays open past the later start's wait for an
// answer. The later start has its answer at once and ends without a window
// of its own; a file handed over while the dialog is open opens in a tab
// once it is answered; the running window lives on, and nothing of either
// process is left in TMPDIR.
TEST_F(SegundoInicio, AFileWhoseDialogOutlastsTheSendersWaitLeavesTheWindowWhole) {
    gravar(casa() / "contrato.txt", "Contrato de teste assinado.\n");
    assinarComOpenssl(casa() / "contrato.txt", raiz() / "bom.p7s");
    const std::string bom = ler(raiz() / "bom.p7s");
    ASSERT_GT(bom.size(), 2000u);
    const fs::path danificado = casa() / "danificado.p7s";
    gravar(danificado, bom.substr(0, 2000));
    const fs::path pdf = casa() / "relatorio.pdf";
    gravarPdf(pdf, "Relatorio entregue depois do dialogo");
    const fs::path antes = raiz() / "antes.png";
    const fs::path png = raiz() / "principal.png";
    roteiro("window fPrincipal capture:\"" + antes.string() + "\"\n"
            "wait 11000\n"
            "bsMessageForm click:OK\n"
            "wait 1500\n" +
            passosCapturaEFim(png));
    auto primeira = std::async(std::launch::async, [this] { return orvSigner({}); });
    ASSERT_TRUE(aguardar([this] { return contem(log(), "captured fPrincipal"); }, 60s)) << log();

    const auto inicio = std::chrono::steady_clock::now();
    const Execucao segunda = orvSigner({danificado.string()}, 30s);
    EXPECT_EQ(segunda.codigo, 0) << segunda.saida;
    ASSERT_TRUE(aguardar([this] { return contem(log(), "open bsMessageForm"); }, 10s)) << log();
    const Execucao terceira = orvSigner({pdf.string(), "0"}, 30s);
    EXPECT_EQ(terceira.codigo, 0) << terceira.saida;
    // Both answered while the dialog was open, well before it closed.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 9s);
    EXPECT_FALSE(contem(log(), "result bsMessageForm")) << log();

    const Execucao r = primeira.get();
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    const std::string l = log();
    EXPECT_TRUE(roteiroCumprido(l));
    EXPECT_TRUE(contem(l, "result bsMessageForm")) << l;
    const std::string tela = ler(png.string() + ".txt");
    EXPECT_TRUE(contem(tela, "tab pagecontrolPrincipal: relatorio.pdf (N\xC3\xA3o assinado) [current]")) << tela;
    EXPECT_EQ(deixadosEmTmp(), std::vector<std::string>{});
}

// A log-out ends the program with a signal: it closes as from its menu and
// leaves nothing in TMPDIR.
TEST_F(SegundoInicio, ASignalClosesTheProgramAndLeavesNothingBehind) {
    // A signature: its document is extracted into the private folder.
    gravar(casa() / "contrato.txt", "Contrato de teste assinado.\n");
    assinarComOpenssl(casa() / "contrato.txt", casa() / "contrato.txt.p7s");
    const fs::path antes = raiz() / "antes.png";
    roteiro("window fPrincipal capture:\"" + antes.string() + "\"\n");
    for (const int sinal : {SIGTERM, SIGHUP}) {
        gravar(raiz() / "roteiro.log", "");
        auto primeira = std::async(std::launch::async, [this] { return orvSigner({(casa() / "contrato.txt.p7s").string()}); });
        ASSERT_TRUE(aguardar([this] { return contem(log(), "captured fPrincipal"); }, 60s)) << log();
        const pid_t pid = primeiroPid();
        ASSERT_GT(pid, 0) << log();
        ASSERT_FALSE(deixadosEmTmp().empty()) << "the opened signature made no private folder";
        ASSERT_EQ(::kill(pid, sinal), 0);
        const Execucao r = primeira.get();
        EXPECT_EQ(r.codigo, 128 + sinal) << r.saida;
        EXPECT_EQ(deixadosEmTmp(), std::vector<std::string>{}) << sinal;
    }
}

// ---------------------------------------------------------------------------
// The command line's commands, without a main window.

struct CasoComando {
    const char* nome;
    const char* comando;
    const char* arquivo;      // "doc.txt", "doc.pdf", or "doc.txt.p7s" (signed by openssl first)
    bool escolheCertificado;  // the chooser and the comment are shown
    const char* mensagem;     // the start of the outcome's message
    std::size_t assinantes;
    bool carimbado;
};

void PrintTo(const CasoComando& c, std::ostream* os) { *os << c.nome; }

// A person's settings with the loopback authority as the chosen server.
class ComAutoridade : public ProgramaInstalado {
protected:
    void SetUp() override {
        tsa = std::make_unique<LoopbackTsa>(TsaOptions::defaults(ORV_TEST_PKI_DIR));
        configurar(1, tsa->httpUrl(), tsa->httpPort());
    }
    std::unique_ptr<LoopbackTsa> tsa;
};

class Comando : public ComAutoridade, public ::testing::WithParamInterface<CasoComando> {};

TEST_P(Comando, TheCommandWritesAVerifiedOutputAndSaysSo) {
    const CasoComando& c = GetParam();
    const fs::path documento = casa() / (std::string(c.arquivo) == "doc.pdf" ? "doc.pdf" : "doc.txt");
    if (documento.extension() == ".pdf") gravarPdf(documento, "Documento de teste");
    else gravar(documento, "Documento de teste.\n");
    fs::path alvo = casa() / c.arquivo;
    if (alvo.extension() == ".p7s") assinarComOpenssl(documento, alvo);
    const fs::path saida = documento.string() + ".p7s";
    roteiro((c.escolheCertificado ? passosAssinatura() : std::string()) + "bsMessageForm click:OK\n");

    const Execucao r = orvSigner({alvo.string(), c.comando});
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    const std::string l = log();
    EXPECT_TRUE(roteiroCumprido(l));
    EXPECT_TRUE(contem(l, std::string("label Message: ") + c.mensagem)) << l;
    ASSERT_TRUE(assinaturaValida(saida, documento));
    EXPECT_EQ(contarAssinantes(saida), c.assinantes);
    if (c.carimbado) {
        EXPECT_TRUE(carimbosValidos(saida));
        EXPECT_EQ(tsa->requestCount(), c.assinantes);
    } else {
        EXPECT_EQ(tsa->requestCount(), 0u);
    }
    // A clean end leaves no file in the program's private temporary folder
    // (the intermediate signature of "sign then stamp" included).
    for (const auto& e : fs::recursive_directory_iterator(temporaria()))
        if (contem(e.path().string(), "/orvsigner-")) {
            EXPECT_TRUE(e.is_directory()) << e.path() << " left behind";
        }
}

INSTANTIATE_TEST_SUITE_P(
    Comandos, Comando,
    ::testing::Values(
        CasoComando{"Assinar", "1", "doc.txt", true, "Documento foi assinado corretamente.", 1, false},
        CasoComando{"Coassinar", "1", "doc.txt.p7s", true, "Documento foi assinado corretamente.", 2, false},
        CasoComando{"Carimbar", "2", "doc.txt.p7s", false, "Arquivos Carimbados: ", 1, true},
        CasoComando{"AssinarECarimbar", "3", "doc.pdf", true, "Arquivos Carimbados: ", 1, true}),
    [](const auto& info) { return std::string(info.param.nome); });

// A signature name that is a link to its own document: the command refuses
// it without asking to replace it, says why, and the document, the link and
// the folder stay as they were; signing and stamping at once likewise, and
// no authority is asked.
class SaidaSobreODocumento : public ComAutoridade, public ::testing::WithParamInterface<const char*> {};

TEST_P(SaidaSobreODocumento, TheDocumentStaysAndTheCommandSaysWhy) {
    const fs::path documento = casa() / "contrato.pdf";
    gravarPdf(documento, "Contrato de teste");
    const std::string antes = ler(documento);
    const fs::path ligacao = casa() / "contrato.pdf.p7s";
    fs::create_symlink("contrato.pdf", ligacao);
    roteiro("bsMessageForm click:OK\n");

    const Execucao r = orvSigner({documento.string(), GetParam()});
    EXPECT_EQ(r.codigo, 1) << r.saida << log();
    const std::string l = log();
    EXPECT_TRUE(roteiroCumprido(l));
    EXPECT_TRUE(contem(l, "label Message: O arquivo assinado seria gravado sobre o próprio documento")) << l;
    EXPECT_EQ(ler(documento), antes);
    EXPECT_TRUE(fs::is_symlink(ligacao));
    EXPECT_EQ(fs::read_symlink(ligacao), "contrato.pdf");
    EXPECT_EQ(tsa->requestCount(), 0u);
    for (const auto& e : fs::directory_iterator(casa())) {
        const std::string n = e.path().filename().string();
        if (n.rfind("contrato", 0) == 0) {
            EXPECT_TRUE(n == "contrato.pdf" || n == "contrato.pdf.p7s") << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Comandos, SaidaSobreODocumento, ::testing::Values("1", "3"),
                         [](const auto& info) { return std::string(info.param) == "1" ? "Assinar" : "AssinarECarimbar"; });

TEST_F(Inicio, ACancelledChooserSignsNothingAndShowsNothing) {
    configurar();
    const fs::path documento = casa() / "doc.txt";
    gravar(documento, "Documento de teste.\n");
    roteiro("frmSelCertificado click:btCancelar\n");
    const Execucao r = orvSigner({documento.string(), "1"});
    EXPECT_EQ(r.codigo, 2) << r.saida << log();
    EXPECT_TRUE(roteiroCumprido(log()));
    EXPECT_FALSE(contem(log(), "dialog bsMessageForm")) << log();
    EXPECT_FALSE(fs::exists(documento.string() + ".p7s"));
}

// ---------------------------------------------------------------------------
// The file manager's "Orv Signer" menu, as orv-menu-host plays it.

struct CasoMenu {
    const char* nome;
    const char* item;
};

void PrintTo(const CasoMenu& c, std::ostream* os) { *os << c.nome; }

class Menu : public ComAutoridade, public ::testing::WithParamInterface<CasoMenu> {};

class MenuArquivo : public ProgramaInstalado {};

TEST_F(MenuArquivo, OffersFourItemsForAnyFile) {
    gravar(casa() / "doc com espaco.txt", "x\n");
    const Execucao r = executar({ferramenta("orv-menu-host").string(), "list", (casa() / "doc com espaco.txt").string()});
    ASSERT_EQ(r.codigo, 0) << r.saida;
    for (const char* item : {"Orv Signer/Abrir\tAbrir arquivo", "Orv Signer/Assinar\tAssinar arquivo",
                             "Orv Signer/Carimbar\tCarimbar arquivo",
                             "Orv Signer/Assinar e Carimbar\tAssinar e Carimbar arquivo"})
        EXPECT_TRUE(contem(r.saida, item)) << r.saida;
}

// The file managers' own menus and OrvSigner's .p7s entry, written from the
// registered handler: they start the installed programs.
TEST_F(MenuArquivo, TheFileManagersEntriesNameTheInstalledPrograms) {
    const fs::path dados = casa() / ".local" / "share";
    const Execucao r = executar({ferramenta("orv-menu-host").string(), "integration", dados.string()});
    ASSERT_EQ(r.codigo, 0) << r.saida;
    bool nomeiaOrvSigner = false, nomeiaMenu = false;
    std::istringstream escritos(r.saida);
    for (std::string linha; std::getline(escritos, linha);) {
        if (linha.empty() || linha[0] != '/' || !fs::is_regular_file(linha)) continue;
        const std::string conteudo = ler(linha);
        nomeiaOrvSigner = nomeiaOrvSigner || contem(conteudo, programa().string());
        nomeiaMenu = nomeiaMenu || contem(conteudo, ferramenta("orv-menu-host").string());
    }
    EXPECT_TRUE(nomeiaOrvSigner) << r.saida;
    EXPECT_TRUE(nomeiaMenu) << r.saida;
}

TEST_P(Menu, TheItemStartsTheInstalledProgram) {
    const std::string item = GetParam().item;
    // A path with blanks reaches the program as one argument.
    const fs::path documento = casa() / "meu contrato.txt";
    gravar(documento, "Contrato pelo menu.\n");
    fs::path alvo = documento;
    const fs::path saida = documento.string() + ".p7s";
    const fs::path png = raiz() / "principal.png";
    if (item == "Abrir") {
        roteiro("wait 500\n" + passosCapturaEFim(png));
    } else if (item == "Carimbar") {
        assinarComOpenssl(documento, saida);
        alvo = saida;
        roteiro("bsMessageForm click:OK\n");
    } else {
        roteiro(passosAssinatura() + "bsMessageForm click:OK\n");
    }
    const Execucao r = executar({ferramenta("orv-menu-host").string(), "invoke", "Orv Signer/" + item, alvo.string()});
    ASSERT_EQ(r.codigo, 0) << r.saida;
    // The menu does not wait for the program: the test waits for its end.
    ASSERT_TRUE(aguardar([this] { return contem(log(), "start OrvSigner pid"); }, 30s)) << "OrvSigner did not start";
    ASSERT_TRUE(aguardarFimDosIniciados(90s)) << "OrvSigner did not end:\n" << log();
    const std::string l = log();
    EXPECT_TRUE(roteiroCumprido(l));
    if (item == "Abrir") {
        const std::string tela = ler(png.string() + ".txt");
        EXPECT_TRUE(contem(tela, "tab pagecontrolPrincipal: meu contrato.txt (N\xC3\xA3o assinado) [current]")) << tela;
        EXPECT_TRUE(contem(tela, "Contrato pelo menu.")) << tela;
        return;
    }
    ASSERT_TRUE(assinaturaValida(saida, documento)) << l;
    EXPECT_EQ(contarAssinantes(saida), 1u);
    if (item != "Assinar") {
        EXPECT_TRUE(carimbosValidos(saida));
    }
    EXPECT_TRUE(contem(l, item == "Assinar" ? "label Message: Documento foi assinado corretamente."
                                            : "label Message: Arquivos Carimbados: "))
        << l;
}

INSTANTIATE_TEST_SUITE_P(Itens, Menu,
                         ::testing::Values(CasoMenu{"Abrir", "Abrir"}, CasoMenu{"Assinar", "Assinar"},
                                           CasoMenu{"Carimbar", "Carimbar"},
                                           CasoMenu{"AssinarECarimbar", "Assinar e Carimbar"}),
                         [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------------------
// The main window's commands.

class JanelaPrincipal : public ProgramaInstalado {};

TEST_F(JanelaPrincipal, SignStampAndVerifyThroughTheMenus) {
    LoopbackTsa tsa(TsaOptions::defaults(ORV_TEST_PKI_DIR));
    configurar(1, tsa.httpUrl(), tsa.httpPort());
    const fs::path documento = casa() / "acordo.txt";
    gravar(documento, "Acordo assinado na janela.\n");
    const fs::path p7s = documento.string() + ".p7s";
    const fs::path assinado = raiz() / "assinado.png";
    const fs::path carimbado = raiz() / "carimbado.png";
    roteiro("wait 500\n"
            "window fPrincipal click:mn_assinar1\n" +
            passosAssinatura() +
            "bsMessageForm click:OK\n"
            "window fPrincipal capture:\"" + assinado.string() + "\"\n"
            "window fPrincipal click:mnuCarimbar\n"
            "bsMessageForm click:OK\n"
            "window fPrincipal capture:\"" + carimbado.string() + "\"\n"
            // The details of the stamped signature, from the document tab.
            "window fPrincipal click:btnDetalhes\n"
            "frmDetalhesVerificacao reject\n"
            "window fPrincipal close\n");
    const Execucao r = orvSigner({documento.string()}, 120s);
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    const std::string l = log();
    EXPECT_TRUE(roteiroCumprido(l));
    ASSERT_TRUE(assinaturaValida(p7s, documento)) << l;
    EXPECT_TRUE(carimbosValidos(p7s));
    EXPECT_EQ(tsa.requestCount(), 1u);
    EXPECT_TRUE(contem(l, "label Message: Documento Assinado:")) << l;
    EXPECT_TRUE(contem(l, "label Message: Arquivos Carimbados: " + p7s.string())) << l;
    // After signing, the tab shows the signature with its signer.
    const std::string tela = ler(assinado.string() + ".txt");
    EXPECT_TRUE(contem(tela, "item treeAssinaturas:   Assinado por " + nomeComumIcp("icp-a1-valido"))) << tela;
    EXPECT_TRUE(contem(tela, "O documento n\xC3\xA3o foi alterado")) << tela;
    // The details of the stamped signature name the signer and the stamp.
    ASSERT_TRUE(contem(l, "dialog window frmDetalhesVerificacao")) << l;
    const auto detalhes = l.substr(l.find("dialog window frmDetalhesVerificacao"));
    EXPECT_TRUE(contem(detalhes, nomeComumIcp("icp-a1-valido"))) << detalhes;
    EXPECT_TRUE(contem(detalhes, "Data do carimbo do tempo")) << detalhes;
}

TEST_F(JanelaPrincipal, TheLanguageMenuRelabelsTheWindowAndIsKept) {
    const fs::path ingles = raiz() / "ingles.png";
    roteiro("wait 500\n"
            "window fPrincipal click:mn_ingles1\n"
            "window fPrincipal capture:\"" + ingles.string() + "\"\n"
            "window fPrincipal close\n");
    Execucao r = orvSigner({});
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    std::string tela = ler(ingles.string() + ".txt");
    EXPECT_TRUE(contem(tela, "button btnAssina: Sign")) << tela;
    EXPECT_FALSE(contem(tela, "button btnAssina: Assinar")) << tela;
    EXPECT_TRUE(contem(ler(configuracao() / "OrvSigner.ini"), "Idioma=2"));

    // The next start is in English from the first window on.
    const fs::path depois = raiz() / "depois.png";
    roteiro(passosCapturaEFim(depois));
    r = orvSigner({});
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    tela = ler(depois.string() + ".txt");
    EXPECT_TRUE(contem(tela, "button btnAssina: Sign")) << tela;
}

// ---------------------------------------------------------------------------
// The host's own dialogs: the root-store confirmation and the PIN prompt.

class DialogosHospedeiro : public ProgramaInstalado {};

// The ICP-Brasil roots, installed from the help menu: each root the store
// adds is confirmed in the program's own dialog, which names it.
TEST_F(DialogosHospedeiro, TheIcpBrasilRootsAreInstalledThroughTheMenuOnceConfirmed) {
    roteiro("wait 500\n"
            "window fPrincipal click:mn_Instala_CertificadoICPBrasil1\n"
            "frmConfirmaRaiz* click:btnSim\n"
            "bsMessageForm click:OK\n"
            "window fPrincipal close\n");
    const Execucao r = orvSigner({});
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    const std::string l = log();
    EXPECT_TRUE(roteiroCumprido(l));
    EXPECT_TRUE(contem(l, "dialog window frmConfirmaRaiz")) << l;
    EXPECT_TRUE(contem(l, "label Message: Instala\xC3\xA7\xC3\xA3o conclu\xC3\xAD""da")) << l;
    const Execucao lista = executar({ferramenta("orv-certutil").string(), "list", "ROOT"});
    // The ICP-Brasil root the install checks by its thumbprint.
    std::string minusculas = lista.saida;
    for (char& ch : minusculas) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(contem(minusculas, "8efdcabc93e61e925d4d1ded181a4320a467a139")) << lista.saida;
}

TEST_F(DialogosHospedeiro, ARefusedConfirmationAddsNoRoot) {
    const Execucao antes = executar({ferramenta("orv-certutil").string(), "list", "ROOT"});
    roteiro("wait 500\n"
            "window fPrincipal click:mn_Instala_CertificadoICPBrasil1\n"
            "frmConfirmaRaiz* click:btnNao\n"
            "bsMessageForm click:OK\n"
            "window fPrincipal close\n");
    const Execucao r = orvSigner({});
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    EXPECT_TRUE(contem(log(), "dialog window frmConfirmaRaiz")) << log();
    EXPECT_EQ(executar({ferramenta("orv-certutil").string(), "list", "ROOT"}).saida, antes.saida);
}

}  // namespace
}  // namespace orv::e2e
