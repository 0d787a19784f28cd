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

// Replacing a file keeps what it was: its mode, and through a link the link
// itself, the file it leads to being the one rewritten in its own folder. A
// file that did not exist gets the mode asked for.
struct KeepCase {
    const char* name;
    // Lays out `dir` (the output folder) and `other` (a folder beside it);
    // gives the path handed to the replacement.
    std::function<fs::path(const fs::path& dir, const fs::path& other)> layout;
    ReplaceOptions options;
    ReplaceStep expected;
    // The file that must hold the new bytes (relative to the tree's root),
    // none when nothing must be written, and its mode.
    std::optional<std::string> written;
    unsigned mode;
    // A link that must still be a link afterwards (relative to the root).
    std::optional<std::string> link;
};

std::ostream& operator<<(std::ostream& os, const KeepCase& c) { return os << c.name; }

const ReplaceOptions kUserFile{.mode = 0666, .applyUmask = true, .keepMode = true, .followLink = true};

std::function<fs::path(const fs::path&, const fs::path&)> fileWithMode(unsigned mode) {
    return [mode](const fs::path& d, const fs::path&) {
        write(d / "doc.p7s", "old signature");
        ::chmod((d / "doc.p7s").c_str(), mode);
        return d / "doc.p7s";
    };
}

// doc.p7s in the output folder is a link to `target` (as the link holds it).
std::function<fs::path(const fs::path&, const fs::path&)> linkTo(std::string target, bool create, unsigned mode = 0600) {
    return [target, create, mode](const fs::path& d, const fs::path&) {
        const fs::path real = (d / target).lexically_normal();
        if (create) {
            write(real, "old signature");
            ::chmod(real.c_str(), mode);
        }
        fs::create_symlink(target, d / "doc.p7s");
        return d / "doc.p7s";
    };
}

class AtomicReplaceKeeps : public ::testing::TestWithParam<KeepCase> {};

