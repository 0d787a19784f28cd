#include "platform/os/StateLocations.h"

#include <fstream>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/os/testing/TempStateTree.h"

namespace fs = std::filesystem;
using orv::testing::TempStateTree;

namespace {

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

TEST(PlatformOsStateLocations, OverridesComeFromTheEnvironmentOnEachCall) {
    TempStateTree tree;
    EXPECT_EQ(orv::os::userDataDir(), tree.userDir());
    EXPECT_EQ(orv::os::machineDataDir(), tree.machineDir());
    EXPECT_EQ(orv::os::settingsDir(), tree.configDir());
    EXPECT_EQ(orv::os::userRegistryFile(), tree.userDir() / "registry" / "user.reg");
    EXPECT_EQ(orv::os::machineRegistryFile(), tree.machineDir() / "registry" / "machine.reg");
    EXPECT_EQ(orv::os::userStoreRoot(), tree.userDir() / "stores");
    EXPECT_EQ(orv::os::machineStoreRoot(), tree.machineDir() / "stores");
    EXPECT_EQ(orv::os::userKeyDir(), tree.userDir() / "keys");

    tree.set("ORVSIGNER_USER_DIR", tree.root() / "other");
    EXPECT_EQ(orv::os::userStoreRoot(), tree.root() / "other" / "stores");
}

struct FallbackCase {
    const char* name;
    const char* xdgData;    // nullptr: unset
    const char* xdgConfig;  // nullptr: unset
    const char* userSuffix;     // under the tree root
    const char* settingsSuffix; // under the tree root
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class PlatformOsStateFallback : public ::testing::TestWithParam<FallbackCase> {};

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
    EXPECT_EQ(orv::os::machineDataDir(), fs::path("/var/lib/orvsigner"));
    const fs::path settings = orv::os::settingsDir();
    EXPECT_EQ(settings, tree.root() / c.settingsSuffix);
    EXPECT_EQ(modeOf(settings), 0700u);
}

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
    const fs::path b = orv::os::newPrivateSubfolder("extracao-");
    EXPECT_NE(a, b);
    for (const fs::path& p : {a, b}) {
        EXPECT_EQ(p.parent_path(), base);
        EXPECT_EQ(p.filename().string().rfind("extracao-", 0), 0u) << p;
        EXPECT_EQ(modeOf(p), 0700u) << p;
    }
    EXPECT_THROW(orv::os::newPrivateSubfolder("../fora-"), std::system_error);
    orv::os::removePrivateTempDirs();
    EXPECT_FALSE(fs::exists(a));
}

TEST(PlatformOsStateLocations, EnsureDirectoryRefusesAFile) {
    TempStateTree tree;
    const fs::path file = tree.root() / "plain";
    { FILE* f = std::fopen(file.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    EXPECT_THROW(orv::os::ensureDirectory(file), std::system_error);
    EXPECT_THROW(orv::os::ensureDirectory(file / "below"), std::system_error);
    // An existing folder is accepted and left as it is.
    orv::os::ensureDirectory(tree.root() / "a" / "b", 0750);
    EXPECT_EQ(modeOf(tree.root() / "a" / "b"), 0750u);
    EXPECT_NO_THROW(orv::os::ensureDirectory(tree.root() / "a" / "b"));
    EXPECT_EQ(modeOf(tree.root() / "a" / "b"), 0750u);
}

TEST(PlatformOsStateLocations, PrivateTempDirIsCachedPerTmpdir) {
    TempStateTree tree;
    const fs::path first = orv::os::privateTempDir();
    EXPECT_EQ(first.parent_path(), tree.root() / "tmp");
    EXPECT_EQ(orv::os::privateTempDir(), first);

    fs::create_directories(tree.root() / "tmp2");
    tree.set("TMPDIR", tree.root() / "tmp2");
    const fs::path second = orv::os::privateTempDir();
    EXPECT_EQ(second.parent_path(), tree.root() / "tmp2");
    EXPECT_NE(second, first);

    tree.set("TMPDIR", tree.root() / "tmp");
    EXPECT_EQ(orv::os::privateTempDir(), first);

    // Removed behind our back: a new one is made instead of handing out a dead path.
    fs::remove_all(first);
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
    orv::os::removePrivateTempDirs();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::is_empty(tree.root() / "tmp2"));
    // Used again afterwards: a new folder.
    EXPECT_TRUE(fs::is_directory(orv::os::privateTempDir()));
    orv::os::removePrivateTempDirs();
}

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

TEST(PlatformOsStateLocations, ProgramDirIsTheExecutablesFolder) {
    TempStateTree tree;
    unsetFor(tree, "ORVSIGNER_PROGRAM_DIR");
    EXPECT_EQ(orv::os::programDir(), fs::read_symlink("/proc/self/exe").parent_path());
    tree.set("ORVSIGNER_PROGRAM_DIR", tree.root() / "prog");
    EXPECT_EQ(orv::os::programDir(), tree.root() / "prog");
}

}  // namespace
