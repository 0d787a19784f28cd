/*
 * Tests where the program keeps its state and how its private temporary folders live and die.
 * Every test builds a TempStateTree, which sets the environment the locations read and restores it
 * afterwards; the path functions read override variables such as ORVSIGNER_USER_DIR on each call,
 * and otherwise fall back to the XDG variables and then HOME. The private temp folder is made once
 * per TMPDIR and cached process-wide, and its path is published in ORVSIGNER_PRIVATE_TMP as
 * "pid:path". Tests that depend on a fresh cache call removePrivateTempDirs first, and several
 * call it at the end, so no folder carries over into the next test.
 */
#include "platform/os/StateLocations.h"
#include "platform/os/TempFolders.h"

#include <fstream>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/os/testing/TempStateTree.h"

namespace fs = std::filesystem;
using orv::testing::TempStateTree;

namespace {

// Gives the permission bits of `p` after following links, including setuid, setgid and sticky;
// 0xFFFF when stat fails, which no mode can equal, so a missing folder fails every mode check.
unsigned modeOf(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0xFFFF;
    return st.st_mode & 07777;
}

// Sets a variable for the tree's lifetime and then removes it, so that the
// fallback rules are exercised; the tree restores the previous value.
void unsetFor(TempStateTree& tree, const char* name) {
    tree.set(name, "x");
    ::unsetenv(name);
}

// The tree installs overrides for all three base folders; changing ORVSIGNER_USER_DIR midway moves
// the store root at once, so no location is cached.
TEST(PlatformOsStateLocations, OverridesComeFromTheEnvironmentOnEachCall) {
    TempStateTree tree;
    EXPECT_EQ(orv::os::userDataDir(), tree.userDir());
    EXPECT_EQ(orv::os::machineDataDir(), tree.machineDir());
    EXPECT_EQ(orv::os::settingsDir(), tree.configDir());
    // Registry, store and key paths are fixed subpaths of the user or machine folder.
    EXPECT_EQ(orv::os::userRegistryFile(), tree.userDir() / "registry" / "user.reg");
    EXPECT_EQ(orv::os::machineRegistryFile(), tree.machineDir() / "registry" / "machine.reg");
    EXPECT_EQ(orv::os::userStoreRoot(), tree.userDir() / "stores");
    EXPECT_EQ(orv::os::machineStoreRoot(), tree.machineDir() / "stores");
    EXPECT_EQ(orv::os::userKeyDir(), tree.userDir() / "keys");

    tree.set("ORVSIGNER_USER_DIR", tree.root() / "other");
    EXPECT_EQ(orv::os::userStoreRoot(), tree.root() / "other" / "stores");
}

// A value starting with '/' is placed under the tree root with the '/' dropped ("/data" becomes
// root/data); any other value is used as given.
struct FallbackCase {
    const char* name;
    const char* xdgData;    // nullptr: unset
    const char* xdgConfig;  // nullptr: unset
    const char* userSuffix;     // under the tree root
    const char* settingsSuffix; // under the tree root
};

// gtest prints the parameter with this, showing only its name.
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class PlatformOsStateFallback : public ::testing::TestWithParam<FallbackCase> {};

// All three ORVSIGNER overrides are removed, so only the XDG variables and HOME decide.
TEST_P(PlatformOsStateFallback, FollowsXdgThenHome) {
    const FallbackCase& c = GetParam();
    TempStateTree tree;
    unsetFor(tree, "ORVSIGNER_USER_DIR");
    unsetFor(tree, "ORVSIGNER_MACHINE_DIR");
    unsetFor(tree, "ORVSIGNER_CONFIG_DIR");
    tree.set("HOME", tree.root() / "home");
    if (c.xdgData) tree.set("XDG_DATA_HOME", c.xdgData[0] == '/' ? tree.root() / (c.xdgData + 1) : fs::path(c.xdgData));
    else unsetFor(tree, "XDG_DATA_HOME");
    if (c.xdgConfig) tree.set("XDG_CONFIG_HOME", c.xdgConfig[0] == '/' ? tree.root() / (c.xdgConfig + 1) : fs::path(c.xdgConfig));
    else unsetFor(tree, "XDG_CONFIG_HOME");

    EXPECT_EQ(orv::os::userDataDir(), tree.root() / c.userSuffix);
    // The machine folder has no fallback variable here: it is always /var/lib/orvsigner.
    EXPECT_EQ(orv::os::machineDataDir(), fs::path("/var/lib/orvsigner"));
    const fs::path settings = orv::os::settingsDir();
    EXPECT_EQ(settings, tree.root() / c.settingsSuffix);
    // settingsDir creates the folder with mode 0700 as well as naming it.
    EXPECT_EQ(modeOf(settings), 0700u);
}

// Data folders end in "orvsigner" and settings folders in "OrvSigner", both under the XDG folder
// when it is absolute and under HOME otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformOsStateFallback,
    ::testing::Values(
        FallbackCase{"Unset", nullptr, nullptr, "home/.local/share/orvsigner", "home/.config/OrvSigner"},
        FallbackCase{"Absolute", "/data", "/conf", "data/orvsigner", "conf/OrvSigner"},
        // The XDG rules ignore empty and relative values.
        FallbackCase{"Empty", "", "", "home/.local/share/orvsigner", "home/.config/OrvSigner"},
        FallbackCase{"Relative", "rel/data", "rel/conf", "home/.local/share/orvsigner", "home/.config/OrvSigner"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformOsStateLocations, PrivateFoldersAre0700WhateverTheUmask) {
    TempStateTree tree;
    // A umask of 0 would let created folders keep any bits asked for; they must still come out
    // 0700, so the mode is set on creation whatever the umask. The old umask is restored before
    // the checks.
    const mode_t old = ::umask(0);
    const fs::path settings = orv::os::settingsDir();
    const fs::path keys = orv::os::userKeyDir();
    const fs::path temp = orv::os::privateTempDir();
    ::umask(old);
    EXPECT_EQ(modeOf(settings), 0700u);
    EXPECT_EQ(modeOf(keys), 0700u);
    EXPECT_EQ(modeOf(temp), 0700u);
}

// Each piece of work gets a folder of its own inside the private folder:
// new each time, 0700, named after its prefix; a prefix that would leave the
// private folder is refused.
TEST(PlatformOsStateLocations, EachPrivateSubfolderIsNewAndPrivate) {
    TempStateTree tree;
    const fs::path base = orv::os::privateTempDir();
    const fs::path a = orv::os::newPrivateSubfolder("extracao-");
    // Two calls with the same prefix must give two different folders.
    const fs::path b = orv::os::newPrivateSubfolder("extracao-");
    EXPECT_NE(a, b);
    for (const fs::path& p : {a, b}) {
        EXPECT_EQ(p.parent_path(), base);
        // rfind(prefix, 0) == 0 checks that the folder name starts with the prefix.
        EXPECT_EQ(p.filename().string().rfind("extracao-", 0), 0u) << p;
        EXPECT_EQ(modeOf(p), 0700u) << p;
    }
    // A prefix containing "../" would place the folder outside the private folder, so it is
    // refused with std::system_error.
    EXPECT_THROW(orv::os::newPrivateSubfolder("../fora-"), std::system_error);
    orv::os::removePrivateTempDirs();
    // Removing the private folder removes its subfolders with it.
    EXPECT_FALSE(fs::exists(a));
}

TEST(PlatformOsStateLocations, EnsureDirectoryRefusesAFile) {
    TempStateTree tree;
    const fs::path file = tree.root() / "plain";
    { FILE* f = std::fopen(file.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    // An existing file is refused, both as the folder itself and as a parent of it.
    EXPECT_THROW(orv::os::ensureDirectory(file), std::system_error);
    EXPECT_THROW(orv::os::ensureDirectory(file / "below"), std::system_error);
    // An existing folder is accepted and left as it is.
    orv::os::ensureDirectory(tree.root() / "a" / "b", 0750);
    EXPECT_EQ(modeOf(tree.root() / "a" / "b"), 0750u);
    // A second call without a mode keeps 0750: an existing folder's mode is not changed.
    EXPECT_NO_THROW(orv::os::ensureDirectory(tree.root() / "a" / "b"));
    EXPECT_EQ(modeOf(tree.root() / "a" / "b"), 0750u);
}

TEST(PlatformOsStateLocations, PrivateTempDirIsCachedPerTmpdir) {
    TempStateTree tree;
    const fs::path first = orv::os::privateTempDir();
    // The folder is made directly inside TMPDIR, which the tree points at root/tmp.
    EXPECT_EQ(first.parent_path(), tree.root() / "tmp");
    EXPECT_EQ(orv::os::privateTempDir(), first);

    fs::create_directories(tree.root() / "tmp2");
    tree.set("TMPDIR", tree.root() / "tmp2");
    const fs::path second = orv::os::privateTempDir();
    EXPECT_EQ(second.parent_path(), tree.root() / "tmp2");
    EXPECT_NE(second, first);

    tree.set("TMPDIR", tree.root() / "tmp");
    // Going back to the first TMPDIR gives the first folder again, so one folder is kept for each
    // TMPDIR used.
    EXPECT_EQ(orv::os::privateTempDir(), first);

    // Removed behind our back: a new one is made instead of handing out a dead path.
    fs::remove_all(first);
    // After the folder was deleted, the call must make a new one rather than return the cached
    // path.
    const fs::path third = orv::os::privateTempDir();
    EXPECT_TRUE(fs::is_directory(third));
}

TEST(PlatformOsStateLocations, RemovingThePrivateFoldersLeavesNothingBehind) {
    TempStateTree tree;
    const fs::path first = orv::os::privateTempDir();
    fs::create_directories(first / "extracao-abc");
    std::ofstream(first / "extracao-abc" / "contrato.pdf") << "x";
    fs::create_directories(tree.root() / "tmp2");
    tree.set("TMPDIR", tree.root() / "tmp2");
    const fs::path second = orv::os::privateTempDir();
    // Removes the folders of every TMPDIR used, contents included, and leaves tmp2 itself in place
    // and empty.
    orv::os::removePrivateTempDirs();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::is_empty(tree.root() / "tmp2"));
    // Used again afterwards: a new folder.
    EXPECT_TRUE(fs::is_directory(orv::os::privateTempDir()));
    orv::os::removePrivateTempDirs();
}

// Sixteen concurrent first calls must agree on one path and leave exactly one entry in root/tmp,
// so no thread may create a folder of its own.
TEST(PlatformOsStateLocations, PrivateTempDirIsThreadSafe) {
    TempStateTree tree;
    std::vector<fs::path> seen(16);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = orv::os::privateTempDir(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<fs::path>(seen.begin(), seen.end()).size(), 1u);
    std::size_t entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(tree.root() / "tmp")) ++entries;
    EXPECT_EQ(entries, 1u);
}

// The program and each in-process server keep their own copy of this code:
// the first copy names the folder for the others, which take it only when it
// is this process's and still the user's private folder.
struct CasoPastaDoProcesso {
    const char* nome;
    const char* valor;  // the folder named, under TMPDIR
    // When true, the pid in the variable is this process's pid + 1, naming another process.
    bool outroProcesso;
    // Mode given to the existing folder orvsigner-Outra1.
    unsigned modo;
    // When true, orvsigner-Link01 is made as a link to orvsigner-Outra1.
    bool link;
    // Whether the named folder is taken over as this process's private folder.
    bool partilhada;
};

class PastaDoProcesso : public ::testing::TestWithParam<CasoPastaDoProcesso> {};

TEST_P(PastaDoProcesso, OutraCopiaNoProcesso) {
    const CasoPastaDoProcesso& c = GetParam();
    TempStateTree tree;
    // Clears the cache so the next call reads ORVSIGNER_PRIVATE_TMP.
    orv::os::removePrivateTempDirs();
    const fs::path tmp = tree.root() / "tmp";
    const fs::path feita = tmp / "orvsigner-Outra1";
    fs::create_directories(feita);
    fs::create_directories(tmp / "sub" / "orvsigner-Outra2");
    std::ofstream(tmp / "fica.txt") << "x";
    ::chmod(feita.c_str(), c.modo);
    if (c.link) fs::create_directory_symlink(feita, tmp / "orvsigner-Link01");
    const fs::path dir = tmp / c.valor;
    const pid_t pid = c.outroProcesso ? ::getpid() + 1 : ::getpid();
    // The variable has the form "pid:path".
    tree.set("ORVSIGNER_PRIVATE_TMP", std::to_string(pid) + ":" + dir.string());
    const fs::path usada = orv::os::privateTempDir();
    EXPECT_EQ(usada == dir, c.partilhada) << usada;
    // Whether the named folder is taken or not, the folder used sits directly in TMPDIR.
    EXPECT_EQ(usada.parent_path(), tmp);
    orv::os::removePrivateTempDirs();
    EXPECT_FALSE(fs::exists(usada));
    // The clean-up removed the process's own folder and nothing around it.
    EXPECT_TRUE(fs::exists(tmp / "fica.txt"));
    EXPECT_TRUE(fs::exists(tmp / "sub" / "orvsigner-Outra2"));
    // Removal deletes orvsigner-Outra1 only when it was taken over; a refused folder is left
    // alone.
    EXPECT_EQ(fs::exists(feita), !c.partilhada);
}

// The named folder is taken only when the pid is this process's, its mode is 0700, it is a real
// folder and not a link, and it sits directly in TMPDIR. A path through "." or ".." is refused
// even when it leads there ("AtravesDeOutra"), and so is a handed-over name.
INSTANTIATE_TEST_SUITE_P(
    Tabela, PastaDoProcesso,
    ::testing::Values(CasoPastaDoProcesso{"Partilhada", "orvsigner-Outra1", false, 0700, false, true},
                      CasoPastaDoProcesso{"OutroProcesso", "orvsigner-Outra1", true, 0700, false, false},
                      CasoPastaDoProcesso{"AbertaAOutros", "orvsigner-Outra1", false, 0755, false, false},
                      CasoPastaDoProcesso{"Link", "orvsigner-Link01", false, 0700, true, false},
                      CasoPastaDoProcesso{"PastaAcima", "..", false, 0700, false, false},
                      CasoPastaDoProcesso{"PropriaPastaTemporaria", ".", false, 0700, false, false},
                      CasoPastaDoProcesso{"AcimaDaPrivada", "orvsigner-Outra1/..", false, 0700, false, false},
                      CasoPastaDoProcesso{"PontoNaPrivada", "orvsigner-Outra1/.", false, 0700, false, false},
                      CasoPastaDoProcesso{"NumaSubpasta", "sub/orvsigner-Outra2", false, 0700, false, false},
                      CasoPastaDoProcesso{"AtravesDeOutra", "sub/../orvsigner-Outra1", false, 0700, false, false},
                      CasoPastaDoProcesso{"OutroNome", "orvsigner-entregues-Abc123", false, 0700, false, false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(PlatformOsStateLocations, TheFirstCopyNamesItsFolderForTheOthers) {
    TempStateTree tree;
    // An empty value names no folder, so the first call makes one and publishes it.
    tree.set("ORVSIGNER_PRIVATE_TMP", "");
    orv::os::removePrivateTempDirs();
    const fs::path dir = orv::os::privateTempDir();
    const char* v = std::getenv("ORVSIGNER_PRIVATE_TMP");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v), std::to_string(::getpid()) + ":" + dir.string());
    orv::os::removePrivateTempDirs();
    // Removing the private folders also removes the variable.
    EXPECT_EQ(std::getenv("ORVSIGNER_PRIVATE_TMP"), nullptr);
}

// Copies handed to other programs outlive the process; a later start removes
// them once their process has ended and they are old, never while it runs.
TEST(PlatformOsStateLocations, HandedOverCopiesStayUntilALaterStartFindsThemOld) {
    TempStateTree tree;
    const fs::path tmp = tree.root() / "tmp";
    const fs::path nossa = orv::os::handedOverTempDir();
    EXPECT_EQ(nossa.parent_path(), tmp);
    EXPECT_EQ(modeOf(nossa), 0700u);
    // The handed-over folder lives in TMPDIR with mode 0700, and later calls give the same one.
    EXPECT_EQ(orv::os::handedOverTempDir(), nossa);
    std::ofstream(nossa / "copia.pdf") << "x";
    orv::os::removePrivateTempDirs();
    // removePrivateTempDirs leaves the handed-over folder and its copies in place.
    EXPECT_TRUE(fs::exists(nossa / "copia.pdf"));

    // Makes a folder holding a file inside a hidden subfolder, with a ".em-uso" lock file when
    // asked.
    auto feita = [&](const std::string& nome, bool comTrava) {
        const fs::path d = tmp / nome;
        fs::create_directories(d / ".abc");
        std::ofstream(d / ".abc" / "doc.pdf") << "x";
        if (comTrava) std::ofstream(d / ".em-uso") << "";
        return d;
    };
    const fs::path velha = feita("orvsigner-entregues-velha", true);
    const fs::path nova = feita("orvsigner-entregues-nova", true);
    const fs::path semTrava = feita("orvsigner-entregues-semtrava", true);
    // Without its lock file the folder must be kept, however old.
    fs::remove(semTrava / ".em-uso");
    // A name outside the handed-over pattern is never removed.
    const fs::path outroNome = feita("orvsigner-outra", true);
    // A running process's folder, old as it may be.
    const fs::path emUso = feita("orvsigner-entregues-emuso", true);
    const int trava = ::open((emUso / ".em-uso").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(trava, 0);
    // Holding an exclusive flock on the lock file makes the folder count as in use, so it must be
    // kept.
    ASSERT_EQ(::flock(trava, LOCK_EX), 0);
    const fs::path alvoLink = feita("alvo", true);
    // A link with a handed-over name must not be followed: its target stays.
    fs::create_directory_symlink(alvoLink, tmp / "orvsigner-entregues-link");
    // Old inside and out, or old at the top only: a copy the other program
    // saved an hour ago, a file added an hour ago.
    const fs::path copiaRecente = feita("orvsigner-entregues-copiarecente", true);
    const fs::path pastaRecente = feita("orvsigner-entregues-pastarecente", true);
    // 48 hours is past the 24-hour limit used below; one hour is within it.
    const auto antiga = fs::file_time_type::clock::now() - std::chrono::hours(48);
    const auto recente = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Ages every entry inside `d` and then `d` itself.
    auto envelhecer = [&](const fs::path& d) {
        for (const auto& e : fs::recursive_directory_iterator(d)) fs::last_write_time(e.path(), antiga);
        fs::last_write_time(d, antiga);
    };
    // `nova` is never aged and stays recent. `nossa` is aged but belongs to this process, and it
    // must still be kept.
    for (const fs::path& d : {velha, semTrava, outroNome, emUso, alvoLink, nossa, copiaRecente, pastaRecente})
        envelhecer(d);
    // One recent file or subfolder keeps the whole folder, so age is judged by what is inside as
    // well as by the top folder.
    fs::last_write_time(copiaRecente / ".abc" / "doc.pdf", recente);
    fs::last_write_time(pastaRecente / ".abc", recente);

    orv::os::removeOldHandedOverDirs(std::chrono::hours(24));
    // Only `velha` is removed: it has a handed-over name, is old throughout and has a lock file
    // that nobody holds.
    EXPECT_FALSE(fs::exists(velha));
    EXPECT_TRUE(fs::exists(copiaRecente / ".abc" / "doc.pdf"));
    EXPECT_TRUE(fs::exists(pastaRecente / ".abc" / "doc.pdf"));
    EXPECT_TRUE(fs::exists(nova / ".abc" / "doc.pdf"));
    EXPECT_TRUE(fs::exists(semTrava / ".abc" / "doc.pdf"));
    EXPECT_TRUE(fs::exists(outroNome / ".abc" / "doc.pdf"));
    EXPECT_TRUE(fs::exists(emUso / ".abc" / "doc.pdf"));
    EXPECT_TRUE(fs::exists(alvoLink / ".abc" / "doc.pdf"));
    EXPECT_TRUE(fs::exists(nossa / "copia.pdf"));
    ::close(trava);
}

// A tool ended by a signal removes its private folder and ends with 128 + the
// signal. Runs in a child process of its own.
TEST(PlatformOsStateLocations, ASignalRemovesTheToolsPrivateFolder) {
    TempStateTree tree;
    int canal[2];
    ASSERT_EQ(::pipe(canal), 0);
    // The signal ends only the child, so the cleanup on exit runs outside the test process.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        ::close(canal[0]);
        // The exit handling is set up before the folder exists.
        orv::os::removePrivateTempDirsAtExit();
        // The path is sent with a newline so the parent knows where it ends.
        const std::string dir = orv::os::privateTempDir().string() + "\n";
        // A short write ends the child with status 1, which fails the status check.
        if (::write(canal[1], dir.data(), dir.size()) != static_cast<ssize_t>(dir.size())) ::_exit(1);
        // Waits for the signal.
        for (;;) ::pause();
    }
    ::close(canal[1]);
    std::string dir;
    char ch = 0;
    while (::read(canal[0], &ch, 1) == 1 && ch != '\n') dir.push_back(ch);
    ::close(canal[0]);
    // The folder must exist before the signal is sent, or the final check would prove nothing.
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    ASSERT_EQ(::kill(filho, SIGTERM), 0);
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    // The child must exit normally with 128 + SIGTERM, not die by the signal, so the handler ran
    // and called exit itself.
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 128 + SIGTERM);
    EXPECT_FALSE(fs::exists(dir));
}

TEST(PlatformOsStateLocations, ProgramDirIsTheExecutablesFolder) {
    TempStateTree tree;
    unsetFor(tree, "ORVSIGNER_PROGRAM_DIR");
    // With no override, programDir is the folder of /proc/self/exe.
    EXPECT_EQ(orv::os::programDir(), fs::read_symlink("/proc/self/exe").parent_path());
    tree.set("ORVSIGNER_PROGRAM_DIR", tree.root() / "prog");
    // The override is used as given.
    EXPECT_EQ(orv::os::programDir(), tree.root() / "prog");
}

}  // namespace
