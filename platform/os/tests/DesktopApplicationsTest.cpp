/*
 * Checks how desktop entries become launch argument lists and how applications are found for MIME
 * types. The Exec tests pass a command line and a path to execArguments and compare the returned
 * argv, or expect std::invalid_argument when the input is malformed. The Applications fixture
 * builds a private XDG layout under a TempStateTree, writes .desktop files and a mimeapps.list
 * into it, and then asks applicationsForTypes for the ordered IDs. The entry helper depends on
 * SetUp having created the applications folders first. A last test checks runCapture's output cap.
 */
#include "platform/os/DesktopApplications.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/os/Process.h"
#include "platform/os/testing/TempStateTree.h"

namespace fs = std::filesystem;
using orv::os::ApplicationSearch;
using orv::os::execArguments;

namespace {

// One Exec line, the file path to substitute into it, and the exact argument vector expected back.
struct ExecCase {
    const char* exec;
    const char* path;
    std::vector<std::string> argv;
};

// The path is one argument whatever it holds; only file codes bring it in.
const ExecCase kExecCases[] = {
    {"viewer %f", "/tmp/a b.pcx", {"viewer", "/tmp/a b.pcx"}},
    {"viewer %F", "/tmp/x.pcx", {"viewer", "/tmp/x.pcx"}},
    {"viewer %u", "/tmp/a b.pcx", {"viewer", "file:///tmp/a%20b.pcx"}},
    {"viewer --new %U", "/tmp/ç.pcx", {"viewer", "--new", "file:///tmp/%C3%A7.pcx"}},
    {"viewer", "/tmp/x.pcx", {"viewer", "/tmp/x.pcx"}},
    {"viewer %i %c %k %f", "/tmp/x", {"viewer", "/tmp/x"}},
    {"viewer --file=%f", "/tmp/x", {"viewer", "--file=/tmp/x"}},
    {"viewer 100%% %f", "/tmp/x", {"viewer", "100%", "/tmp/x"}},
    {"\"/opt/My Viewer/bin\" --title \"a \\\"b\\\" c\" %f", "/tmp/x", {"/opt/My Viewer/bin", "--title", "a \"b\" c", "/tmp/x"}},
    {"sh -c 'echo' %f", "/tmp/$(rm -rf ~); \"'.pcx", {"sh", "-c", "'echo'", "/tmp/$(rm -rf ~); \"'.pcx"}},
    {"viewer %f", "/tmp/a\nb; `x`", {"viewer", "/tmp/a\nb; `x`"}},
};

// %f and %F insert the raw path, and %u and %U insert a percent-encoded file URI, so a space
// becomes %20 and ç becomes its UTF-8 bytes %C3%A7. Without a file code the path is appended. %i,
// %c and %k vanish, and %% yields one percent sign. Double quotes group words and honour backslash
// escapes, while single quotes are kept as literal text.
TEST(DesktopApplications, ExecCodesExpandInsideOneArgument) {
    for (const auto& c : kExecCases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(execArguments(c.exec, c.path), c.argv);
    }
}

// Empty and blank lines, an unclosed double quote, and a line whose only codes expand to nothing
// (leaving no program) must each throw.
TEST(DesktopApplications, MalformedExecIsRefused) {
    for (const char* exec : {"", "   ", "viewer \"open %f", "%i %c"}) {
        SCOPED_TRACE(exec);
        EXPECT_THROW(execArguments(exec, "/tmp/x"), std::invalid_argument);
    }
}

// The user data dir comes before the system one, and all folders sit inside the temporary tree, so
// the search sees no real XDG folders.
class Applications : public ::testing::Test {
protected:
    void SetUp() override {
        search_.dataDirs = {tree_.root() / "home-data", tree_.root() / "system-data"};
        search_.configDirs = {tree_.root() / "home-config"};
        for (const auto& d : search_.dataDirs) fs::create_directories(d / "applications");
        fs::create_directories(search_.configDirs[0]);
    }
    // Creates subfolders as needed so that names like kde/paint.desktop work. The header with
    // Type=Application is always prepended, so body holds only keys.
    void entry(const fs::path& dataDir, const std::string& file, const std::string& body) {
        fs::create_directories((dataDir / "applications" / file).parent_path());
        std::ofstream(dataDir / "applications" / file) << "[Desktop Entry]\nType=Application\n" << body;
    }
    // Keeps only the IDs, in the order applicationsForTypes returns them. An empty locale asks for
    // the unlocalised names.
    std::vector<std::string> ids(const std::vector<std::string>& types, const std::string& locale = "") {
        std::vector<std::string> out;
        for (const auto& a : orv::os::applicationsForTypes(types, search_, locale)) out.push_back(a.id);
        return out;
    }
    orv::testing::TempStateTree tree_;
    ApplicationSearch search_;
};

TEST_F(Applications, DefaultsThenAddedThenDeclaredEachOnce) {
    const fs::path home = search_.dataDirs[0], sys = search_.dataDirs[1];
    entry(sys, "gimp.desktop", "Name=GIMP\nExec=gimp %U\nMimeType=image/x-pcx;image/png;\n");
    entry(sys, "viewer.desktop", "Name=Viewer\nExec=viewer %f\nMimeType=image/x-pcx;\n");
    // Found under kde/, so its ID becomes kde-paint.desktop. It declares no MimeType and shows up
    // only through Added Associations.
    entry(sys, "kde/paint.desktop", "Name=Paint\nExec=paint %f\n");
    // Hidden, NoDisplay, Terminal and an unresolvable TryExec each keep an entry out of the result
    // despite its MimeType, as the expected list shows.
    entry(sys, "hidden.desktop", "Name=Hidden\nExec=h %f\nHidden=true\nMimeType=image/x-pcx;\n");
    entry(sys, "nodisplay.desktop", "Name=Helper\nExec=h %f\nNoDisplay=true\nMimeType=image/x-pcx;\n");
    entry(sys, "term.desktop", "Name=Term\nExec=t %f\nTerminal=true\nMimeType=image/x-pcx;\n");
    entry(sys, "missing.desktop", "Name=Missing\nExec=m %f\nTryExec=orv-no-such-program\nMimeType=image/x-pcx;\n");
    entry(sys, "removed.desktop", "Name=Removed\nExec=r %f\nMimeType=image/x-pcx;\n");
    // The user's own entry hides the system one of the same ID.
    entry(home, "viewer.desktop", "Name=My Viewer\nName[pt]=Meu visualizador\nExec=myviewer %f\nMimeType=image/x-pcx;\n");
    // Default, added and removed associations for the same type, read from the first config dir.
    std::ofstream(search_.configDirs[0] / "mimeapps.list")
        << "[Default Applications]\nimage/x-pcx=viewer.desktop;\n"
           "[Added Associations]\nimage/x-pcx=kde-paint.desktop;\n"
           "[Removed Associations]\nimage/x-pcx=removed.desktop;\n";

    // The default viewer comes first, then the added kde-paint, then gimp, which only declares the
    // type. viewer appears once although both data dirs hold it.
    EXPECT_EQ(ids({"image/x-pcx"}), (std::vector<std::string>{"viewer.desktop", "kde-paint.desktop", "gimp.desktop"}));
    // pt_BR matches the Name[pt] key, and the Exec comes from the user's copy of viewer.desktop.
    const auto apps = orv::os::applicationsForTypes({"image/x-pcx"}, search_, "pt_BR");
    ASSERT_FALSE(apps.empty());
    EXPECT_EQ(apps[0].name, "Meu visualizador");
    EXPECT_EQ(apps[0].exec, "myviewer %f");
    // An ancestor type brings its programs after those of the type itself.
    EXPECT_EQ(ids({"image/x-unknown", "image/png"}), (std::vector<std::string>{"gimp.desktop"}));
    EXPECT_TRUE(ids({"application/x-nothing"}).empty());
}

// The variables are set through the tree, which restores them afterwards. The relative entry in
// XDG_DATA_DIRS is dropped, and each home directory is placed before the listed ones.
TEST_F(Applications, FromEnvironmentFollowsTheXdgVariables) {
    tree_.set("XDG_DATA_HOME", tree_.root() / "dh");
    tree_.set("XDG_DATA_DIRS", (tree_.root() / "d1").string() + ":relative:" + (tree_.root() / "d2").string());
    tree_.set("XDG_CONFIG_HOME", tree_.root() / "ch");
    tree_.set("XDG_CONFIG_DIRS", tree_.root() / "c1");
    const auto s = ApplicationSearch::fromEnvironment();
    EXPECT_EQ(s.dataDirs, (std::vector<fs::path>{tree_.root() / "dh", tree_.root() / "d1", tree_.root() / "d2"}));
    EXPECT_EQ(s.configDirs, (std::vector<fs::path>{tree_.root() / "ch", tree_.root() / "c1"}));
}

// With a 4096-byte cap, 5000 bytes fail with -1 and leave out empty, while exactly 4096 bytes
// succeed, so the cap itself is allowed.
TEST(PlatformOsProcessOutput, OutputPastTheCapFailsTheRun) {
    std::string out;
    EXPECT_EQ(orv::os::runCapture({"sh", "-c", "head -c 5000 /dev/zero"}, &out, std::chrono::seconds(10), 4096), -1);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(orv::os::runCapture({"sh", "-c", "head -c 4096 /dev/zero"}, &out, std::chrono::seconds(10), 4096), 0);
    EXPECT_EQ(out.size(), 4096u);
    // A program that never stops writing is stopped at the cap, not at the time-out.
    const auto start = std::chrono::steady_clock::now();
    // Left alone, cat /dev/zero would run until the 60 s time-out, so finishing in under 20 s
    // shows the 1 MiB cap ends it.
    EXPECT_EQ(orv::os::runCapture({"cat", "/dev/zero"}, &out, std::chrono::seconds(60), 1 << 20), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