TEST_P(AtomicReplaceKeeps, WhatTheFileWas) {
    const auto& c = GetParam();
    orv::testing::TempStateTree tree;
    const fs::path dir = tree.root() / "out";
    const fs::path other = tree.root() / "archive";
    fs::create_directories(dir);
    fs::create_directories(other);
    const fs::path target = c.layout(dir, other);
    const mode_t old = ::umask(022);
    const ReplaceResult r = replaceFile(target.string(), std::string_view("new signature"), c.options);
    ::umask(old);
    EXPECT_EQ(r.failedAt, c.expected) << r.describe(target.string());
    if (c.written) {
        const fs::path written = tree.root() / *c.written;
        EXPECT_FALSE(fs::is_symlink(written));
        EXPECT_EQ(contents(written), "new signature");
        struct stat st {};
        ASSERT_EQ(::stat(written.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    if (c.link) {
        EXPECT_TRUE(fs::is_symlink(tree.root() / *c.link));
    }
    EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
    EXPECT_EQ(leftovers(other), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicReplaceKeeps,
    ::testing::Values(
        KeepCase{"mode0600", fileWithMode(0600), kUserFile, ReplaceStep::None, "out/doc.p7s", 0600, {}},
        KeepCase{"mode0640", fileWithMode(0640), kUserFile, ReplaceStep::None, "out/doc.p7s", 0640, {}},
        KeepCase{"mode0644", fileWithMode(0644), kUserFile, ReplaceStep::None, "out/doc.p7s", 0644, {}},
        KeepCase{"mode0600UnderAnExactMode", fileWithMode(0600), {.mode = 0644, .keepMode = true}, ReplaceStep::None,
                 "out/doc.p7s", 0600, {}},
        KeepCase{"newFileLessTheUmask", [](const fs::path& d, const fs::path&) { return d / "doc.p7s"; }, kUserFile,
                 ReplaceStep::None, "out/doc.p7s", 0644, {}},
        KeepCase{"linkToAFileBesideIt", linkTo("real.p7s", true), kUserFile, ReplaceStep::None, "out/real.p7s", 0600,
                 "out/doc.p7s"},
        KeepCase{"linkToAFileInAnotherFolder", linkTo("../archive/real.p7s", true, 0640), kUserFile, ReplaceStep::None,
                 "archive/real.p7s", 0640, "out/doc.p7s"},
        KeepCase{"absoluteLinkToAnotherFolder",
                 [](const fs::path& d, const fs::path& o) {
                     write(o / "real.p7s", "old signature");
                     ::chmod((o / "real.p7s").c_str(), 0600);
                     fs::create_symlink(o / "real.p7s", d / "doc.p7s");
                     return d / "doc.p7s";
                 },
                 kUserFile, ReplaceStep::None, "archive/real.p7s", 0600, "out/doc.p7s"},
        KeepCase{"chainOfLinks",
                 [](const fs::path& d, const fs::path& o) {
                     write(o / "real.p7s", "old signature");
                     ::chmod((o / "real.p7s").c_str(), 0600);
                     fs::create_symlink("real.p7s", o / "hop.p7s");
                     fs::create_symlink("../archive/hop.p7s", d / "doc.p7s");
                     return d / "doc.p7s";
                 },
                 kUserFile, ReplaceStep::None, "archive/real.p7s", 0600, "archive/hop.p7s"},
        // A link to no file yet: the file is made where the link leads, as a new one.
        KeepCase{"danglingLink", linkTo("../archive/new.p7s", false), kUserFile, ReplaceStep::None,
                 "archive/new.p7s", 0644, "out/doc.p7s"},
        KeepCase{"danglingLinkIntoAMissingFolder", linkTo("../none/new.p7s", false), kUserFile,
                 ReplaceStep::CreateTemporary, std::nullopt, 0, "out/doc.p7s"},
        KeepCase{"linkLoop",
                 [](const fs::path& d, const fs::path&) {
                     fs::create_symlink("b.p7s", d / "doc.p7s");
                     fs::create_symlink("doc.p7s", d / "b.p7s");
                     return d / "doc.p7s";
                 },
                 kUserFile, ReplaceStep::CreateTemporary, std::nullopt, 0, "out/doc.p7s"},
        // Files whose links are never followed: the link gives way to the new file.
        KeepCase{"linkNotFollowed", linkTo("../archive/real.p7s", true), {.mode = 0600}, ReplaceStep::None,
                 "out/doc.p7s", 0600, std::nullopt},
        // For a name that must not exist, a link is one that does.
        KeepCase{"linkWhereNothingMayExist", linkTo("../archive/new.p7s", false),
                 {.mode = 0600, .followLink = true, .mustNotExist = true}, ReplaceStep::Rename, std::nullopt, 0,
                 "out/doc.p7s"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicReplace, TheLinksTargetElsewhereIsUntouchedWhenLinksAreNotFollowed) {
    orv::testing::TempStateTree tree;
    write(tree.root() / "key.pem", "the key");
    fs::create_symlink(tree.root() / "key.pem", tree.root() / "link.pem");
    ASSERT_TRUE(replaceFile((tree.root() / "link.pem").string(), std::string_view("new"), {.mode = 0600}).ok());
    EXPECT_EQ(contents(tree.root() / "key.pem"), "the key");
    EXPECT_FALSE(fs::is_symlink(tree.root() / "link.pem"));
}

// Where another user could have planted the link (a sticky folder open to
// everyone, as /tmp), it is not followed, as the kernel would not follow it.
TEST(AtomicReplace, AForeignLinkInAStickyFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a link owned by another user";
    orv::testing::TempStateTree tree;
    ::chmod(tree.root().c_str(), 0755);
    const fs::path shared = tree.root() / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    write(tree.root() / "victim", "precious");
    fs::create_symlink(tree.root() / "victim", shared / "doc.p7s");
    ASSERT_EQ(::lchown((shared / "doc.p7s").c_str(), 65534, 65534), 0);
    const ReplaceResult r = replaceFile((shared / "doc.p7s").string(), std::string_view("new"), kUserFile);
    EXPECT_EQ(r.failedAt, ReplaceStep::CreateTemporary);
    EXPECT_EQ(r.systemError, EACCES);
    EXPECT_EQ(contents(tree.root() / "victim"), "precious");
    EXPECT_EQ(leftovers(shared), std::vector<std::string>{});
}

// Owner and group pass where the process may give them: as root always; as
// another user the file becomes that user's, and a group it could not keep
// gets no more than others.
TEST(AtomicReplace, OwnerAndGroupPassWherePermitted) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    orv::testing::TempStateTree tree;
    ::chmod(tree.root().c_str(), 0755);
    const fs::path dir = tree.root() / "out";
    fs::create_directory(dir);
    ::chmod(dir.c_str(), 0777);

    const fs::path theirs = dir / "theirs.p7s";
    write(theirs, "old");
    ASSERT_EQ(::chown(theirs.c_str(), 12345, 23456), 0);
    ::chmod(theirs.c_str(), 0640);
    ASSERT_TRUE(replaceFile(theirs.string(), std::string_view("new"), kUserFile).ok());
    struct stat st {};
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Root's file rewritten by an ordinary user (65534) who may write the folder.
    const fs::path roots = dir / "roots.p7s";
    write(roots, "old");
    ::chmod(roots.c_str(), 0664);
    const ReplaceResult r = runIn(Run::Unprivileged, [&] {
        return replaceFile(roots.string(), std::string_view("new"), kUserFile);
    });
    ASSERT_TRUE(r.ok()) << r.describe(roots.string());
    ASSERT_EQ(::stat(roots.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_NE(st.st_gid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// The file to be replaced is never one the new file was made from: by the
// same name, through a link (followed or, when links are not followed, the
// link itself replaced), a chain of links or a hard link. A refusal leaves
// the input, the link and the folder as they were.
TEST(AtomicReplace, NeverOntoAnInput) {
    orv::testing::TempStateTree tree;
    const fs::path dir = tree.root() / "docs";
    fs::create_directories(dir / "outra");
    const fs::path input = dir / "a.pdf";
    const struct Case {
        const char* name;
        std::function<fs::path()> make;  // the target's name
        bool followLink;
        bool refused;
    } cases[] = {
        {"the input itself", [&] { return input; }, true, true},
        {"a link to it", [&] { fs::create_symlink("a.pdf", dir / "l1.p7s"); return dir / "l1.p7s"; }, true, true},
        {"a chain of links",
         [&] {
             fs::create_symlink("../a.pdf", dir / "outra" / "l2");
             fs::create_symlink("outra/l2", dir / "l3.p7s");
             return dir / "l3.p7s";
         },
         true, true},
        {"a hard link", [&] { fs::create_hard_link(input, dir / "h.p7s"); return dir / "h.p7s"; }, true, true},
        {"a link, not followed", [&] { fs::create_symlink("a.pdf", dir / "l4.p7s"); return dir / "l4.p7s"; }, false,
         false},
        {"another file", [&] { write(dir / "b.p7s", "b"); return dir / "b.p7s"; }, true, false},
        {"a new name", [&] { return dir / "novo.p7s"; }, true, false},
        {"a link to a new name", [&] { fs::create_symlink("nada.p7s", dir / "l5.p7s"); return dir / "l5.p7s"; },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(input, "documento");
        const fs::path target = c.make();
        const bool wasLink = fs::is_symlink(target);
        EXPECT_EQ(replacesAnInput(target.string(), {input.string()}, c.followLink), c.refused);
        ReplaceOptions options{.followLink = c.followLink, .notOnto = {input.string()}};
        const ReplaceResult r = replaceFile(target.string(), std::string_view("assinatura"), options);
        EXPECT_EQ(contents(input), "documento");
        if (c.refused) {
            EXPECT_EQ(r.failedAt, ReplaceStep::TargetIsInput);
            EXPECT_NE(r.describe(target.string()).find("made from"), std::string::npos);
            EXPECT_EQ(fs::is_symlink(target), wasLink);
        } else {
            EXPECT_TRUE(r.ok()) << r.describe(target.string());
            EXPECT_EQ(contents(target), "assinatura");
        }
        EXPECT_TRUE(leftovers(dir).empty());

        // The same refusal from a caller that identified the input once.
        write(input, "documento");
        const FileIdentity identidade = *fileIdentity(input.string());
        ReplaceOptions porIdentidade{.followLink = c.followLink,
                                     .refuseTarget = [&](const FileIdentity& f) { return f == identidade; }};
        const ReplaceResult ri = replaceFile(target.string(), std::string_view("assinatura"), porIdentidade);
        EXPECT_EQ(contents(input), "documento");
        EXPECT_EQ(ri.failedAt, c.refused ? ReplaceStep::TargetIsInput : ReplaceStep::None) << ri.describe(target.string());
        EXPECT_TRUE(leftovers(dir).empty());
    }
    // The same options through a copy.
    write(dir / "origem", "copia");
    const ReplaceResult r = replaceFileWithCopy((dir / "l1.p7s").string(), (dir / "origem").string(), 1 << 20,
                                                {.followLink = true, .notOnto = {input.string()}});
    EXPECT_EQ(r.failedAt, ReplaceStep::TargetIsInput);
    EXPECT_EQ(contents(input), "documento");
}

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
