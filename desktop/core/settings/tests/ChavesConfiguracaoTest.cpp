// Every key of the two settings files: the shipped default files hold each
// one, and each one written and read back gives the same bytes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>

#include "SettingsTestSupport.h"
#include "desktop/core/settings/ChavesConfiguracao.h"
#include "desktop/core/settings/TOrvConfiguracaoGeral.h"
#include "platform/ini/ProfileFile.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::configuracao {
namespace {

using testing::gravar;
using testing::ler;

const std::filesystem::path kPadrao = ORV_DEFAULT_SETTINGS_DIR;

std::string secaoReal(const ChaveConfiguracao& c) {
    if (c.secao == "TSPK") return "TSPK7";
    if (c.secao == "ServidorTempo") return "ServidorTempo0";
    return std::string(c.secao);
}

TEST(ChavesConfiguracao, TheShippedOrvSignerIniHoldsEveryKeyWithItsDefault) {
    const ini::ProfileFile f(kPadrao / "OrvSigner.ini");
    for (const auto& c : kChavesOrvSigner) {
        if (c.secao == "TSPK") continue;  // the server list ships empty
        SCOPED_TRACE(std::string(c.secao) + "/" + std::string(c.chave));
        EXPECT_TRUE(f.valueExists(c.secao, c.chave));
        EXPECT_EQ(f.readString(c.secao, c.chave, "<missing>"), c.padrao);
    }
}

TEST(ChavesConfiguracao, TheShippedOrvSincronizerIniHoldsItsGeneralKeysAndServers) {
    const ini::ProfileFile f(kPadrao / "OrvSincronizer.ini");
    for (const auto& c : kChavesOrvSincronizer) {
        SCOPED_TRACE(std::string(c.chave));
        EXPECT_TRUE(f.valueExists(secaoReal(c), c.chave));
        if (c.secao == "GERAL") {
            EXPECT_EQ(f.readString(c.secao, c.chave, "<missing>"), c.padrao);
        }
    }
    EXPECT_EQ(ini::ProfileFile(kPadrao / "settings.ini").readString("UPDATER", "language", ""), "portuguese");
}

class ChavesEscritas : public ::testing::TestWithParam<ChaveConfiguracao> {
protected:
    orv::testing::TempStateTree tree;
};

TEST_P(ChavesEscritas, EachKeyWrittenIsReadBackByteForByteAndTheRestStays) {
    const ChaveConfiguracao c = GetParam();
    const auto ini = tree.root() / "OrvSigner.ini";
    const std::string original = ler(kPadrao / "OrvSigner.ini");
    gravar(ini, original);
    ini::ProfileFile f(ini);
    const std::string valor = "Valor \xC3\xA9 " + std::string(c.chave) + " =;[x]";
    f.writeString(secaoReal(c), c.chave, valor);
    EXPECT_EQ(f.readString(secaoReal(c), c.chave, ""), valor);
    // Writing the default back restores the shipped file exactly (for the
    // keys it holds).
    if (c.secao != "TSPK") {
        f.writeString(c.secao, c.chave, c.padrao);
        EXPECT_EQ(ler(ini), original);
    }
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

std::string nomeCaso(const ::testing::TestParamInfo<ChaveConfiguracao>& info) {
    std::string n = std::string(info.param.secao) + "_" + std::string(info.param.chave);
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(OrvSignerIni, ChavesEscritas, ::testing::ValuesIn(kChavesOrvSigner), nomeCaso);

TEST(ChavesConfiguracao, ProxyPasswordReadFromAPrivateFile) {
    orv::testing::TempStateTree tree;
    const auto ini = tree.root() / "OrvSigner.ini";
    ini::ProfileFile f(ini);
    f.writeString("ConfigProxy", "Senha", "s3cr3t");
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the proxy password must not be readable by others";
    EXPECT_EQ(TOrvConfiguracaoGeral(ini).getConfigProxy().Senha, "s3cr3t");
}

}  // namespace
}  // namespace orv::configuracao
