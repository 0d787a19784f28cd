// The services' ini interface over the real profile files: reading (missing
// file, section or key, empty value, names in any case), writing one key
// while keeping the rest, and the updater launcher's language and update
// type through it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "desktop/core/services/ArquivoPerfilIni.h"
#include "desktop/core/services/Updater.h"
#include "platform/ini/ProfileFile.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::desktop {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first; binary mode writes the CRLF line ends byte for byte.
void gravar(const fs::path& p, const std::string& conteudo) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << conteudo;
}

// Binary mode, so comparisons see the \r\n line ends exactly as stored.
std::string lerTudo(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The cases rely on its details: CRLF line ends, blanks around "full", a key with an empty value,
// and a second section holding x.
const char kSettings[] = "[UPDATER]\r\nrunmode = full \r\nlanguage=portuguese\r\nempty=\r\n[OUTRA]\r\nx=1\r\n";

struct CasoLeitura {
    const char* nome;
    bool arquivoExiste;
    const char* secao;
    const char* chave;
    // nullopt stands for not found; an empty string stands for a key present with no value.
    std::optional<std::string> esperado;
};

class ArquivoPerfilIniLeitura : public ::testing::TestWithParam<CasoLeitura> {};

TEST_P(ArquivoPerfilIniLeitura, Le) {
    const CasoLeitura& c = GetParam();
    orv::testing::TempStateTree arvore;
    // The "programa" folder is created only with the file, so ArquivoAusente has no folder either.
    const fs::path arquivo = arvore.root() / "programa" / "settings.ini";
    if (c.arquivoExiste) gravar(arquivo, kSettings);
    ArquivoPerfilIni perfil;
    EXPECT_EQ(perfil.ler(arquivo, c.secao, c.chave), c.esperado);
}

// The expected "full" has no blanks, so reading trims the value; x exists only under [OUTRA], so
// it is not found under [UPDATER].
const CasoLeitura kCasosLeitura[] = {
    {"Runmode", true, "UPDATER", "runmode", "full"},
    {"NomesEmOutraCaixa", true, "updater", "RUNMODE", "full"},
    {"ValorVazio", true, "UPDATER", "empty", ""},
    {"ChaveAusente", true, "UPDATER", "mode", std::nullopt},
    {"ChaveDeOutraSecao", true, "UPDATER", "x", std::nullopt},
    {"SecaoAusente", true, "Atualizacao", "runmode", std::nullopt},
    {"ArquivoAusente", false, "UPDATER", "runmode", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Casos, ArquivoPerfilIniLeitura, ::testing::ValuesIn(kCasosLeitura),
                         [](const auto& info) { return std::string(info.param.nome); });

struct CasoIdioma {
    int idioma;
    const char* esperado;  // nullptr: the file is left as it was
};

class ArquivoPerfilIniIdioma : public ::testing::TestWithParam<CasoIdioma> {};

// The launcher writes the language into the updater's own file and touches
// nothing else of it (its line ends included).
TEST_P(ArquivoPerfilIniIdioma, UpdaterGravaOIdioma) {
    const CasoIdioma& c = GetParam();
    orv::testing::TempStateTree arvore;
    const fs::path programa = arvore.root() / "programa";
    gravar(programa / kArquivoIniUpdater, kSettings);
    ArquivoPerfilIni perfil;
    // The config folder holds neither ini file, so both paths come from the program folder, which
    // the ASSERT checks; OrvSigner.ini is absent, so the type stays 0.
    TUpdater updater({programa, arvore.configDir()}, perfil);
    ASSERT_EQ(updater.getIniUpdater(), programa / kArquivoIniUpdater);
    updater.setLanguage(c.idioma);

    if (!c.esperado) {
        EXPECT_EQ(lerTudo(programa / kArquivoIniUpdater), kSettings);
        return;
    }
    std::string esperado = kSettings;
    const std::string antigo = "language=portuguese";
    // Only the language line changes, and its CRLF stays: idioma 2 expects "language=english\r\n"
    // in its place.
    esperado.replace(esperado.find(antigo), antigo.size(), std::string("language=") + c.esperado);
    EXPECT_EQ(lerTudo(programa / kArquivoIniUpdater), esperado);
    // A key written elsewhere in the section is still read back, trimmed, after the write.
    EXPECT_EQ(perfil.ler(programa / kArquivoIniUpdater, "UPDATER", "runmode"), "full");
}

// 0 and 4 fall outside 1 to 3, so those cases expect the file unchanged byte for byte.
INSTANTIATE_TEST_SUITE_P(Idiomas, ArquivoPerfilIniIdioma,
                         ::testing::Values(CasoIdioma{1, "portuguese"}, CasoIdioma{2, "english"},
                                           CasoIdioma{3, "spanish"}, CasoIdioma{0, nullptr},
                                           CasoIdioma{4, nullptr}),
                         [](const auto& info) { return "Idioma" + std::to_string(info.param.idioma); });

TEST(ArquivoPerfilIni, GravaEmArquivoNovoSoParaODono) {
    orv::testing::TempStateTree arvore;
    const fs::path arquivo = arvore.root() / "settings.ini";
    ArquivoPerfilIni perfil;
    perfil.gravar(arquivo, "UPDATER", "language", "english");
    EXPECT_EQ(ini::ProfileFile(arquivo).readString("UPDATER", "language", ""), "english");
    // A file the write creates gets only owner read and write (0600).
    EXPECT_EQ(fs::status(arquivo).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ArquivoPerfilIni, UpdaterLeOTipoDeAtualizacao) {
    orv::testing::TempStateTree arvore;
    const fs::path programa = arvore.root() / "programa";
    ArquivoPerfilIni perfil;
    gravar(programa / kArquivoIniPrograma, "[Atualizacao]\ntipo=2\n");
    EXPECT_EQ(TUpdater({programa, arvore.configDir()}, perfil).getUpdateType(), 2);
    // A lower-case section, an upper-case key and an empty value still give type 0.
    gravar(programa / kArquivoIniPrograma, "[atualizacao]\nTIPO=\n");
    EXPECT_EQ(TUpdater({programa, arvore.configDir()}, perfil).getUpdateType(), 0);
    gravar(programa / kArquivoIniPrograma, "[Atualizacao]\ntipo=dois\n");
    // A value that is not a number makes the constructor itself throw.
    EXPECT_THROW(TUpdater({programa, arvore.configDir()}, perfil), std::invalid_argument);
}

}  // namespace
}  // namespace orv::desktop
