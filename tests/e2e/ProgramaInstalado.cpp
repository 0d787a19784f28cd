/*
 * Helpers for the end-to-end tests: running commands under a time limit with their output
 * captured, reading and writing whole files, making small PDF, PNG and CMS documents, and judging
 * signatures and time-stamps with openssl. The ProgramaInstalado fixture copies a model state tree
 * for each test and prepares the environment its children inherit. A test writes the script with
 * roteiro, starts OrvSigner through executar, and polls the script log with aguardar. iniciados
 * parses that log's "start … pid N" lines, and primeiroPid, sinalQuando, aguardarFimDosIniciados
 * and the destructor all rely on it.
 */
#include "ProgramaInstalado.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/cms/SignedDataMessage.h"
#include "platform/os/testing/Regex.h"

// posix_spawnp passes this process's environment to every child, including the variables the
// constructor removed with unsetenv.
extern char** environ;

namespace orv::e2e {

namespace {

// The unsigned attribute carimbosValidos looks up on each signer; its first value is taken as the
// time-stamp token.
constexpr char kOidCarimbo[] = "1.2.840.113549.1.9.16.2.14";

// The process id is alive and runs a program of the installed prefix: an id
// reused by another program is never signalled.
bool programaDoPrefixo(pid_t pid, const fs::path& prefixo) {
    std::error_code ec;
    // Fails when the process is gone or its executable link cannot be read; the caller then leaves
    // that id alone.
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec) return false;
    // The prefix is resolved the same way as the /proc link, so a prefix reached through a symlink
    // still matches.
    const std::string p = fs::weakly_canonical(prefixo, ec).string();
    // The trailing "/" keeps a prefix "/opt/orv" from matching "/opt/orv2/bin/OrvSigner".
    return exe.string().rfind(p + "/", 0) == 0;
}

}  // namespace

