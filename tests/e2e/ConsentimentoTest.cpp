// A person's consent, on the real X server: nothing is signed unless the
// person said so. A signal or the window manager's close at a dialog of a
// signing run is a cancel, also with a certificate kept from an earlier run
// in the same window; one run never writes a signature over another of
// its documents, nor two of its outputs on one file.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <string>

#include "JanelasX.h"
#include "ProgramaInstalado.h"

namespace orv::e2e {
namespace {

class Consentimento : public ProgramaNaTelaX {
protected:
    void SetUp() override {
        ProgramaNaTelaX::SetUp();
        configurar();
    }

    // OrvSigner on `documento`, started: a first signing in the document's
    // tab that keeps its certificate (the chooser, "Finalidades" Sim, the
    // comment "Não"), then a second "Assinar" whose chooser the script
    // holds open.
    std::future<Execucao> assinarEDepoisSegurarOSeletor() {
        gravar(documento, "Contrato assinado uma vez.\n");
        roteiro(passosAssinarEDepoisSegurarOSeletor());
        return std::async(std::launch::async, [this] { return orvSigner({documento.string()}, 120s); });
    }
    std::string passosAssinarEDepoisSegurarOSeletor() const {
        return "wait 500\n"
               "window fPrincipal click:mn_assinar1\n"
               "frmSelCertificado lvCertificados=\"" + nomeComumIcp("icp-a1-valido") + "\" click:btSelecionarCert\n"
               "frmFinalidades* click:btnSim\n"
               "frmComentario click:btn_cancelar\n"
               "bsMessageForm click:OK\n"
               "wait 500\n"
               "window fPrincipal click:mn_assinar1\n"
               "wait 60000\n"
               "frmSelCertificado click:btCancelar\n"
               "wait 1000\n"
               "window fPrincipal close\n";
    }

    // The folder tab's "Assinar" over `selecao` (file names joined by '|'),
    // in list order, the summary acknowledged and the window closed; what
    // the script logged.
    std::string assinarNaPasta(const std::string& selecao) {
        roteiro("wait 1500\n"
                "window fPrincipal lvDetalhes=\"" + selecao + "\" click:mn_assinar1\n" +
                passosAssinatura() +
                "bsMessageForm click:OK\n"
                "window fPrincipal close\n");
        const Execucao r = orvSigner({}, 120s);
        EXPECT_EQ(r.codigo, 0) << r.saida << log();
        const std::string l = log();
        EXPECT_TRUE(roteiroCumprido(l));
        return l;
    }

