/*
 * Tests ProfileFile on real files in a temporary folder. A table of reads checks the matching
 * rules. The remaining tests check writes byte for byte against expected contents, and cover
 * links, refused names, unwritable folders and concurrent writers. Files are written and read in
 * binary mode, so line ends are compared exactly.
 */
#include "platform/ini/ProfileFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/os/testing/TempStateTree.h"

namespace orv::ini {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" exactly as written.
void writeFile(const fs::path& p, const std::string& content) {
    std::ofstream out(p, std::ios::binary);
    out << content;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct ReadCase {
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    const char* expected;  // with fallback "<default>"
};

class ProfileReadTest : public ::testing::TestWithParam<ReadCase> {
protected:
    orv::testing::TempStateTree tree;
};

TEST_P(ProfileReadTest, ReadsLikeTheSystemProfileFunctions) {
    const ReadCase& c = GetParam();
    const fs::path file = tree.root() / "a.ini";
    writeFile(file, c.content);
    // A new ProfileFile reads the file from disk for each case, and the fallback "<default>" marks
    // a missing file, section or key.
    EXPECT_EQ(ProfileFile(file).readString(c.section, c.key, "<default>"), c.expected);
}

// FirstSectionWins expects the default because only the first [Geral] is searched, and it has no
// Idioma. KeyOfAnotherSection shows that a key below the next header does not count.
// EmptyValueIsNotMissing shows that an empty value is returned instead of the fallback.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileReadTest,
    ::testing::Values(
        ReadCase{"Plain", "[Geral]\nIdioma=2\n", "Geral", "Idioma", "2"},
        ReadCase{"SectionInOtherCase", "[GERAL]\nPeriodo=60\n", "Geral", "Periodo", "60"},
        ReadCase{"KeyInOtherCase", "[Geral]\nIDIOMA=3\n", "geral", "idioma", "3"},
        ReadCase{"ValueTrimmed", "[Geral]\n  Idioma  =  2  \n", "Geral", "Idioma", "2"},
        ReadCase{"SectionNameTrimmed", "[ Geral ]\nIdioma=2\n", "Geral", "Idioma", "2"},
        ReadCase{"CrLfLines", "[Geral]\r\nIdioma=2\r\n", "Geral", "Idioma", "2"},
        ReadCase{"FirstKeyWins", "[Geral]\nIdioma=2\nidioma=3\n", "Geral", "Idioma", "2"},
        ReadCase{"FirstSectionWins", "[Geral]\nA=1\n[geral]\nIdioma=3\n", "Geral", "Idioma", "<default>"},
        ReadCase{"EmptyValueIsNotMissing", "[Geral]\nIdioma=\n", "Geral", "Idioma", ""},
        ReadCase{"BlankValueIsEmpty", "[Geral]\nIdioma=   \n", "Geral", "Idioma", ""},
        ReadCase{"MissingKey", "[Geral]\nFiltro=3\n", "Geral", "Idioma", "<default>"},
        ReadCase{"MissingSection", "[Outra]\nIdioma=2\n", "Geral", "Idioma", "<default>"},
        ReadCase{"KeyOfAnotherSection", "[Geral]\n[Seguranca]\nIdioma=2\n", "Geral", "Idioma", "<default>"},
        ReadCase{"CommentIgnored", "[Geral]\n;Idioma=2\nIdioma=3\n", "Geral", "Idioma", "3"},
        ReadCase{"EqualsInValueKept", "[A]\nUrl=http://x/?a=b\n", "A", "Url", "http://x/?a=b"},
        ReadCase{"BlankInKeyName", "[GERAL]\nTipo Sincronismo=4\n", "Geral", "tipo sincronismo", "4"},
        ReadCase{"NoFinalLineEnd", "[Geral]\nIdioma=2", "Geral", "Idioma", "2"},
        ReadCase{"Utf8Value", "[A]\nLocation=S\xC3\xA3o Paulo\n", "A", "Location", "S\xC3\xA3o Paulo"},
        ReadCase{"EmptyFile", "", "Geral", "Idioma", "<default>"}),
    [](const auto& info) { return std::string(info.param.name); });

class ProfileFileTest : public ::testing::Test {
protected:
    orv::testing::TempStateTree tree;
    // tree is declared before file, so it is constructed first and root() is ready when file is
    // initialised.
    fs::path file = tree.root() / "OrvSigner.ini";
};

TEST_F(ProfileFileTest, MissingFileGivesDefaultsAndIsCreatedOnFirstWrite) {
    ProfileFile ini(file);
    EXPECT_EQ(ini.readString("Geral", "Idioma", "1"), "1");
    EXPECT_FALSE(ini.sectionExists("Geral"));
    ini.writeString("Geral", "Idioma", "2");
    // A new file gets "\n" line ends, since there is no existing style to follow.
    EXPECT_EQ(readFile(file), "[Geral]\nIdioma=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A settings file that is a link stays one: the file it leads to is the one
// read, and the one rewritten (in its own folder), always 0600 since settings
// may hold personal data.
struct LinkedSettingsCase {
    const char* name;
    const char* target;  // what the link holds, relative to its folder
    bool exists;         // the file the link leads to exists beforehand
    unsigned before;     // its mode then
};

// Makes failure output name the case instead of dumping its bytes.
void PrintTo(const LinkedSettingsCase& c, std::ostream* os) { *os << c.name; }

class ProfileFileLinkTest : public ::testing::TestWithParam<LinkedSettingsCase> {
protected:
    orv::testing::TempStateTree tree;
};

TEST_P(ProfileFileLinkTest, RewritesTheFileTheLinkLeadsTo) {
    const auto& c = GetParam();
    const fs::path config = tree.root() / "config";
    fs::create_directories(config);
    fs::create_directories(tree.root() / "dotfiles");
    const fs::path link = config / "OrvSigner.ini";
    // real is resolved from the link's folder, as the relative link itself is, and then normalised
    // so that "../dotfiles" paths compare equal.
    const fs::path real = (config / c.target).lexically_normal();
    if (c.exists) {
        writeFile(real, "[Geral]\nIdioma=1\nFiltro=3\n");
        ::chmod(real.c_str(), c.before);
    }
    // The link is made after its target is written and holds the relative text as given. In the
    // dangling case the target's folder exists but the file does not.
    fs::create_symlink(c.target, link);

    ProfileFile(link).writeString("Geral", "Idioma", "2");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), c.exists ? "[Geral]\nIdioma=2\nFiltro=3\n" : "[Geral]\nIdioma=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // 07777 also covers the setuid, setgid and sticky bits, so wideFileNarrowed checks that 0644
    // became exactly 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Besides the target, the folder may hold only the link itself (in besideIt both are in
    // config) and lock files; any other entry fails the test.
    for (const auto& e : fs::directory_iterator(real.parent_path()))
        EXPECT_TRUE(e.path() == real || e.path().filename() == "OrvSigner.ini" || e.path().extension() == ".lock")
            << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Links, ProfileFileLinkTest,
    ::testing::Values(LinkedSettingsCase{"besideIt", "settings.ini", true, 0600},
                      LinkedSettingsCase{"inAnotherFolder", "../dotfiles/orvsigner.ini", true, 0600},
                      LinkedSettingsCase{"wideFileNarrowed", "../dotfiles/orvsigner.ini", true, 0644},
                      LinkedSettingsCase{"dangling", "../dotfiles/orvsigner.ini", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileFileTest, WritingOneKeyKeepsEveryOtherByte) {
    const std::string before =
        "; settings\r\n[Geral]\r\nidioma = 1 \r\nFiltro=3\r\n\r\n[ConfigProxy]\r\nSenha=segredo\r\n";
    writeFile(file, before);
    ProfileFile ini(file);
    // GERAL matches [Geral] without regard to case. Only the value part of "idioma = 1 " changes,
    // giving "idioma =3", and the comment and every CRLF stay.
    ini.writeString("GERAL", "Idioma", "3");
    EXPECT_EQ(readFile(file),
              "; settings\r\n[Geral]\r\nidioma =3\r\nFiltro=3\r\n\r\n[ConfigProxy]\r\nSenha=segredo\r\n");
}

TEST_F(ProfileFileTest, NewKeysGoAtTheEndOfTheirSectionAndNewSectionsAtTheEnd) {
    writeFile(file, "[Geral]\nIdioma=1\n\n[LCR]\nDownload=1\n");
    ProfileFile ini(file);
    ini.writeString("geral", "Config", "1");
    ini.writeString("Atualizacao", "tipo", "0");
    // Config lands before the blank line that ends [Geral], and the new section follows Download=1
    // with no blank line between them.
    EXPECT_EQ(readFile(file), "[Geral]\nIdioma=1\nConfig=1\n\n[LCR]\nDownload=1\n[Atualizacao]\ntipo=0\n");
}

TEST_F(ProfileFileTest, AFileWithoutFinalLineEndGetsOneBeforeAddedLines) {
    writeFile(file, "[Geral]\nIdioma=1");
    ProfileFile(file).writeString("Geral", "Filtro", "2");
    // The last line gets the file's "\n" before the new key is added.
    EXPECT_EQ(readFile(file), "[Geral]\nIdioma=1\nFiltro=2\n");
}

TEST_F(ProfileFileTest, WritingOverADuplicateChangesOnlyTheFirst) {
    writeFile(file, "[Geral]\nIdioma=1\nIdioma=9\n");
    ProfileFile ini(file);
    ini.writeString("Geral", "Idioma", "2");
    // Only the first Idioma changes; the duplicate holding 9 stays below it.
    EXPECT_EQ(readFile(file), "[Geral]\nIdioma=2\nIdioma=9\n");
}

TEST_F(ProfileFileTest, DeleteKeyAndEraseSection) {
    writeFile(file, "[A]\nx=1\ny=2\n[B]\nz=3\n[C]\nw=4\n");
    ProfileFile ini(file);
    ini.deleteKey("a", "X");
    ini.eraseSection("b");
    // A missing section changes nothing and raises nothing.
    ini.deleteKey("nope", "x");
    EXPECT_EQ(readFile(file), "[A]\ny=2\n[C]\nw=4\n");
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"A", "C"}));
    // readSection lists key names as they are spelled in the file, here "y".
    EXPECT_EQ(ini.readSection("a"), (std::vector<std::string>{"y"}));
    EXPECT_TRUE(ini.valueExists("C", "W"));
}

TEST_F(ProfileFileTest, LineBreaksAndSeparatorsInNamesOrValuesAreRefused) {
    writeFile(file, "[A]\nx=1\n");
    ProfileFile ini(file);
    // Each refused call raises before the lock is taken, and the last check shows the file was not
    // rewritten.
    EXPECT_THROW(ini.writeString("A", "x", "1\r\n[B]"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("A", "x=y", "1"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("A]", "x", "1"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("", "x", "1"), std::invalid_argument);
    EXPECT_EQ(readFile(file), "[A]\nx=1\n");
}

TEST_F(ProfileFileTest, AnUnwritableFolderRaisesAndLeavesTheFileAsItWas) {
    const fs::path notAFolder = tree.root() / "plain-file";
    writeFile(notAFolder, "x");
    // The lock file cannot be created under a plain file, so the write fails before anything is
    // read.
    EXPECT_THROW(ProfileFile(notAFolder / "a.ini").writeString("A", "x", "1"), ProfileWriteError);

    // Permission bits do not stop root, so the read-only folder would not make the write fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const fs::path locked = tree.root() / "locked";
    fs::create_directory(locked);
    writeFile(locked / "a.ini", "[A]\nx=1\n");
    ::chmod(locked.c_str(), 0500);
    // The folder is read-only, so creating the lock file fails and the old file stays as it was.
    EXPECT_THROW(ProfileFile(locked / "a.ini").writeString("A", "x", "2"), ProfileWriteError);
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(readFile(locked / "a.ini"), "[A]\nx=1\n");
}

TEST_F(ProfileFileTest, ConcurrentWritersLoseNoKey) {
    constexpr int kWriters = 4, kKeys = 25;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            // Each thread has its own ProfileFile and so opens its own lock descriptor. flock
            // locks on separate opens conflict even within one process, and that is what makes the
            // threads take turns.
            ProfileFile ini(file);
            for (int k = 0; k < kKeys; ++k)
                ini.writeString('S' + std::to_string(w), 'K' + std::to_string(k), std::to_string(w * 100 + k));
        });
    for (auto& t : writers) t.join();
    ProfileFile ini(file);
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(ini.readString('S' + std::to_string(w), 'K' + std::to_string(k), ""),
                      std::to_string(w * 100 + k));
    // No temporary file is left behind.
    int files = 0;
    for (const auto& e : fs::directory_iterator(tree.root()))
        if (e.path().filename().string().rfind("OrvSigner.ini.", 0) == 0 && e.path().extension() != ".lock") ++files;
    EXPECT_EQ(files, 0);
}

}  // namespace
}  // namespace orv::ini
