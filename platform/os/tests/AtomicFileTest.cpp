// The one atomic replacement of a file: whatever fails, the old file stays as
// it was and no temporary file is left beside it; when nothing fails, the new
// bytes are there whole, with the mode asked for.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/os/AtomicFile.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::os {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::optional<std::string> contents(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (isReplacementTemporary(e.path().filename().string())) found.push_back(e.path().filename().string());
    return found;
}

std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// How a case runs: as this process, as an ordinary user (root writes into
// read-only folders), or under a file size limit that makes a write fail
// part-way. The last two run in a child process so that neither the user
// nor the limit outlives the case.
enum class Run { AsIs, Unprivileged, SizeLimited };

ReplaceResult runIn(Run how, const std::function<ReplaceResult()>& action) {
    if (how == Run::AsIs || (how == Run::Unprivileged && ::geteuid() != 0)) return action();
    int channel[2];
    if (::pipe(channel) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (how == Run::Unprivileged && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        if (how == Run::SizeLimited) {
            ::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of killing
            const rlimit limit{4, 4};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        }
        const ReplaceResult r = action();
        const int out[2] = {static_cast<int>(r.failedAt), r.systemError};
        const bool sent = ::write(channel[1], out, sizeof out) == static_cast<ssize_t>(sizeof out);
        ::_exit(sent ? 0 : 3);
    }
    ::close(channel[1]);
    int in[2] = {-1, 0};
    const bool got = ::read(channel[0], in, sizeof in) == static_cast<ssize_t>(sizeof in);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the child failed");
    ReplaceResult r;
    r.failedAt = static_cast<ReplaceStep>(in[0]);
    r.systemError = in[1];
    return r;
}

struct ReplaceCase {
    const char* name;
    // Lays out the folder under `root` and gives the target's path.
    std::function<fs::path(const fs::path& root)> layout;
    // The replacement, given the target.
    std::function<ReplaceResult(const fs::path& target)> replace;
    Run run;
    ReplaceStep expected;
    std::optional<std::string> after;  // the target's bytes afterwards; none: no file there
};

std::ostream& operator<<(std::ostream& os, const ReplaceCase& c) { return os << c.name; }

fs::path withOld(const fs::path& root) {
    write(root / "doc.p7s", "old signature");
    return root / "doc.p7s";
}

ReplaceResult writeNew(const fs::path& target) { return replaceFile(target.string(), std::string_view("new signature")); }

// Writes half of the new bytes, then gives up the way the producer says.
std::function<ReplaceResult(const fs::path&)> halfThen(bool throws) {
    return [throws](const fs::path& target) {
        try {
            return replaceFileWith(target.string(), [throws](const ChunkWriter& write) {
                write(bytesOf("new sig"));
                if (throws) throw std::runtime_error("the signer failed");
                return false;
            });
        } catch (const std::runtime_error&) {
            return ReplaceResult{ReplaceStep::Abandoned, -1};  // passed on, as it must
        }
    };
}

std::function<ReplaceResult(const fs::path&)> copyOf(std::function<std::string(const fs::path& root)> source,
                                                     std::uint64_t cap) {
    return [source, cap](const fs::path& target) {
        return replaceFileWithCopy(target.string(), source(target.parent_path()), cap);
    };
}

class AtomicReplace : public ::testing::TestWithParam<ReplaceCase> {
protected:
    orv::testing::TempStateTree tree;
};

TEST_P(AtomicReplace, LeavesTheOldFileOrTheWholeNewOneAndNoTemporary) {
    const auto& c = GetParam();
    // Traversable by the unprivileged user; the cases' folders live below.
    ::chmod(tree.root().c_str(), 0755);
    const fs::path dir = tree.root() / "out";
    fs::create_directories(dir);
    ::chmod(dir.c_str(), 0777);
    const fs::path target = c.layout(dir);
    const ReplaceResult r = runIn(c.run, [&] { return c.replace(target); });
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(r.failedAt, c.expected) << r.describe(target.string());
    EXPECT_EQ(contents(target), c.after);
    EXPECT_EQ(leftovers(target.parent_path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicReplace,
    ::testing::Values(
        ReplaceCase{"targetMissing", [](const fs::path& d) { return d / "new.p7s"; }, writeNew, Run::AsIs,
                    ReplaceStep::None, "new signature"},
        ReplaceCase{"targetPresent", withOld, writeNew, Run::AsIs, ReplaceStep::None, "new signature"},
        ReplaceCase{"emptyBytes", withOld,
                    [](const fs::path& t) { return replaceFile(t.string(), std::string_view()); }, Run::AsIs,
                    ReplaceStep::None, ""},
        ReplaceCase{"longestName", [](const fs::path& d) { return d / std::string(255, 'n'); }, writeNew, Run::AsIs,
                    ReplaceStep::None, "new signature"},
        ReplaceCase{"readOnlyFolder",
                    [](const fs::path& d) {
                        fs::create_directory(d / "ro");
                        write(d / "ro" / "doc.p7s", "old signature");
                        ::chmod((d / "ro").c_str(), 0555);
                        return d / "ro" / "doc.p7s";
                    },
                    writeNew, Run::Unprivileged, ReplaceStep::CreateTemporary, "old signature"},
        ReplaceCase{"folderMissing", [](const fs::path& d) { return d / "none" / "doc.p7s"; }, writeNew, Run::AsIs,
                    ReplaceStep::CreateTemporary, std::nullopt},
        ReplaceCase{"targetIsAFolder",
                    [](const fs::path& d) {
                        fs::create_directories(d / "doc.p7s" / "inside");
                        return d / "doc.p7s";
                    },
                    writeNew, Run::AsIs, ReplaceStep::Rename, std::nullopt},
        ReplaceCase{"newOnlyAndAbsent", [](const fs::path& d) { return d / "new.p7s"; },
                    [](const fs::path& t) {
                        return replaceFile(t.string(), std::string_view("new signature"), {.mustNotExist = true});
                    },
                    Run::AsIs, ReplaceStep::None, "new signature"},
        ReplaceCase{"newOnlyButPresent", withOld,
                    [](const fs::path& t) {
                        return replaceFile(t.string(), std::string_view("new signature"), {.mustNotExist = true});
                    },
                    Run::AsIs, ReplaceStep::Rename, "old signature"},
        ReplaceCase{"writeFailsPartWay", withOld, writeNew, Run::SizeLimited, ReplaceStep::Write, "old signature"},
        ReplaceCase{"producerGivesUpPartWay", withOld, halfThen(false), Run::AsIs, ReplaceStep::Abandoned,
                    "old signature"},
        ReplaceCase{"producerThrowsPartWay", withOld, halfThen(true), Run::AsIs, ReplaceStep::Abandoned,
                    "old signature"},
        ReplaceCase{"copyOfAFile", withOld,
                    copyOf(
                        [](const fs::path& d) {
                            write(d / "signed.tmp", "made elsewhere");
                            return (d / "signed.tmp").string();
                        },
                        100),
                    Run::AsIs, ReplaceStep::None, "made elsewhere"},
        ReplaceCase{"copyOfAFifo", withOld,
                    copyOf(
                        [](const fs::path& d) {
                            ::mkfifo((d / "pipe").c_str(), 0600);
                            return (d / "pipe").string();
                        },
                        100),
                    Run::AsIs, ReplaceStep::ReadSource, "old signature"},
        ReplaceCase{"copyOfTooLarge", withOld,
                    copyOf(
                        [](const fs::path& d) {
                            write(d / "big", std::string(101, 'x'));
                            return (d / "big").string();
                        },
                        100),
                    Run::AsIs, ReplaceStep::ReadSource, "old signature"},
        ReplaceCase{"copyOfMissing", withOld, copyOf([](const fs::path& d) { return (d / "none").string(); }, 100),
                    Run::AsIs, ReplaceStep::ReadSource, "old signature"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicReplace, ErrorsNameTheStepAndTheReason) {
    orv::testing::TempStateTree tree;
    const fs::path target = tree.root() / "none" / "OrvSigner.ini";
    const ReplaceResult r = replaceFile(target.string(), std::string_view("x"));
    EXPECT_EQ(r.systemError, ENOENT);
    EXPECT_EQ(r.describe(target.string()), "cannot create a file beside " + target.string() + ": " + std::strerror(ENOENT));
}

struct ModeCase {
    const char* name;
    ReplaceOptions options;
    mode_t umask;
    unsigned expected;
};

std::ostream& operator<<(std::ostream& os, const ModeCase& c) { return os << c.name; }

class AtomicReplaceMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(AtomicReplaceMode, TheNewFileHasTheModeAskedFor) {
    orv::testing::TempStateTree tree;
    const fs::path target = tree.root() / "file";
    write(target, "old");
    ::chmod(target.c_str(), 0666);  // the old file's mode is not carried over
    const mode_t old = ::umask(GetParam().umask);
    const ReplaceResult r = replaceFile(target.string(), std::string_view("new"), GetParam().options);
    ::umask(old);
    ASSERT_TRUE(r.ok()) << r.describe(target.string());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, AtomicReplaceMode,
    ::testing::Values(ModeCase{"privateByDefault", {}, 022, 0600},
                      ModeCase{"exactDespiteTheUmask", {.mode = 0644}, 077, 0644},
                      ModeCase{"executable", {.mode = 0755}, 022, 0755},
                      ModeCase{"lessTheUmask", {.mode = 0666, .applyUmask = true}, 027, 0640},
                      ModeCase{"keepsTheExistingMode", {.mode = 0600, .keepMode = true}, 077, 0666},
                      ModeCase{"withoutSync", {.mode = 0600, .sync = false}, 022, 0600}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicReplace, ABareNameIsReplacedInTheWorkingFolder) {
    orv::testing::TempStateTree tree;
    const fs::path before = fs::current_path();
    fs::current_path(tree.root());
    write("plain", "old");
    const ReplaceResult r = replaceFile("plain", std::string_view("new"));
    fs::current_path(before);
    EXPECT_TRUE(r.ok()) << r.describe("plain");
    EXPECT_EQ(contents(tree.root() / "plain"), "new");
}

TEST(AtomicReplace, OnlyItsOwnTemporaryNamesAreRecognised) {
    EXPECT_TRUE(isReplacementTemporary(".doc.p7s.tmp-0a1b2c3d"));
    EXPECT_FALSE(isReplacementTemporary("doc.p7s.tmp-0a1b2c3d"));
    EXPECT_FALSE(isReplacementTemporary(".doc.p7s"));
    EXPECT_FALSE(isReplacementTemporary(".tmp-0a1b"));
}

}  // namespace
}  // namespace orv::os