    const fs::path documento = casa() / "contrato.txt";
    const fs::path p7s = documento.string() + ".p7s";
};

// The windowless run `OrvSigner doc 1`: SIGTERM while the comment dialog is
// open ends the program with 143 and signs nothing.
TEST_F(Consentimento, SigtermAtTheCommentOfTheWindowlessRunSignsNothing) {
    const fs::path doc = casa() / "doc.txt";
    gravar(doc, "Documento que ninguém assinou.\n");
    roteiro("frmSelCertificado lvCertificados=\"" + nomeComumIcp("icp-a1-valido") + "\" click:btSelecionarCert\n"
            "frmFinalidades* click:btnSim\n"
            "wait 60000\n"
            "frmComentario click:btn_ok\n");
    auto programa = std::async(std::launch::async, [&] { return orvSigner({doc.string(), "1"}, 90s); });
    const Execucao r = sinalQuando(programa, [this] { return contem(log(), "open frmComentario"); }, SIGTERM);
    EXPECT_EQ(r.codigo, 143) << r.saida << log();
    EXPECT_LT(duracaoAposSinal(), 10s);
    EXPECT_FALSE(fs::exists(doc.string() + ".p7s")) << log();
    EXPECT_EQ(deixadosEmTmp(), std::vector<std::string>{});
}

// SIGHUP at the chooser of a second run, with the certificate of the first
// kept in the window: the program ends with 129 and the signature keeps its
// one signer.
TEST_F(Consentimento, SighupAtTheChooserWithAKeptCertificateSignsNothing) {
    auto programa = assinarEDepoisSegurarOSeletor();
    const Execucao r = sinalQuando(programa, [this] { return contem(log(), "open frmSelCertificado"); }, SIGHUP);
    EXPECT_EQ(r.codigo, 128 + SIGHUP) << r.saida << log();
    EXPECT_LT(duracaoAposSinal(), 10s);
    ASSERT_TRUE(assinaturaValida(p7s, documento)) << log();
    EXPECT_EQ(contarAssinantes(p7s), 1u) << log();
    EXPECT_EQ(deixadosEmTmp(), std::vector<std::string>{});
}

// The window manager's close of the chooser, with a kept certificate: a
// cancel, at once; no comment is asked and nothing is signed; the window
// lives on and closes normally.
TEST_F(Consentimento, TheWindowManagersCloseOfTheChooserIsACancel) {
    auto programa = assinarEDepoisSegurarOSeletor();
    ASSERT_TRUE(aguardar([this] { return contem(log(), "open frmSelCertificado"); }, 60s)) << log();
    JanelasX x;
    const std::optional<JanelaX> seletor = x.aguardarJanela("Selecione um certificado para assinatura", 20s);
    ASSERT_TRUE(seletor) << descrever(x.janelas());
    const auto fechado = std::chrono::steady_clock::now();
    ASSERT_TRUE(x.fecharComoGerenciador(seletor->id));
    ASSERT_TRUE(aguardar([this] { return contem(log(), "result frmSelCertificado"); }, 20s)) << log();
    EXPECT_LT(std::chrono::steady_clock::now() - fechado, 5s);
    const Execucao r = programa.get();
    EXPECT_EQ(r.codigo, 0) << r.saida << log();
    const std::string l = log();
    EXPECT_TRUE(contem(l, "result frmSelCertificado 2")) << l;
    // The comment was asked once, in the first run only.
    const auto primeiro = l.find("dialog window frmComentario");
    ASSERT_NE(primeiro, std::string::npos) << l;
    EXPECT_EQ(l.find("dialog window frmComentario", primeiro + 1), std::string::npos) << l;
    ASSERT_TRUE(assinaturaValida(p7s, documento)) << l;
    EXPECT_EQ(contarAssinantes(p7s), 1u) << l;
}

// Two documents of one run in the folder tab, the first one's signature
// name a link to the second: the first is refused and says why, the second
// is signed as itself and never replaced.
TEST_F(Consentimento, OneRunNeverWritesOverAnotherOfItsDocuments) {
    const fs::path a = casa() / "a.pdf";
    const fs::path b = casa() / "b.pdf";
    gravarPdf(a, "Documento A");
    gravarPdf(b, "Documento B");
    fs::create_symlink(b, a.string() + ".p7s");
    const std::string antesB = ler(b);
    const std::string l = assinarNaPasta("a.pdf|b.pdf");
    EXPECT_EQ(ler(b), antesB) << l;
    EXPECT_TRUE(fs::is_symlink(a.string() + ".p7s"));
    EXPECT_TRUE(fs::equivalent(a.string() + ".p7s", b));
    ASSERT_TRUE(assinaturaValida(b.string() + ".p7s", b)) << l;
    EXPECT_EQ(contarAssinantes(b.string() + ".p7s"), 1u);
    EXPECT_TRUE(contem(l, "O arquivo assinado seria gravado sobre outro documento desta mesma opera")) << l;
    EXPECT_TRUE(contem(l, a.string())) << l;
    EXPECT_EQ(deixadosEmTmp(), std::vector<std::string>{});
}

// Counts, from its making on, the files put in place under one name of a
// folder: each file written there, whole (created, or renamed onto it).
class GravacoesNaPasta {
public:
    GravacoesNaPasta(const fs::path& pasta, std::string nome) : nome_(std::move(nome)) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) ::inotify_add_watch(fd_, pasta.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~GravacoesNaPasta() {
        if (fd_ >= 0) ::close(fd_);
    }
    GravacoesNaPasta(const GravacoesNaPasta&) = delete;
    GravacoesNaPasta& operator=(const GravacoesNaPasta&) = delete;

    bool observando() const { return fd_ >= 0; }
    // The writes since the last call.
    int contar() {
        int n = 0;
        alignas(inotify_event) char buf[16 * 1024];
        for (;;) {
            const ssize_t lidos = ::read(fd_, buf, sizeof buf);
            if (lidos <= 0) break;
            for (char* p = buf; p < buf + lidos;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0 && nome_ == e->name) ++n;
                p += sizeof(inotify_event) + e->len;
            }
        }
        return n;
    }

private:
    std::string nome_;
    int fd_ = -1;
};

// With an output folder, a document changed since its signature and that
// signature, signed in one run from the folder tab: both outputs are
// <folder>/a.txt.p7s. It is written once, with the signature of the new
// a.txt; the summary names the refused file and the output it would have
// replaced, and the old signature stays as it was.
TEST_F(Consentimento, TwoOutputsOfOneRunOnOneFileAreWrittenOnce) {
    const fs::path pasta = casa() / "Assinados";
    fs::create_directories(pasta);
    std::string ini = ler(configuracao() / "OrvSigner.ini");
    const std::string chave = "DeixarDocAssinadoDirCorrente=0";
    ASSERT_NE(ini.find(chave), std::string::npos);
    ini.replace(ini.find(chave), chave.size(), "DeixarDocAssinadoDirCorrente=1\nDirDocumentoAssinado=" + pasta.string());
    gravar(configuracao() / "OrvSigner.ini", ini);

    const fs::path a = casa() / "a.txt";
    const fs::path antiga = casa() / "a.txt.p7s";
    gravar(a, "Versão que foi assinada.\n");
    assinarComOpenssl(a, antiga);
    gravar(a, "Versão nova, alterada depois da assinatura.\n");
    const std::string antigaAntes = ler(antiga);
    const fs::path saida = pasta / "a.txt.p7s";
    GravacoesNaPasta gravacoes(pasta, saida.filename().string());
    ASSERT_TRUE(gravacoes.observando()) << std::strerror(errno);

    const std::string l = assinarNaPasta("a.txt|a.txt.p7s");
    EXPECT_EQ(gravacoes.contar(), 1) << l;
    ASSERT_TRUE(assinaturaValida(saida, a)) << l;
    EXPECT_EQ(contarAssinantes(saida), 1u);
    EXPECT_EQ(ler(antiga), antigaAntes);
    EXPECT_TRUE(contem(l, "Documento foi assinado corretamente.: " + a.string())) << l;
    EXPECT_TRUE(contem(l, "O arquivo assinado seria gravado sobre " + saida.string() + ", a saída de " + a.string() +
                              " nesta mesma operação; nenhum arquivo foi alterado: " + antiga.string()))
        << l;
    EXPECT_EQ(deixadosEmTmp(), std::vector<std::string>{});
}

}  // namespace
}  // namespace orv::e2e
