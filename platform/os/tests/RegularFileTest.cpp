// The bounded reader of caller-named files: every kind of input a caller
// may hand over, each with its outcome, and each answered at once.

#include <chrono>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/os/RegularFile.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::os {
namespace {

namespace fs = std::filesystem;

// Writes `text` to `p` in binary mode, creating or truncating the file; the temporary stream is
// closed at the end of the statement, so the file is complete before the caller goes on. Write
// errors are not reported.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// One input for both parameterized tests: how to make it, the cap to read it with, and the outcome
// both the whole-file read and the streamed read must give.
struct ReadCase {
    const char* name;
    // Makes the input under `dir` and gives its path.
    std::function<std::string(const fs::path& dir)> make;
    // Largest byte count accepted: a file of exactly `cap` bytes is read ("exactlyAtTheCap", 10
    // bytes at cap 10) and one byte more is TooLarge ("overTheCap", 11 bytes).
    std::uint64_t cap;
    FileReadError expected;
    std::string bytes;  // when expected is None
};

// Prints only the case name, so a failing parameter is reported by its name.
std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.name; }

// Each test gets its own TempStateTree, so every case's `make` writes into a fresh root.
class RegularFileRead : public ::testing::TestWithParam<ReadCase> {
protected:
    orv::testing::TempStateTree tree;
};

// Times the single read: opening a FIFO for reading normally waits for a writer, so the two-second
// bound checks that every input, the FIFO included, is answered without waiting.
TEST_P(RegularFileRead, GivesItsOutcomeAtOnce) {
    const auto& c = GetParam();
    const std::string path = c.make(tree.root());
    const auto start = std::chrono::steady_clock::now();
    const FileContents r = readRegularFile(path, c.cap);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "nothing may block";
    EXPECT_EQ(r.error, c.expected) << describe(r.error);
    if (c.expected == FileReadError::None) {
        EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), c.bytes);
    } else {
        // On any error the bytes must be empty, so a failed read never hands back partial
        // contents.
        EXPECT_TRUE(r.bytes.empty());
    }
}

// Same cases through streamRegularFile with pieces of at most 3 bytes (the last argument); the
// joined pieces must equal the whole-file result.
TEST_P(RegularFileRead, StreamsTheSameOutcomeInPieces) {
    const auto& c = GetParam();
    const std::string path = c.make(tree.root());
    std::string seen;
    std::size_t pieces = 0;
    const FileReadStatus r = streamRegularFile(
        path, c.cap,
        [&](std::span<const std::uint8_t> piece) {
            EXPECT_LE(piece.size(), 3u);
            seen.append(piece.begin(), piece.end());
            ++pieces;
        },
        3);
    EXPECT_EQ(r.error, c.expected) << describe(r.error);
    EXPECT_EQ(seen, c.expected == FileReadError::None ? c.bytes : std::string());
    // With every piece capped at 3 bytes, this count holds only if all pieces but the last are
    // full: 10 bytes give (10 + 2) / 3 = 4 pieces (3, 3, 3, 1). An empty file or any error gives
    // 0, so the callback is never called with nothing or before a failure.
    EXPECT_EQ(pieces, (seen.size() + 2) / 3);
}

