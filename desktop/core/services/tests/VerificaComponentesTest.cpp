// The installation check and its repairs: each file missing in turn and
// repaired through a stand-in registration program, the spare-copy manifest,
// and the real orv-regsvr registering the real servers.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "desktop/core/services/VerificaComponentes.h"
#include "platform/os/Process.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::desktop {
namespace {

namespace fs = std::filesystem;

void gravar(const fs::path& p, const std::string& conteudo, unsigned modo = 0644) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << conteudo;
    fs::permissions(p, static_cast<fs::perms>(modo));
}

std::string ler(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string sha256sum(const fs::path& p) {
    std::string saida;
    EXPECT_EQ(os::runCapture({"sha256sum", p.string()}, &saida), 0);
    return saida.substr(0, 64);
}

// Creatable when the file is in the program folder and registered: at the
// start (when `instalado`) or since, by the stand-in registration program.
class CriadorFalso final : public CriadorComponentes {
public:
    CriadorFalso(fs::path pasta, fs::path registros, std::set<std::string> registrados)
        : pasta_(std::move(pasta)), registros_(std::move(registros)), registrados_(std::move(registrados)) {}
    bool podeCriar(Componente c) override {
        const std::string nome = c == Componente::Certificado ? kArquivoServidorAssinatura
                                 : c == Componente::TSPK      ? kArquivoServidorCarimbo
                                                              : kArquivoVisualizadorImagem;
        const fs::path arquivo = pasta_ / nome;
        if (!fs::exists(arquivo)) return false;
        if (registrados_.count(nome)) return true;
        std::ifstream in(registros_);
        for (std::string linha; std::getline(in, linha);)
            if (linha == arquivo.string()) return true;
        return false;
    }

private:
    fs::path pasta_, registros_;
    std::set<std::string> registrados_;
};

const char* const kArquivos[] = {kArquivoServidorAssinatura, kArquivoServidorCarimbo, kArquivoVisualizadorImagem};

class VerificaComponentesTest : public ::testing::Test {
protected:
    VerificaComponentesTest() {
        programa = arvore.root() / "programa";
        fs::create_directories(programa);
        configuracao = arvore.configDir();
        fs::create_directories(configuracao);
        registros = arvore.root() / "registros.txt";
        // The stand-in for orv-regsvr: logs the file and fails as it would for
        // a missing file (3) or one that is no server (5).
        registrador = arvore.root() / "regsvr-falso";
        gravar(registrador,
               "#!/bin/sh\n"
               "[ \"$1\" = /s ] || exit 1\n"
               "echo \"$2\" >> \"$ORVTEST_REGISTROS\"\n"
               "[ -s \"$2\" ] || exit 3\n"
               "grep -q nao-servidor \"$2\" && exit 5\n"
               "exit 0\n",
               0755);
        arvore.set("ORVTEST_REGISTROS", registros);
    }

    void instalarTudo() {
        std::string manifesto;
        for (const char* nome : kArquivos) {
            gravar(programa / nome, std::string("servidor ") + nome, 0755);
            gravar(configuracao / nome, std::string("servidor ") + nome);
            manifesto += sha256sum(configuracao / nome) + "  " + nome + "\n";
        }
        gravar(programa / kArquivoManifesto, manifesto);
    }

    std::unique_ptr<TVerificaComponentes> criar(std::set<std::string> registrados) {
        OpcoesVerificacao o;
        o.pastaPrograma = programa;
        o.pastaConfiguracao = configuracao;
        o.programaRegistro = {registrador.string()};
        return std::make_unique<TVerificaComponentes>(
            o, std::make_unique<CriadorFalso>(programa, registros, std::move(registrados)));
    }

    std::vector<std::int32_t> problemas(TVerificaComponentes& v) {
        std::vector<std::int32_t> r;
        for (int i = 0; i < v.getCountProblemas(); ++i) r.push_back(v.getProblema(i));
        EXPECT_EQ(v.getProblema(v.getCountProblemas()), -1);
        EXPECT_EQ(v.getProblema(-1), -1);
        return r;
    }

    std::vector<std::string> registrados() {
        std::vector<std::string> r;
        std::ifstream in(registros);
        for (std::string linha; std::getline(in, linha);) r.push_back(linha);
        return r;
    }

    testing::TempStateTree arvore;
    fs::path programa, configuracao, registros, registrador;
};

TEST_F(VerificaComponentesTest, InstalacaoCompletaNaoTemProblemas) {
    instalarTudo();
    auto v = criar({kArquivoServidorAssinatura, kArquivoServidorCarimbo, kArquivoVisualizadorImagem});
    EXPECT_FALSE(v->verificar());
    EXPECT_EQ(v->getCountProblemas(), 0);
    EXPECT_EQ(v->getProblema(0), -1);
}

struct CasoFaltando {
    const char* arquivo;
    std::int32_t faltando;
    std::int32_t naoCria;
};

class VerificaComponentesFaltando : public VerificaComponentesTest,
                                    public ::testing::WithParamInterface<CasoFaltando> {};

TEST_P(VerificaComponentesFaltando, CadaArquivoFaltandoEReparado) {
    const CasoFaltando& c = GetParam();
    instalarTudo();
    std::set<std::string> antes{kArquivoServidorAssinatura, kArquivoServidorCarimbo, kArquivoVisualizadorImagem};
    antes.erase(c.arquivo);  // a missing file is not registered either
    fs::remove(programa / c.arquivo);

    auto v = criar(antes);
    ASSERT_TRUE(v->verificar());
    ASSERT_EQ(problemas(*v), (std::vector<std::int32_t>{c.faltando, c.naoCria}));

    // The repair dialog works through the list in order.
    EXPECT_TRUE(v->corrigirProblema(c.faltando));
    EXPECT_EQ(ler(programa / c.arquivo), ler(configuracao / c.arquivo));
    EXPECT_TRUE(v->corrigirProblema(c.naoCria));
    EXPECT_EQ(registrados(), (std::vector<std::string>(2, (programa / c.arquivo).string())));

    auto depois = criar(antes);
    EXPECT_FALSE(depois->verificar());
}

INSTANTIATE_TEST_SUITE_P(
    Arquivos, VerificaComponentesFaltando,
    ::testing::Values(CasoFaltando{kArquivoServidorAssinatura, FaltaServidorAssinatura, ProblemaCertificado},
                      CasoFaltando{kArquivoServidorCarimbo, FaltaServidorCarimbo, ProblemaTSPK},
                      CasoFaltando{kArquivoVisualizadorImagem, FaltaVisualizador, ProblemaVisualizador}),
    [](const ::testing::TestParamInfo<CasoFaltando>& i) { return std::to_string(i.param.faltando); });

TEST_F(VerificaComponentesTest, SemReservaFalhaSemRegistrar) {
    instalarTudo();
    fs::remove(programa / kArquivoServidorAssinatura);
    fs::remove(configuracao / kArquivoServidorAssinatura);
    auto v = criar({});
    EXPECT_FALSE(v->corrigirProblema(FaltaServidorAssinatura));
    EXPECT_TRUE(registrados().empty());
}

TEST_F(VerificaComponentesTest, ReservaVaziaEFalha) {
    instalarTudo();
    fs::remove(programa / kArquivoServidorCarimbo);
    gravar(configuracao / kArquivoServidorCarimbo, "");
    auto v = criar({});
    EXPECT_FALSE(v->corrigirProblema(FaltaServidorCarimbo));
    EXPECT_FALSE(fs::exists(programa / kArquivoServidorCarimbo));
    EXPECT_TRUE(registrados().empty());
}

TEST_F(VerificaComponentesTest, ReservaQueNaoConfereNaoECopiada) {
    instalarTudo();
    // An altered spare: never copied. With the file gone there is nothing to register.
    gravar(configuracao / kArquivoServidorAssinatura, "outro conteudo");
    fs::remove(programa / kArquivoServidorAssinatura);
    auto v = criar({});
    EXPECT_FALSE(v->corrigirProblema(FaltaServidorAssinatura));
    EXPECT_FALSE(fs::exists(programa / kArquivoServidorAssinatura));
    EXPECT_TRUE(registrados().empty());

    // With the file present it is only registered again, and kept as it is.
    gravar(programa / kArquivoServidorAssinatura, "instalado", 0755);
    EXPECT_TRUE(v->corrigirProblema(FaltaServidorAssinatura));
    EXPECT_EQ(ler(programa / kArquivoServidorAssinatura), "instalado");
    EXPECT_EQ(registrados().size(), 1u);
}

TEST_F(VerificaComponentesTest, SemManifestoSoRegistra) {
    instalarTudo();
    fs::remove(programa / kArquivoManifesto);
    gravar(programa / kArquivoServidorCarimbo, "instalado", 0755);
    auto v = criar({});
    EXPECT_TRUE(v->corrigirProblema(FaltaServidorCarimbo));
    EXPECT_EQ(ler(programa / kArquivoServidorCarimbo), "instalado");
}

TEST_F(VerificaComponentesTest, RegistroQueFalhaEReparoFalho) {
    instalarTudo();
    gravar(programa / kArquivoVisualizadorImagem, "nao-servidor", 0755);
    auto v = criar({});
    EXPECT_FALSE(v->corrigirProblema(ProblemaVisualizador));
    EXPECT_EQ(registrados().size(), 1u);
    EXPECT_FALSE(v->corrigirProblema(2));  // codes 2 and 6 are never produced
    EXPECT_FALSE(v->corrigirProblema(6));
}

// The real thing, laid out as the installation lays it out: the servers in
// the program folder (lib/orvsigner/), orv-regsvr in the prefix's bin/ and
// not on PATH (the desktop entry sets none). The check finds the tool by
// itself, registers the real servers into this test's own registry, and
// creates them through the COM runtime.
TEST_F(VerificaComponentesTest, RegistroRealDosServidores) {
    const fs::path prefixo = arvore.root() / "prefixo";
    const fs::path instalado = prefixo / "lib" / "orvsigner";
    fs::create_directories(instalado);
    fs::copy_file(ORV_SERVIDOR_ASSINATURA, instalado / kArquivoServidorAssinatura);
    fs::copy_file(ORV_SERVIDOR_CARIMBO, instalado / kArquivoServidorCarimbo);
    EXPECT_EQ(pastaFerramentas(instalado), prefixo / "bin");
    fs::create_directories(pastaFerramentas(instalado));
    fs::create_symlink(ORV_REGSVR, pastaFerramentas(instalado) / kProgramaRegistro);
    arvore.set("PATH", "/usr/bin:/bin");
    OpcoesVerificacao o;
    o.pastaPrograma = instalado;
    o.pastaConfiguracao = configuracao;
    // Loading a sanitizer build of a server on a busy machine can take longer
    // than the program's 6 s; this test is about the registration, not the wait.
    o.esperaRegistro = std::chrono::seconds(120);
    TVerificaComponentes v(o, std::make_unique<CriadorComponentesCom>());
    ASSERT_TRUE(v.verificar());
    // The imaging viewer module is not installed here.
    EXPECT_EQ(problemas(v), (std::vector<std::int32_t>{FaltaVisualizador, ProblemaCertificado, ProblemaTSPK,
                                                       ProblemaVisualizador}));
    EXPECT_TRUE(v.corrigirProblema(ProblemaCertificado));
    EXPECT_TRUE(v.corrigirProblema(ProblemaTSPK));
    EXPECT_FALSE(v.corrigirProblema(ProblemaVisualizador));  // no such file to register
    ASSERT_TRUE(v.verificar());
    EXPECT_EQ(problemas(v), (std::vector<std::int32_t>{FaltaVisualizador, ProblemaVisualizador}));
}

}  // namespace
}  // namespace orv::desktop
