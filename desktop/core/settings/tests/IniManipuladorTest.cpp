/*
 * Tests IniManipulador, the synchronizer's settings reader and writer: built from the executable's
 * path, it reads OrvSincronizer.ini from the user's config folder or, while that file is absent,
 * from the folder beside the executable. Getters return strings with fixed defaults and two
 * parallel lists of time-server URLs and locations. gravarConfiguracao rewrites the user's file
 * whole from the lists and the three general values.
 */
#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "desktop/core/settings/IniManipulador.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::configuracao {
namespace {

using testing::gravar;
using testing::ler;
using Lista = std::vector<std::string>;

class IniManipuladorTest : public ::testing::Test {
protected:
    orv::testing::TempStateTree tree;
    std::filesystem::path programa = tree.root() / "programa";
    std::filesystem::path executavel = programa / "OrvSigner";
    std::filesystem::path doUsuario = tree.configDir() / "OrvSincronizer.ini";
};

TEST_F(IniManipuladorTest, DefaultsWithoutAFile) {
    const IniManipulador m(executavel);
    EXPECT_EQ(m.getTipoSincronismo(), "0");
    EXPECT_EQ(m.getPeriodo(), "60");
    EXPECT_EQ(m.getTentativa(), "10");
    EXPECT_TRUE(m.getServidores().empty());
    EXPECT_TRUE(m.getLocalizacoes().empty());
}

TEST_F(IniManipuladorTest, TheUsersFileWinsOverTheProgramFoldersOne) {
    gravar(programa / "OrvSincronizer.ini", "[Geral]\nPeriodo=30\n");
    IniManipulador m(executavel);
    EXPECT_EQ(m.getPeriodo(), "30");  // "Geral" and "GERAL" are one section
    gravar(doUsuario, "[GERAL]\nPeriodo=45\n");
    // The file is written after the object was built and the new value is seen, so each getter
    // goes back to the files.
    EXPECT_EQ(m.getPeriodo(), "45");
    m.setCaminhoExecutavel(tree.root() / "outro" / "OrvSigner");
    // Moving the executable does not change the answer while the user's file exists.
    EXPECT_EQ(m.getPeriodo(), "45");
}

TEST_F(IniManipuladorTest, EmptyUrlsAreSkippedAndTheListsStayParallel) {
    // Trace: ServidorTempo0 is kept; ServidorTempo1 (empty URL) and ServidorTempo2 (no URL) are
    // dropped together with their locations; ServidorTempo200 is kept with an empty location so
    // the lists stay the same length; ServidorTempo201 is never read.
    gravar(doUsuario,
           "[ServidorTempo0]\nURL=a.ntp.br\nLocation=SP\n[ServidorTempo1]\nURL=\nLocation=perdido\n"
           "[ServidorTempo2]\nLocation=sem url\n[ServidorTempo200]\nURL=last.example\nLocation=\n"
           "[ServidorTempo201]\nURL=beyond.example\n");
    const IniManipulador m(executavel);
    EXPECT_EQ(m.getServidores(), (Lista{"a.ntp.br", "last.example"}));
    EXPECT_EQ(m.getLocalizacoes(), (Lista{"SP", ""}));
}

TEST_F(IniManipuladorTest, ListsOfDifferentLengthsLeaveTheFileUntouched) {
    const std::string antes = "[GERAL]\nTipo Sincronismo=2\n";
    gravar(doUsuario, antes);
    // Three URLs against two locations: the call writes nothing, and the file keeps its bytes.
    IniManipulador(executavel).gravarConfiguracao({"a", "b", "c"}, {"1", "2"}, "4", "5", "6");
    EXPECT_EQ(ler(doUsuario), antes);
}

TEST_F(IniManipuladorTest, RewritesTheWholeFileAndDropsOnlyTheLineBreaksOfALocation) {
    gravar(doUsuario, "[GERAL]\nTipo Sincronismo=2\n[ServidorTempo5]\nURL=old.example\n[Extra]\nx=1\n");
    const IniManipulador m(executavel);
    // Locations carry CR LF pairs; only those bytes are removed, so "Rio\r\nde Janeiro" becomes
    // "Riode Janeiro" with no space put in.
    m.gravarConfiguracao({"a.ntp.br", "b.ntp.br", "c.ntp.br"}, {"S\xC3\xA3o Paulo\r\n", "Rio\r\nde Janeiro", "Bras\xC3\xADlia"},
                         "4", "30", "5");
    // The old ServidorTempo5 and the unrelated [Extra] section are gone: the file is rebuilt from
    // the arguments alone.
    EXPECT_EQ(ler(doUsuario),
              "[GERAL]\nTipo Sincronismo=4\nPeriodo=30\nTentativa=5\n"
              "[ServidorTempo0]\nURL=a.ntp.br\nLocation=S\xC3\xA3o Paulo\n"
              "[ServidorTempo1]\nURL=b.ntp.br\nLocation=Riode Janeiro\n"
              "[ServidorTempo2]\nURL=c.ntp.br\nLocation=Bras\xC3\xADlia\n");
    EXPECT_EQ(m.getServidores(), (Lista{"a.ntp.br", "b.ntp.br", "c.ntp.br"}));
    EXPECT_EQ(m.getTipoSincronismo(), "4");
}

TEST_F(IniManipuladorTest, WritingAnEmptyListKeepsOnlyTheGeneralSection) {
    gravar(doUsuario, "[ServidorTempo0]\nURL=a\n");
    IniManipulador(executavel).gravarConfiguracao({}, {}, "1", "60", "10");
    // With no servers, only [GERAL] with its three keys remains.
    EXPECT_EQ(ler(doUsuario), "[GERAL]\nTipo Sincronismo=1\nPeriodo=60\nTentativa=10\n");
}

}  // namespace
}  // namespace orv::configuracao
