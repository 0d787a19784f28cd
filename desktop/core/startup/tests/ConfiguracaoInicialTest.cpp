/*
 * Tests the start-up settings in three steps: copiarConfiguracaoPadrao copies the three shipped
 * files into a private settings folder, lerConfiguracaoInicial reads OrvSigner.ini into
 * ConfiguracaoInicial and the language, and prepararConfiguracao reports failures on a stream.
 * Each test runs in its own TempStateTree. There, ORVSIGNER_PROGRAM_DIR and ORVSIGNER_CONFIG_DIR
 * point at a program folder and a settings folder inside the tree. The fixture puts back the
 * language that the reads change.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::inicio {
namespace {

namespace fs = std::filesystem;

void gravar(const fs::path& p, const std::string& conteudo) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << conteudo;
}

std::string ler(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Returns only the permission bits, or 0 when the path cannot be stat'ed, so a missing folder or
// file fails the 0700 and 0600 checks.
unsigned modo(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// A program folder holding the shipped default files, and a fresh settings
// folder, in the test's own tree.
class Inicio : public ::testing::Test {
protected:
    Inicio() {
        fs::create_directories(programa);
        // copy_file raises if the source is missing, so a default file absent from
        // ORV_PROGRAM_FILES stops every test here.
        for (const char* nome : {"OrvSigner.ini", "OrvSincronizer.ini", "settings.ini"})
            fs::copy_file(fs::path(ORV_PROGRAM_FILES) / nome, programa / nome);
        tree.set("ORVSIGNER_PROGRAM_DIR", programa);
        tree.set("ORVSIGNER_CONFIG_DIR", configuracao);
        idiomaAntes = idioma::IdiomaAtual;
    }
    ~Inicio() override { idioma::IdiomaAtual = idiomaAntes; }

    // Declared before programa and configuracao, which are built from tree.root(), because members
    // are initialized in declaration order.
    orv::testing::TempStateTree tree;
    fs::path programa = tree.root() / "programa";
    fs::path configuracao = tree.root() / "home" / "config" / "OrvSigner";
    int idiomaAntes = 0;
};

TEST_F(Inicio, FirstStartMakesThePrivateFolderCopiesTheThreeFilesAndReadsTheCopy) {
    copiarConfiguracaoPadrao();
    EXPECT_EQ(modo(configuracao), 0700u);
    for (const char* nome : {"OrvSigner.ini", "OrvSincronizer.ini", "settings.ini"}) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(ler(configuracao / nome), ler(programa / nome));
        EXPECT_EQ(modo(configuracao / nome), 0600u);
    }
    lerConfiguracaoInicial();
    // With the copy in place, the settings folder's file is the one read, and the values below are
    // those of the shipped OrvSigner.ini.
    EXPECT_EQ(CaminhoIniPrograma, configuracao / "OrvSigner.ini");
    EXPECT_EQ(idioma::IdiomaAtual, 1);
    EXPECT_EQ(ConfiguracaoInicial.Filtro, 3);
    EXPECT_EQ(ConfiguracaoInicial.EscolherCertificado, 1);
    EXPECT_EQ(ConfiguracaoInicial.SelecionarCertificado, 15);
    EXPECT_EQ(ConfiguracaoInicial.DirDocumentoAssinado, "");
}

TEST_F(Inicio, ASecondStartKeepsTheUsersChangedFile) {
    gravar(configuracao / "OrvSigner.ini", "[Geral]\nIdioma=3\n");
    // An existing file is kept as it is, while the missing ones are still copied.
    copiarConfiguracaoPadrao();
    EXPECT_EQ(ler(configuracao / "OrvSigner.ini"), "[Geral]\nIdioma=3\n");
    EXPECT_EQ(ler(configuracao / "settings.ini"), ler(programa / "settings.ini"));
    lerConfiguracaoInicial();
    EXPECT_EQ(idioma::IdiomaAtual, 3);
}

TEST_F(Inicio, WithoutTheUsersFileTheProgramFoldersOneIsRead) {
    lerConfiguracaoInicial();
    EXPECT_EQ(CaminhoIniPrograma, programa / "OrvSigner.ini");
}

struct CasoLeitura {
    const char* nome;
    const char* conteudo;
    int idioma;
    int escolher;
    const char* diretorio;
    const char* hash;
};

// The default signature folder: "Repositorio" under the user's home (the
// test's home is its own tree), never a path of another system.
constexpr const char* kPadrao = "<home>/Repositorio";

class InicioLeitura : public Inicio, public ::testing::WithParamInterface<CasoLeitura> {};

TEST_P(InicioLeitura, DefaultsOfMissingKeysAndTheLanguage) {
    gravar(configuracao / "OrvSigner.ini", GetParam().conteudo);
    // HOME is set before the read so that the default signature folder comes from this tree.
    tree.set("HOME", tree.root() / "casa");
    lerConfiguracaoInicial();
    // When a case names kPadrao, the expected folder is Repositorio under this test's HOME. It is
    // computed here because the tree's root is known only at run time.
    const std::string esperado = std::string(GetParam().diretorio) == kPadrao
                                     ? (tree.root() / "casa" / "Repositorio").string()
                                     : std::string(GetParam().diretorio);
    EXPECT_EQ(ConfiguracaoInicial.DirDocumentoAssinado, esperado);
    EXPECT_EQ(idioma::IdiomaAtual, GetParam().idioma);
    EXPECT_EQ(ConfiguracaoInicial.EscolherCertificado, GetParam().escolher);
    EXPECT_EQ(ConfiguracaoInicial.HashCertificado, GetParam().hash);
}

const std::string kLongo(250, 'd');

// Section and key names match in any case, and Idioma 0 or 9 reads as 1. A file without keys gives
// the defaults: HashCertificado "0", EscolherCertificado 1 and Repositorio under the home folder.
INSTANTIATE_TEST_SUITE_P(
    Table, InicioLeitura,
    ::testing::Values(CasoLeitura{"EmptyFile", "", 1, 1, kPadrao, "0"},
                      CasoLeitura{"English", "[geral]\nidioma=2\n", 2, 1, kPadrao, "0"},
                      CasoLeitura{"OutOfRangeReadsPortuguese", "[Geral]\nIdioma=9\n", 1, 1, kPadrao, "0"},
                      CasoLeitura{"ZeroReadsPortuguese", "[Geral]\nIdioma=0\n", 1, 1, kPadrao, "0"},
                      CasoLeitura{"FixedCertificate",
                                  "[Seguranca]\nEscolherCertificado=0\nHashCertificado=ABCD\n[Geral]\nDirDocumentoAssinado=/srv/a\n",
                                  1, 0, "/srv/a", "ABCD"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Inicio, TheSignatureFolderIsCutAt200CharactersButTheSettingsPathIsNot) {
    // A settings folder deeper than 200 characters.
    fs::path fundo = tree.root();
    while (fundo.string().size() < 260) fundo /= "pasta-de-configuracao-longa";
    // The loop has made fundo at least 260 characters long, past the 200 the signature folder is
    // cut to, and the read must still find OrvSigner.ini there.
    tree.set("ORVSIGNER_CONFIG_DIR", fundo);
    std::string dir = "/" + std::string(198, 'a') + "\xC3\xA9\xC3\xA9";  // 201 characters, 203 bytes
    gravar(fundo / "OrvSigner.ini", "[Geral]\nDirDocumentoAssinado=" + dir + "\n");
    lerConfiguracaoInicial();
    EXPECT_EQ(CaminhoIniPrograma, fundo / "OrvSigner.ini");
    // The cut counts characters, not bytes. The slash, 198 a and one é make 200 characters in 201
    // bytes, and the second é is dropped whole rather than split.
    EXPECT_EQ(ConfiguracaoInicial.DirDocumentoAssinado, "/" + std::string(198, 'a') + "\xC3\xA9");
}

struct CasoFalha {
    const char* nome;
    const char* conteudo;      // the user's OrvSigner.ini, or null to leave none
    const char* semPadrao;     // a default file removed from the program folder, or null
    const char* mensagem;      // part of the text on standard error
};

class InicioFalha : public Inicio, public ::testing::WithParamInterface<CasoFalha> {};

TEST_P(InicioFalha, EndsTheStartWithAMessageAndANonZeroStatus) {
    const CasoFalha& c = GetParam();
    if (c.conteudo) gravar(configuracao / "OrvSigner.ini", c.conteudo);
    if (c.semPadrao) fs::remove(programa / c.semPadrao);
    // The language is set to 2 first, so the last check shows that a failed read left it
    // unchanged.
    idioma::IdiomaAtual = 2;
    std::ostringstream erro;
    EXPECT_NE(prepararConfiguracao(erro), 0);
    EXPECT_NE(erro.str().find(c.mensagem), std::string::npos) << erro.str();
    EXPECT_EQ(idioma::IdiomaAtual, 2) << "a failed read leaves the values as they were";
}

// A non-numeric Idioma or Filtro fails with a message naming the key. A default file missing from
// the program folder fails with a message naming that file.
INSTANTIATE_TEST_SUITE_P(
    Table, InicioFalha,
    ::testing::Values(CasoFalha{"LanguageNotANumber", "[Geral]\nIdioma=x\n", nullptr, "Idioma"},
                      CasoFalha{"FilterNotANumber", "[Geral]\nFiltro=tres\n", nullptr, "Filtro"},
                      CasoFalha{"MissingDefaultSettings", nullptr, "OrvSincronizer.ini", "OrvSincronizer.ini"},
                      CasoFalha{"MissingUpdaterSettings", nullptr, "settings.ini", "settings.ini"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Inicio, AGoodStartReturnsZeroAndWritesNothing) {
    std::ostringstream erro;
    EXPECT_EQ(prepararConfiguracao(erro), 0);
    EXPECT_EQ(erro.str(), "");
}

}  // namespace
}  // namespace orv::inicio
