/*
 * Tests Process and runCapture, which start a program straight from an argument vector with no
 * shell in between, and openDocument, which hands a file to xdg-open. A wait returns the exit
 * status, or 128 plus the signal number when a signal ended the child. Start failures throw
 * std::system_error, and runCapture returns -1 when its time-out expires. The openDocument fixture
 * puts a script named xdg-open first on PATH. That script appends each argument it gets to a named
 * pipe, so tests can read what was opened or confirm that nothing was.
 */
#include "platform/os/Process.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/os/testing/NamedPipe.h"
#include "platform/os/testing/TempStateTree.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orv::os::Process;

namespace {

struct ExitCase {
    std::vector<std::string> argv;
    int code;
};

// kill -TERM $$ makes the shell signal itself, giving 128+15. The second wait runs after waitFor
// has already reaped the child and must return the same code.
TEST(PlatformOsProcess, ExitCodesAndSignals) {
    const ExitCase cases[] = {
        {{"true"}, 0},
        {{"false"}, 1},
        {{"sh", "-c", "exit 42"}, 42},
        {{"sh", "-c", "kill -TERM $$"}, 128 + 15},
        {{"/bin/sh", "-c", "kill -KILL $$"}, 128 + 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.back());
        Process p = Process::start(c.argv);
        EXPECT_GT(p.pid(), 0);
        EXPECT_EQ(p.waitFor(10s), c.code);
        EXPECT_EQ(p.wait(), c.code);  // remembered after reaping
    }
}

// A missing program, a missing absolute path, a non-executable file, an empty argv and an empty
// program name must each throw, both from Process::start and from runCapture.
TEST(PlatformOsProcess, StartFailuresThrow) {
    orv::testing::TempStateTree tree;
    const fs::path notExec = tree.root() / "data.txt";
    std::ofstream(notExec) << "x";
    const std::vector<std::vector<std::string>> cases = {
        {"orv-no-such-program-anywhere"},
        {(tree.root() / "missing").string()},
        {notExec.string()},
        {},
        {""},
    };
    for (const auto& argv : cases) {
        SCOPED_TRACE(argv.empty() ? "<empty>" : argv[0]);
        EXPECT_THROW(Process::start(argv), std::system_error);
        std::string out;
        EXPECT_THROW(orv::os::runCapture(argv, &out), std::system_error);
    }
}

TEST(PlatformOsProcess, WaitForTimesOutAndKillEnds) {
    Process p = Process::start({"sleep", "30"});
    const auto t0 = std::chrono::steady_clock::now();
    // While the child still runs, waitFor returns nullopt only after at least the full time-out.
    // After kill, the wait reports 128+9.
    EXPECT_EQ(p.waitFor(100ms), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 100ms);
    p.kill();
    EXPECT_EQ(p.waitFor(5s), 128 + 9);

    // A moved-from Process reports pid -1, and only the target can wait for the child.
    Process moved = Process::start({"true"});
    Process target = std::move(moved);
    EXPECT_EQ(moved.pid(), -1);
    EXPECT_EQ(target.wait(), 0);
}

TEST(PlatformOsProcess, ArgumentsReachTheProgramVerbatim) {
    // No shell in between: metacharacters and blanks arrive as they are.
    std::string out;
    // Includes an empty argument, a glob and a non-ASCII word. printf repeats its format once for
    // each remaining argument.
    const std::vector<std::string> argv = {"printf", "[%s]", "a b", "$(id);`x`|&>", "", "*", "é"};
    ASSERT_EQ(orv::os::runCapture(argv, &out), 0);
    EXPECT_EQ(out, "[a b][$(id);`x`|&>][][*][é]");
}

TEST(PlatformOsProcess, RunCaptureCases) {
    struct Case {
        std::vector<std::string> argv;
        int code;
        std::size_t size;
    };
    const Case cases[] = {
        {{"head", "-c", "3000000", "/dev/zero"}, 0, 3000000},  // larger than a pipe buffer
        {{"sh", "-c", "printf abc; exit 3"}, 3, 3},
        {{"cat"}, 0, 0},  // standard input is empty, not ours
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv[0]);
        // out starts non-empty so the size check shows runCapture replaces the old contents.
        // Output is kept even with a nonzero exit.
        std::string out = "left over";
        EXPECT_EQ(orv::os::runCapture(c.argv, &out, 20s), c.code);
        EXPECT_EQ(out.size(), c.size);
    }
    // A null output pointer is accepted when the output is not wanted.
    EXPECT_EQ(orv::os::runCapture({"true"}, nullptr), 0);
}