Execucao executar(const std::vector<std::string>& argv, std::chrono::milliseconds limite, const std::string& entrada,
                  const fs::path& pasta) {
    // args[0] below names the program, so an empty vector has nothing to start.
    if (argv.empty()) throw std::invalid_argument("no program to run");
    char saidaModelo[] = "/tmp/orv-e2e-saida-XXXXXX";
    // The output file is unlinked at once: it lives only through the descriptors, so it disappears
    // once both processes close it.
    const int saida = ::mkstemp(saidaModelo);
    if (saida < 0) throw std::runtime_error("mkstemp");
    ::unlink(saidaModelo);
    int canal[2] = {-1, -1};
    // O_CLOEXEC keeps the child from inheriting the write end; otherwise the child would never see
    // end of input.
    if (::pipe2(canal, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, canal[0], 0);
    // Standard output and error share one file and one offset, so saida holds them interleaved in
    // the order written.
    posix_spawn_file_actions_adddup2(&acoes, saida, 1);
    posix_spawn_file_actions_adddup2(&acoes, saida, 2);
    // With an empty pasta the child keeps this process's working folder.
    if (!pasta.empty()) posix_spawn_file_actions_addchdir_np(&acoes, pasta.c_str());
    std::vector<char*> args;
    // posix_spawnp takes non-const char pointers; the strings of argv outlive the spawn.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int erro = ::posix_spawnp(&pid, args[0], &acoes, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    ::close(canal[0]);
    if (erro != 0) {
        ::close(canal[1]);
        ::close(saida);
        // No process ran, so the output file is discarded and 127 with the reason is returned.
        return {127, "cannot start " + argv[0] + ": " + std::strerror(erro)};
    }
    if (!entrada.empty()) {
        const ssize_t n = ::write(canal[1], entrada.data(), entrada.size());
        (void)n;
    }
    ::close(canal[1]);

    Execucao r;
    const auto fim = std::chrono::steady_clock::now() + limite;
    // Polls every 20 ms instead of blocking, so the time limit can be enforced; the loop ends on
    // exit, on a waitpid error other than EINTR, or at the deadline.
    for (;;) {
        int status = 0;
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            // A signal maps as a shell reports it: SIGTERM (15) gives 143, the code the signal
            // tests expect.
            r.codigo = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (w < 0 && errno != EINTR) break;
        // Past the deadline the child is killed and reaped, so no zombie remains; codigo -1 marks
        // the timeout.
        if (std::chrono::steady_clock::now() >= fim) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            r.codigo = -1;
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    ::lseek(saida, 0, SEEK_SET);
    char bloco[4096];
    for (ssize_t n; (n = ::read(saida, bloco, sizeof bloco)) > 0;) r.saida.append(bloco, static_cast<std::size_t>(n));
    ::close(saida);
    if (r.codigo == -1) r.saida += "\n[killed: still running after the time limit]\n";
    return r;
}

// A missing file yields an empty string, not an error.
std::string ler(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void gravar(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Reports a failed open or write; the existing content is already truncated by then.
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

fs::path pki(const std::string& nome) { return fs::path(ORV_TEST_PKI_DIR) / nome; }
fs::path icp(const std::string& nome) { return fs::path(ORV_TEST_ICP_PKI_DIR) / nome; }

// sep_multiline puts each name part on its own indented line, for example "    CN=NAME:123", and
// the regex captures what follows "CN=".
std::string nomeComumIcp(const std::string& stem) {
    const Execucao r = executar({"openssl", "x509", "-noout", "-subject", "-nameopt", "sep_multiline,sname", "-in",
                                 icp(stem + ".pem").string()},
                                30s);
    std::smatch m;
    if (r.codigo == 0 && std::regex_search(r.saida, m, std::regex("\\n +CN=([^\\n]*)"))) return m[1];
    throw std::runtime_error("no common name in the ICP test PKI's " + stem + ": " + r.saida);
}

// Object i+1 starts at posicoes[i]; the first object sits at offset 9, just after the nine-byte
// header line.
void gravarPdf(const fs::path& p, const std::string& texto) {
    // One page with one line of text; the cross-reference offsets are counted.
    const std::string conteudo = "BT /F1 24 Tf 72 720 Td (" + texto + ") Tj ET";
    const std::vector<std::string> objetos = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(conteudo.size()) + " >>\nstream\n" + conteudo + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> posicoes;
    for (std::size_t i = 0; i < objetos.size(); ++i) {
        posicoes.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The count includes the free entry 0, so five objects make a table of 6 entries and /Size 6.
    pdf += "xref\n0 " + std::to_string(objetos.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t pos : posicoes) {
        char linha[32];
        // Each xref entry is exactly 20 bytes (10 digits, space, 5 digits, space, "n", space,
        // newline), as the table format requires.
        std::snprintf(linha, sizeof linha, "%010zu 00000 n \n", pos);
        pdf += linha;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    gravar(p, pdf);
}

void gravarPng(const fs::path& p) {
    // A 120 by 80 white image holding a dark blue rectangle; a failed save throws.
    QImage imagem(120, 80, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    pintor.fillRect(10, 10, 100, 60, Qt::darkBlue);
    pintor.end();
    if (!imagem.save(QString::fromStdString(p.string()), "PNG")) throw std::runtime_error("cannot write " + p.string());
}

void assinarComOpenssl(const fs::path& documento, const fs::path& p7s) {
    // -nodetach embeds the document and -binary keeps its bytes untranslated, so verification can
    // compare the extracted content byte for byte.
    const Execucao r = executar({"openssl", "cms", "-sign", "-binary", "-nodetach", "-outform", "DER", "-md", "sha256",
                                 "-in", documento.string(), "-signer", icp("icp-a1-valido.pem").string(), "-inkey",
                                 icp("icp-a1-valido.key").string(), "-certfile", icp("icp-ac.pem").string(), "-out",
                                 p7s.string()},
                                30s);
    if (r.codigo != 0) throw std::runtime_error("openssl cms -sign: " + r.saida);
}

::testing::AssertionResult assinaturaValida(const fs::path& p7s, const fs::path& documento, const fs::path& ancoras) {
    if (!fs::exists(p7s)) return ::testing::AssertionFailure() << p7s << " was not written";
    const fs::path cadeia = p7s.string() + ".cadeia.pem";
    // With no anchors given, the chain is the ICP test intermediate followed by its root,
    // concatenated as PEM.
    gravar(cadeia, ancoras.empty() ? ler(icp("icp-ac.pem")) + ler(icp("icp-root.pem")) : ler(ancoras));
    const fs::path conteudo = p7s.string() + ".conteudo";
    const Execucao r = executar({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", p7s.string(), "-CAfile",
                                 cadeia.string(), "-purpose", "any", "-out", conteudo.string()},
                                30s);
    // The content is compared before the temporary files are removed; a failed verify is still
    // reported ahead of a content mismatch.
    const bool igual = ler(conteudo) == ler(documento);
    fs::remove(cadeia);
    fs::remove(conteudo);
    if (r.codigo != 0) return ::testing::AssertionFailure() << "openssl cms -verify " << p7s << ": " << r.saida;
    if (!igual) return ::testing::AssertionFailure() << "the content of " << p7s << " is not " << documento;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult carimbosValidos(const fs::path& p7s) {
    const auto m = orv::cms::SignedDataMessage::decodeFile(p7s);
    if (m.signerCount() == 0) return ::testing::AssertionFailure() << p7s << " has no signer";
    for (std::size_t i = 0; i < m.signerCount(); ++i) {
        // A signer without the attribute, or with it but no values, fails the whole check.
        const auto* atributo = m.signer(i).findUnsignedAttribute(kOidCarimbo);
        if (atributo == nullptr || atributo->values.empty())
            return ::testing::AssertionFailure() << "signer " << i << " of " << p7s << " has no time-stamp token";
        const fs::path token = p7s.string() + ".token";
        const fs::path valor = p7s.string() + ".valor";
        const auto& t = atributo->values.front();
        // The token and the signature value go to files named after the p7s, so each signer's
        // check overwrites the previous signer's files.
        gravar(token, std::string(t.begin(), t.end()));
        const auto& v = m.signer(i).signature();
        gravar(valor, std::string(v.begin(), v.end()));
        const Execucao r = executar({"openssl", "ts", "-verify", "-token_in", "-in", token.string(), "-data",
                                     valor.string(), "-CAfile", pki("root-ca.pem").string(), "-untrusted",
                                     pki("chain.pem").string()},
                                    30s);
        fs::remove(token);
        fs::remove(valor);
        // Judged by openssl's "Verification: OK" line, not by its exit code.
        if (r.saida.find("Verification: OK") == std::string::npos)
            return ::testing::AssertionFailure() << "openssl ts -verify, signer " << i << " of " << p7s << ": " << r.saida;
    }
    return ::testing::AssertionSuccess();
}

std::size_t contarAssinantes(const fs::path& p7s) { return orv::cms::SignedDataMessage::decodeFile(p7s).signerCount(); }

ProgramaInstalado::ProgramaInstalado() {
    // The fixture's model: the registry with the installed servers, the
    // stores with the test PKIs. Each test works on its own copy.
    const fs::path modelo = ORV_E2E_MODELO;
    // fs::copy throws if a target already exists; raiz() is the fresh tree of this test.
    for (const char* pasta : {"user", "machine", "home"})
        fs::copy(modelo / pasta, raiz() / pasta, fs::copy_options::recursive);
    fs::create_directories(temporaria());
    fs::create_directories(raiz() / "run");
    // Mode 0700 on the runtime folder, the owner-only access the single-instance socket folder is
    // made in.
    fs::permissions(raiz() / "run", fs::perms::owner_all, fs::perm_options::replace);
    arvore_.set("HOME", casa());
    arvore_.set("XDG_CONFIG_HOME", casa() / ".config");
    arvore_.set("XDG_DATA_HOME", casa() / ".local" / "share");
    arvore_.set("XDG_CACHE_HOME", casa() / ".cache");
    arvore_.set("XDG_RUNTIME_DIR", raiz() / "run");
    arvore_.set("TMPDIR", temporaria());
    // Offscreen by default; on the X display ORV_E2E_DISPLAY names (the
    // suite's run under Xvfb) the programs meet a real X server, its
    // clipboard and window manager protocol included.
    const char* tela = std::getenv("ORV_E2E_DISPLAY");
    // An unset or empty ORV_E2E_DISPLAY both mean offscreen.
    const bool comTela = tela && *tela;
    arvore_.set("QT_QPA_PLATFORM", comTela ? "xcb" : "offscreen");
    arvore_.set("ORVSIGNER_ROTEIRO_UI", raiz() / "roteiro.txt");
    arvore_.set("ORVSIGNER_ROTEIRO_UI_LOG", raiz() / "roteiro.log");
    arvore_.set("TZ", "UTC");
    arvore_.set("LC_ALL", "C.UTF-8");
    if (comTela)
        arvore_.set("DISPLAY", tela);
    else
        ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SESSION_MANAGER");
    // An empty script, so a program started before the test writes its steps finds nothing to do.
    gravar(raiz() / "roteiro.txt", "");
}

ProgramaInstalado::~ProgramaInstalado() {
    // A program another process started and that is still running (a failed
    // test) is ended by its id, so no window outlives the test.
    for (const pid_t pid : iniciados())
        if (programaDoPrefixo(pid, prefixo())) ::kill(pid, SIGKILL);
}

fs::path ProgramaInstalado::prefixo() { return ORV_E2E_PREFIXO; }

void ProgramaInstalado::roteiro(const std::string& passos) { gravar(raiz() / "roteiro.txt", passos); }

// Empty while no program has written the log yet.
std::string ProgramaInstalado::log() const { return ler(raiz() / "roteiro.log"); }

void ProgramaInstalado::configurar(int idioma, const std::string& servidorCarimbo, int porta) {
    fs::create_directories(configuracao());
    std::string ini = "[Geral]\nDeixarDocAssinadoDirCorrente=0\nIdioma=" + std::to_string(idioma) +
                      "\nFiltro=3\nConfig=0\n"
                      "[Seguranca]\nEscolherCertificado=1\n"
                      "[Autenticacao]\nEscolherCertificado=0\n"
                      "[LCR]\nDownload=0\n"
                      "[Atualizacao]\ntipo=2\n";
    if (!servidorCarimbo.empty())
        ini += "[ServidorTSPK]\nOpcaoSelecao=1\nServidor=Teste\nHost=" + servidorCarimbo +
               "\nPorta=" + std::to_string(porta) + "\n";
    gravar(configuracao() / "OrvSigner.ini", ini);
}

Execucao ProgramaInstalado::orvSigner(const std::vector<std::string>& argumentos, std::chrono::milliseconds limite,
                                      const fs::path& pasta) {
    // The full path of the installed program, so PATH plays no part.
    std::vector<std::string> argv{programa().string()};
    argv.insert(argv.end(), argumentos.begin(), argumentos.end());
    return executar(argv, limite, {}, pasta);
}

pid_t ProgramaInstalado::primeiroPid() const {
    const std::vector<pid_t> v = iniciados();
    return v.empty() ? -1 : v.front();
}

std::vector<std::string> ProgramaInstalado::deixadosEmTmp() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(temporaria())) {
        const std::string nome = e.path().filename().string();
        // The delivery folders, named "orvsigner-entregues-", are kept on purpose and are not
        // counted as leftovers.
        if (nome.rfind("orvsigner-", 0) == 0 && nome.rfind("orvsigner-entregues-", 0) != 0) v.push_back(nome);
    }
    return v;
}

bool contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

std::string passosAssinatura(const std::string& titular) {
    // Three dialogs in order: choose the titular's row, answer yes in any window whose name starts
    // with frmFinalidades, and accept the comment.
    return "frmSelCertificado lvCertificados=\"" + titular + "\" click:btSelecionarCert\n" +
           "frmFinalidades* click:btnSim\n"
           "frmComentario click:btn_ok\n";
}

::testing::AssertionResult roteiroCumprido(const std::string& log) {
    // Any one of these log markers means the script met a window or button it did not expect.
    for (const char* falha : {"unexpected:", "still open after", "no enabled button", "no enabled view", "no window", "no dialog", "no child",
                              "no row holding", "cannot write", "script "})
        if (contem(log, falha)) return ::testing::AssertionFailure() << "the script went wrong:\n" << log;
    return ::testing::AssertionSuccess();
}

Execucao ProgramaInstalado::sinalQuando(std::future<Execucao>& programa, const std::function<bool()>& pronto, int sinal,
                                        bool comPasta) {
    // When pronto never holds, no signal is sent, the program is still awaited, and
    // duracaoAposSinal_ keeps its previous value.
    if (!aguardar(pronto, 60s)) {
        ADD_FAILURE() << "the program never got there:\n" << log();
        return programa.get();
    }
    const pid_t pid = primeiroPid();
    EXPECT_GT(pid, 0) << log();
    if (comPasta) {
        EXPECT_FALSE(deixadosEmTmp().empty()) << "no private folder while the program runs";
    }
    const auto inicio = std::chrono::steady_clock::now();
    // A pid of -1 would signal every process, so only a positive id is signalled.
    if (pid > 0) ::kill(pid, sinal);
    Execucao r = programa.get();
    duracaoAposSinal_ = std::chrono::steady_clock::now() - inicio;
    return r;
}

bool ProgramaInstalado::aguardar(const std::function<bool()>& pronto, std::chrono::milliseconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    // pronto is checked before each sleep, so a condition that already holds returns at once
    // without waiting.
    while (!pronto()) {
        if (std::chrono::steady_clock::now() >= fim) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

std::vector<pid_t> ProgramaInstalado::iniciados() const {
    std::vector<pid_t> v;
    std::istringstream in(log());
    const std::regex inicio("^start \\S+ pid (\\d+)$");
    for (std::string linha; std::getline(in, linha);) {
        std::smatch m;
        // "start OrvSigner pid 4242" gives 4242; the ids come out in log order, so the first one
        // is the first start logged.
        if (std::regex_match(linha, m, inicio)) v.push_back(static_cast<pid_t>(std::stol(m[1])));
    }
    return v;
}

bool ProgramaInstalado::aguardarFimDosIniciados(std::chrono::milliseconds limite) {
    return aguardar(
        [this] {
            // Done only when no logged id still runs a program of the prefix; ended ids and ids
            // reused by other programs both count as ended.
            for (const pid_t pid : iniciados())
                if (programaDoPrefixo(pid, prefixo())) return false;
            return true;
        },
        limite);
}

}  // namespace orv::e2e
