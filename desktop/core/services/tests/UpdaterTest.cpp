// The updater launcher against a stand-in updater script: the choice of the
// settings files, the argument vectors, the exit codes, no connection, a
// missing updater; and the connectivity face.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "desktop/core/services/Internet.h"
#include "desktop/core/services/Updater.h"
#include "platform/net/Connectivity.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::desktop {
namespace {

namespace fs = std::filesystem;

// Each byte goes through `unsigned char` so `tolower` never receives a negative value for bytes
// above 127.
std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// This is an in-memory settings store keyed by file path, section and key. Section and key are
// lower-cased on both read and write, so "ATUALIZACAO"/"Tipo" and "Atualizacao"/"tipo" reach the
// same entry, while the path must match exactly. `gravar` overwrites any earlier value.
class PerfilFalso final : public ArquivoPerfil {
public:
    using Chave = std::tuple<std::string, std::string, std::string>;
    std::optional<std::string> ler(const fs::path& a, const std::string& s, const std::string& k) override {
        auto it = valores.find({a.string(), minusculas(s), minusculas(k)});
        if (it == valores.end()) return std::nullopt;
        return it->second;
    }
    void gravar(const fs::path& a, const std::string& s, const std::string& k, const std::string& v) override {
        valores[{a.string(), minusculas(s), minusculas(k)}] = v;
    }
    std::map<Chave, std::string> valores;
};

// If the file cannot be opened, the result is an empty string.
std::string ler(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest() {
        programa = arvore.root() / "programa";
        fs::create_directories(programa);
        configuracao = arvore.configDir();
        fs::create_directories(configuracao);
        chamadas = arvore.root() / "chamadas.txt";
        arvore.set("ORVTEST_CHAMADAS", chamadas);
        net::Connectivity::setOverride(true);
    }
    ~UpdaterTest() override { net::Connectivity::setOverride(std::nullopt); }

    // The stand-in updater logs its arguments, one per line, and exits with `codigo`.
    void instalarUpdater(int codigo) {
        const fs::path u = programa / kArquivoUpdater;
        // The script appends each argument as its own line, so the log shows the argument vector
        // in order. `"$@"` and the quoted `$a` keep arguments with spaces whole.
        std::ofstream(u) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> \"$ORVTEST_CHAMADAS\"; done\nexit "
                         << codigo << "\n";
        fs::permissions(u, fs::perms::owner_all);
    }
    OpcoesUpdater opcoes() const { return {programa, configuracao, std::chrono::milliseconds(3000)}; }

    testing::TempStateTree arvore;
    fs::path programa, configuracao, chamadas;
    PerfilFalso perfil;
};

// With only the updater's settings file in the configuration folder, both paths still point at the
// program folder. Only once both files exist do both switch to the configuration folder.
TEST_F(UpdaterTest, ArquivosDaConfiguracaoSoQuandoOsDoisExistem) {
    std::ofstream(configuracao / kArquivoIniUpdater) << "[UPDATER]\n";
    {
        TUpdater u(opcoes(), perfil);
        EXPECT_EQ(u.getIniPrograma(), programa / kArquivoIniPrograma);
        EXPECT_EQ(u.getIniUpdater(), programa / kArquivoIniUpdater);
    }
    std::ofstream(configuracao / kArquivoIniPrograma) << "[Geral]\n";
    TUpdater u(opcoes(), perfil);
    EXPECT_EQ(u.getIniPrograma(), configuracao / kArquivoIniPrograma);
    EXPECT_EQ(u.getIniUpdater(), configuracao / kArquivoIniUpdater);
}

// A missing key and an empty text both give 0, and " 2 " reads as 2. The non-number "dois" makes
// the constructor itself throw.
TEST_F(UpdaterTest, TipoDeAtualizacao) {
    EXPECT_EQ(TUpdater(opcoes(), perfil).getUpdateType(), 0);
    const fs::path ini = programa / kArquivoIniPrograma;
    perfil.gravar(ini, "Atualizacao", "tipo", "");
    EXPECT_EQ(TUpdater(opcoes(), perfil).getUpdateType(), 0);
    perfil.gravar(ini, "ATUALIZACAO", "Tipo", " 2 ");
    EXPECT_EQ(TUpdater(opcoes(), perfil).getUpdateType(), 2);
    perfil.gravar(ini, "Atualizacao", "tipo", "dois");
    EXPECT_THROW(TUpdater(opcoes(), perfil), std::invalid_argument);
}

class UpdaterVerificacao : public UpdaterTest, public ::testing::WithParamInterface<int> {};

TEST_P(UpdaterVerificacao, DevolveOCodigoDeSaida) {
    instalarUpdater(GetParam());
    TUpdater u(opcoes(), perfil);
    EXPECT_EQ(u.checkForUpdates(), GetParam());
    // Neither settings file exists in the configuration folder, so `-settingsfile` names the
    // program folder's updater file.
    EXPECT_EQ(ler(chamadas), "-checkforupdates\n-settingsfile\n" + (programa / kArquivoIniUpdater).string() + "\n");
}

INSTANTIATE_TEST_SUITE_P(Codigos, UpdaterVerificacao, ::testing::Values(0, 1, 2, 7));

// With connectivity off, the result is 0 and the script never runs, so the log file is never
// created.
TEST_F(UpdaterTest, SemConexaoNaoIniciaNada) {
    instalarUpdater(1);
    net::Connectivity::setOverride(false);
    TUpdater u(opcoes(), perfil);
    EXPECT_EQ(u.checkForUpdates(), 0);
    EXPECT_FALSE(fs::exists(chamadas));
}

TEST_F(UpdaterTest, UpdaterAusente) {
    TUpdater u(opcoes(), perfil);
    EXPECT_EQ(u.checkForUpdates(), TUpdater::kUpdaterAusente);
    u.runUpdate();  // nothing to start: no failure report
}

// The log is removed between runs so the second read shows only the second call. Mode 2 adds
// "-mode silent" after the settings file.
TEST_F(UpdaterTest, AtualizacaoComModo) {
    instalarUpdater(0);
    TUpdater u(opcoes(), perfil);
    u.runUpdate();
    const std::string ini = (programa / kArquivoIniUpdater).string();
    EXPECT_EQ(ler(chamadas), "-settingsfile\n" + ini + "\n");
    fs::remove(chamadas);
    u.setUpdateMode(2);
    u.runUpdate();
    EXPECT_EQ(ler(chamadas), "-settingsfile\n" + ini + "\n-mode\nsilent\n");
}

// 1, 2 and 3 map to portuguese, english and spanish, and 4 falls back to portuguese. The value is
// written under UPDATER/language in the program folder's updater file.
TEST_F(UpdaterTest, Idioma) {
    TUpdater u(opcoes(), perfil);
    const fs::path ini = programa / kArquivoIniUpdater;
    u.setLanguage(2);
    EXPECT_EQ(perfil.ler(ini, "UPDATER", "language"), "english");
    u.setLanguage(3);
    EXPECT_EQ(perfil.ler(ini, "UPDATER", "language"), "spanish");
    u.setLanguage(1);
    EXPECT_EQ(perfil.ler(ini, "UPDATER", "language"), "portuguese");
    u.setLanguage(4);
    EXPECT_EQ(perfil.ler(ini, "UPDATER", "language"), "portuguese");
}

TEST(Internet, SegueOTesteDeConectividade) {
    TInternet internet;
    net::Connectivity::setOverride(false);
    EXPECT_FALSE(internet.isConectado());
    net::Connectivity::setOverride(true);
    EXPECT_TRUE(internet.isConectado());
    // With the override cleared, the answer follows `interfacesConnected`.
    net::Connectivity::setOverride(std::nullopt);
    EXPECT_EQ(internet.isConectado(), net::Connectivity::interfacesConnected());
}

// The update type is read as Delphi's StrToInt reads it (blanks around the
// number allowed); a text that is no whole number in range raises.
TEST_F(UpdaterTest, TipoComoOStrToInt) {
    const fs::path ini = programa / kArquivoIniPrograma;
    // Blanks around a negative number are accepted, so " -12 " gives -12.
    for (const auto& [texto, tipo] : {std::pair{"0", 0}, std::pair{" -12 ", -12}}) {
        perfil.gravar(ini, "Atualizacao", "tipo", texto);
        EXPECT_EQ(TUpdater(opcoes(), perfil).getUpdateType(), tipo) << texto;
    }
    // A blank-only text, a trailing letter, 2147483648 (one past the 32-bit int maximum) and a
    // decimal each throw.
    for (const char* ruim : {" ", "1a", "2147483648", "1.5"}) {
        perfil.gravar(ini, "Atualizacao", "tipo", ruim);
        EXPECT_THROW(TUpdater(opcoes(), perfil), std::invalid_argument) << ruim;
    }
}

}  // namespace
}  // namespace orv::desktop