TEST(PlatformOsProcess, RunCaptureTimeOutKillsAndFails) {
    const auto t0 = std::chrono::steady_clock::now();
    std::string out;
    // On time-out the child is killed and -1 returned, while output read before that point is
    // kept. The 5 s bound shows it did not wait out sleep 30.
    EXPECT_EQ(orv::os::runCapture({"sh", "-c", "echo early; exec sleep 30"}, &out, 300ms), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    EXPECT_EQ(out, "early\n");
}

TEST(PlatformOsProcess, RunCaptureDoesNotWaitForAGrandchildHoldingThePipe) {
    const auto t0 = std::chrono::steady_clock::now();
    std::string out;
    // The backgrounded sleep inherits stdout, yet runCapture returns once sh exits, well before
    // the 3 s sleep ends.
    EXPECT_EQ(orv::os::runCapture({"sh", "-c", "exec 2>/dev/null; sleep 3 & echo done"}, &out, 20s), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2500ms);
    EXPECT_EQ(out, "done\n");
}

class PlatformOsOpenDocument : public ::testing::Test {
protected:
    // The named pipe is created before the script so its path can be written into it. PATH is
    // replaced through the tree, so the script is found first and the old PATH comes back after
    // the test.
    void SetUp() override {
        // A stand-in xdg-open records what it was asked to open.
        bin_ = tree_.root() / "bin";
        fs::create_directories(bin_);
        said_.emplace(tree_.root() / "opened");
        const fs::path fake = bin_ / "xdg-open";
        // printf '%s\n' writes each argument on its own line, appended to the pipe.
        std::ofstream(fake) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << said_->path().string() << "'\n";
        fs::permissions(fake, fs::perms::owner_all);
        tree_.set("PATH", bin_.string() + ":/usr/bin:/bin");
        docs_ = tree_.root() / "docs";
        fs::create_directories(docs_);
    }
    // Creates a small file in docs_, optionally adding the owner's execute bit.
    fs::path make(const std::string& name, bool executable = false) {
        const fs::path p = docs_ / name;
        std::ofstream(p) << "content";
        if (executable) fs::permissions(p, fs::perms::owner_exec, fs::perm_options::add);
        return p;
    }
    // What the stand-in was given, once it has said it (it runs on its own).
    std::string opened() { return said_->read(10s); }
    orv::testing::TempStateTree tree_;
    std::optional<orv::testing::NamedPipe> said_;
    fs::path bin_, docs_;
};

TEST_F(PlatformOsOpenDocument, RefusesExecutableTypes) {
    // Names are refused by their final extension regardless of case, so names containing .pdf
    // earlier in them are still refused. An executable bit, a missing file, an empty path, a
    // symlink to a script and a FIFO are refused as well.
    for (const char* name : {"a.exe", "a.com", "a.bat", "a.cmd", "a.sh", "a.js", "a.vbs", "a.msi",
                             "a.scr", "a.pif", "a.jar", "a.desktop", "A.EXE", "Doc.Pdf.Sh",
                             "report.pdf.desktop"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(orv::os::openDocument(make(name).string()));
    }
    EXPECT_FALSE(orv::os::openDocument(make("tool.pdf", true).string()));
    EXPECT_FALSE(orv::os::openDocument((docs_ / "missing.pdf").string()));
    EXPECT_FALSE(orv::os::openDocument(""));
    // A harmless name linking to a script is judged by its target.
    fs::create_symlink(make("run.sh"), docs_ / "innocent.pdf");
    EXPECT_FALSE(orv::os::openDocument((docs_ / "innocent.pdf").string()));
    ASSERT_EQ(::mkfifo((docs_ / "pipe.txt").c_str(), 0600), 0);
    EXPECT_FALSE(orv::os::openDocument((docs_ / "pipe.txt").string()));
    // Nothing was started, so there is nothing to wait for.
    EXPECT_EQ(said_->read(0ms), "");
}

TEST_F(PlatformOsOpenDocument, OpensADocumentByAbsolutePath) {
    // The working directory is switched to docs_ so the relative name resolves there. It is
    // restored before the assertions so that a failing ASSERT cannot leave it changed.
    make("-n.pdf");
    // A relative name that looks like an option reaches xdg-open as an absolute path.
    const fs::path cwd = fs::current_path();
    fs::current_path(docs_);
    const bool ok = orv::os::openDocument("-n.pdf");
    fs::current_path(cwd);
    ASSERT_TRUE(ok);
    EXPECT_EQ(opened(), (docs_ / "-n.pdf").string() + "\n");
}

}  // namespace
