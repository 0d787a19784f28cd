#pragma once
// The installed suite as a person meets it, for the end-to-end tests: the
// prefix the suite's fixture installed (and registered), a state tree of the
// test's own copied from the fixture's model (HOME, the XDG folders, the
// ORVSIGNER_* folders and TMPDIR all inside it), the scripted answers the
// programs read from ORVSIGNER_ROTEIRO_UI, and programs started with an
// argument vector and a time limit.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "JanelasX.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Execucao {
    int codigo = -1;     // exit status; 128 + signal when killed; -1 past the time limit (killed)
    std::string saida;   // standard output and error together
};

// Runs argv to its end, within `limite` (then it is killed by its id);
// standard input from /dev/null, or the bytes of `entrada`; in the working
// folder `pasta` (empty: this process's).
Execucao executar(const std::vector<std::string>& argv, std::chrono::milliseconds limite = 90s,
                  const std::string& entrada = {}, const fs::path& pasta = {});

// Whole files.
std::string ler(const fs::path& p);
void gravar(const fs::path& p, const std::string& bytes);

// The test PKIs made at build time.
fs::path pki(const std::string& nome);
fs::path icp(const std::string& nome);
// The common name of a certificate of the ICP test PKI, from its manifest.
std::string nomeComumIcp(const std::string& stem);

// Small documents of each kind a person opens.
void gravarPdf(const fs::path& p, const std::string& texto);
void gravarPng(const fs::path& p);
// A CMS signature with the document attached, made by openssl with the ICP
// test A1 signer: what another program would have given the person.
void assinarComOpenssl(const fs::path& documento, const fs::path& p7s);

// `openssl cms -verify` of every signer under the ICP test root (or the
// certificates of `cadeia`, PEM), the content equal to `documento`.
::testing::AssertionResult assinaturaValida(const fs::path& p7s, const fs::path& documento,
                                            const fs::path& cadeia = {});
// Every signer carries a time-stamp token `openssl ts -verify` accepts over
// its signature value, under the test PKI.
::testing::AssertionResult carimbosValidos(const fs::path& p7s);
std::size_t contarAssinantes(const fs::path& p7s);

bool contem(const std::string& texto, const std::string& parte);

// The dialogs of one signature: the chooser on the ICP test signer (whose
// root is no real ICP-Brasil root, so the chooser asks whether to use it
// anyway), the comment accepted as it is.
std::string passosAssinatura(const std::string& titular = nomeComumIcp("icp-a1-valido"));

// No dialog came that the script did not expect, and every answer found its
// button.
::testing::AssertionResult roteiroCumprido(const std::string& log);

class ProgramaInstalado : public ::testing::Test {
protected:
    ProgramaInstalado();
    ~ProgramaInstalado() override;

    static fs::path prefixo();
    static fs::path programa() { return prefixo() / "bin" / "OrvSigner"; }
    static fs::path ferramenta(const std::string& nome) { return prefixo() / "bin" / nome; }

    orv::testing::TempStateTree& arvore() { return arvore_; }
    fs::path raiz() const { return arvore_.root(); }
    fs::path casa() const { return raiz() / "home"; }
    fs::path configuracao() const { return arvore_.configDir(); }
    fs::path temporaria() const { return raiz() / "tmp"; }

    // The scripted answers (one step a line) and what the programs logged.
    void roteiro(const std::string& passos);
    std::string log() const;
    // The settings file a person who configured the program has: the
    // language, the signing certificate chosen each time, no CRL download,
    // unauthenticated stamps at `servidorCarimbo` (empty: none chosen).
    void configurar(int idioma = 1, const std::string& servidorCarimbo = {}, int porta = 0);

    // OrvSigner with `argumentos`, to its end, started in the working folder
    // `pasta` (empty: the test's).
    Execucao orvSigner(const std::vector<std::string>& argumentos, std::chrono::milliseconds limite = 90s,
                       const fs::path& pasta = {});

    // The process id of the first program the log names; -1 before it started.
    pid_t primeiroPid() const;
    // Nothing of the program's own left in TMPDIR (the copies handed to other
    // programs have a folder of their own, kept on purpose).
    std::vector<std::string> deixadosEmTmp() const;

    // Sends `sinal` to the first program the log names once `pronto` holds
    // (a failure when it never does within 60 s); the program's end.
    // `comPasta`: the program has made its private folder by then.
    Execucao sinalQuando(std::future<Execucao>& programa, const std::function<bool()>& pronto, int sinal,
                         bool comPasta = true);
    // From the signal to the program's end, in the last sinalQuando.
    std::chrono::steady_clock::duration duracaoAposSinal() const { return duracaoAposSinal_; }

    // Waits until `pronto` holds, looking every 100 ms; false past `limite`.
    static bool aguardar(const std::function<bool()>& pronto, std::chrono::milliseconds limite);
    // Waits until every program the log names has ended (another process,
    // such as the menu host, started it); false past `limite`.
    bool aguardarFimDosIniciados(std::chrono::milliseconds limite);

private:
    std::vector<pid_t> iniciados() const;

    orv::testing::TempStateTree arvore_;
    std::chrono::steady_clock::duration duracaoAposSinal_{};
};

// The installed program on the real X server only (naTelaX): skipped
// elsewhere.
class ProgramaNaTelaX : public ProgramaInstalado {
protected:
    void SetUp() override {
        if (!naTelaX()) GTEST_SKIP() << "runs on the X server of the suite's Xvfb run";
    }
};

}  // namespace orv::e2e