// Each instantiated test is named after its case through the last lambda.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RegularFileRead,
    ::testing::Values(
        ReadCase{"regular",
                 [](const fs::path& d) {
                     write(d / "a.der", "0123456789");
                     return (d / "a.der").string();
                 },
                 100, FileReadError::None, "0123456789"},
        ReadCase{"exactlyAtTheCap",
                 [](const fs::path& d) {
                     write(d / "a.der", "0123456789");
                     return (d / "a.der").string();
                 },
                 10, FileReadError::None, "0123456789"},
        ReadCase{"empty",
                 [](const fs::path& d) {
                     write(d / "e.der", "");
                     return (d / "e.der").string();
                 },
                 100, FileReadError::None, ""},
        ReadCase{"overTheCap",
                 [](const fs::path& d) {
                     write(d / "big.der", std::string(11, 'x'));
                     return (d / "big.der").string();
                 },
                 10, FileReadError::TooLarge, ""},
        ReadCase{"fifoWithoutWriter",
                 [](const fs::path& d) {
                     ::mkfifo((d / "pipe").c_str(), 0600);
                     // No writer ever opens this FIFO, so a reader that opened it blocking would
                     // hang; it must be refused as NotRegular instead.
                     return (d / "pipe").string();
                 },
                 100, FileReadError::NotRegular, ""},
        ReadCase{"characterDevice", [](const fs::path&) { return std::string("/dev/zero"); }, 100,
                 FileReadError::NotRegular, ""},
        ReadCase{"folder", [](const fs::path& d) { return d.string(); }, 100, FileReadError::NotRegular, ""},
        ReadCase{"missing", [](const fs::path& d) { return (d / "none").string(); }, 100,
                 FileReadError::CannotOpen, ""},
        ReadCase{"emptyName", [](const fs::path&) { return std::string(); }, 100, FileReadError::CannotOpen, ""},
        ReadCase{"componentIsAFile",
                 [](const fs::path& d) {
                     write(d / "f", "x");
                     // "f" is a regular file, so "f/x" cannot exist below it; this is reported as
                     // CannotOpen, the same as a missing file.
                     return (d / "f" / "x").string();
                 },
                 100, FileReadError::CannotOpen, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegularFile, UnreadableFileCannotBeOpened) {
    // Root is not bound by permission bits, so the mode-0 file would be readable and the case
    // cannot be checked.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    orv::testing::TempStateTree tree;
    const auto p = tree.root() / "secret";
    write(p, "x");
    ::chmod(p.c_str(), 0);
    const auto r = readRegularFile(p.string(), 100);
    EXPECT_EQ(r.error, FileReadError::CannotOpen);
    // systemError carries the errno of the failed open, here permission denied.
    EXPECT_EQ(r.systemError, EACCES);
}

// One way the file is rewritten between opening it and reading it, with the outcome each reader
// must give.
struct ChangeCase {
    const char* name;
    std::string after;  // the file's contents once opened, before the read
    // None only when the size is unchanged ("sameSize" has different bytes but the same length).
    FileReadError expected;
};

std::ostream& operator<<(std::ostream& os, const ChangeCase& c) { return os << c.name; }

class RegularFileChange : public ::testing::TestWithParam<ChangeCase> {
protected:
    // Opens a ten-byte file, then has another program rewrite it in place
    // with the case's contents.
    OpenedFile openThenRewrite() {
        const auto p = tree.root() / "doc.pdf";
        write(p, "0123456789");
        // The size recorded here at open time (10) is what the later reads are measured against.
        OpenedFile f = openRegularFile(p.string(), 100);
        EXPECT_EQ(f.error, FileReadError::None);
        EXPECT_EQ(f.size, 10u);
        // A second descriptor truncates and rewrites the same file, so `f.fd` sees the new
        // contents while `f.size` still says 10.
        const int fd = ::open(p.c_str(), O_WRONLY | O_TRUNC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, GetParam().after.data(), GetParam().after.size()),
                  static_cast<ssize_t>(GetParam().after.size()));
        ::close(fd);
        // Returns the opened file, still holding its descriptor; the writing descriptor is already
        // closed.
        return f;
    }
    orv::testing::TempStateTree tree;
};

TEST_P(RegularFileChange, AStreamedFileThatGrowsIsRefusedBeforeAByteTooMany) {
    OpenedFile f = openThenRewrite();
    std::string seen;
    // Reads in pieces of at most 4 bytes against the size recorded at open.
    const FileReadError r = readChunks(
        f.fd.get(), f.size, [&](std::span<const std::uint8_t> piece) { seen.append(piece.begin(), piece.end()); }, nullptr,
        4);
    EXPECT_EQ(r, GetParam().expected);
    // Even when the file grew to 13 bytes, no more than the 10 recorded bytes may reach the
    // callback: the growth has to be caught before an extra byte is passed on.
    EXPECT_LE(seen.size(), f.size);
}

TEST_P(RegularFileChange, AFileThatChangesWhileReadIsRefused) {
    OpenedFile f = openThenRewrite();
    std::vector<std::uint8_t> bytes;
    // Both a shorter file ("shrank", 3 bytes) and a longer one ("grew", 13 bytes) must give
    // Changed, so the read has to look past the expected end.
    EXPECT_EQ(readExactly(f.fd.get(), f.size, bytes), GetParam().expected);
    if (GetParam().expected != FileReadError::None) {
        // On Changed the output vector is left empty.
        EXPECT_TRUE(bytes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, RegularFileChange,
                         ::testing::Values(ChangeCase{"sameSize", "abcdefghij", FileReadError::None},
                                           ChangeCase{"shrank", "abc", FileReadError::Changed},
                                           ChangeCase{"grew", "abcdefghijKLM", FileReadError::Changed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegularFile, ALinkIsFollowedUnlessTheCallerRefusesLinks) {
    orv::testing::TempStateTree tree;
    write(tree.root() / "key.pem", "secret");
    std::filesystem::create_symlink(tree.root() / "key.pem", tree.root() / "link.pem");
    const std::string link = (tree.root() / "link.pem").string();
    // Without options the link is followed to its regular target.
    EXPECT_EQ(openRegularFile(link, 100).error, FileReadError::None);
    const OpenedFile refused = openRegularFile(link, 100, {.noFollow = true});
    EXPECT_EQ(refused.error, FileReadError::CannotOpen);
    // With noFollow a link as the final component fails to open with ELOOP, reported as
    // CannotOpen.
    EXPECT_EQ(refused.systemError, ELOOP);
    // noFollow refuses only links: the same file named directly still opens.
    EXPECT_EQ(openRegularFile((tree.root() / "key.pem").string(), 100, {.noFollow = true}).error, FileReadError::None);
}

TEST(RegularFile, DescriptorOwnerClosesOnceAndHandsOver) {
    const int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    FileDescriptor a(raw);
    // Moving hands the descriptor to `b` and leaves `a` empty, as the next check shows.
    FileDescriptor b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), raw);
    b.reset();
    // F_GETFD fails on a descriptor that is no longer open, which shows that reset closed `raw`.
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1) << "closed";
}

}  // namespace
}  // namespace orv::os
