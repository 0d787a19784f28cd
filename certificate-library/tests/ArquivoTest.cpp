/*
 * Tests the path splitting, file sizing and memory zeroing helpers. Each path case checks all
 * three splits of one path. The size cases write real files in a temporary state tree, including a
 * sparse file at the edge of the signed 32-bit range. The zeroing cases check that only the
 * requested bytes are cleared and that every call gives 1.
 */
#include "certificate-library/Arquivo.h"

#include <array>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/os/testing/TempStateTree.h"

namespace {

using namespace orv::certlib;

// One path with its expected folder (separator kept), name (without the last extension) and
// extension (with its dot).
struct PathCase {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
};

TEST(CertLibEncodingPaths, SplitsWindowsAndPosixPaths) {
    // Both '\\' and '/' separate, and the folder runs through the last separator. Only the last
    // dot after it starts the extension. For example, "C:/docs\\sub/arquivo.tar.gz" gives
    // "arquivo.tar" and ".gz", and "/a/b.c/.profile" gives an empty name and ".profile".
    const PathCase cases[] = {
        {"C:\\docs\\relatorio.pdf.p7s", "C:\\docs\\", "relatorio.pdf", ".p7s"},
        {"/home/ana/relatorio.pdf.p7s", "/home/ana/", "relatorio.pdf", ".p7s"},
        {"C:\\docs\\", "C:\\docs\\", "", ""},
        {"/tmp/", "/tmp/", "", ""},
        {"relatorio", "", "relatorio", ""},
        {"relatorio.txt", "", "relatorio", ".txt"},
        {"", "", "", ""},
        {"C:relatorio.txt", "C:", "relatorio", ".txt"},
        {"C:", "C:", "", ""},
        {"c:/docs/x.P7S", "c:/docs/", "x", ".P7S"},
        {"C:/docs\\sub/arquivo.tar.gz", "C:/docs\\sub/", "arquivo.tar", ".gz"},
        {"\\\\servidor\\pasta\\doc.pdf", "\\\\servidor\\pasta\\", "doc", ".pdf"},
        {"C:\\dir.v2\\arquivo", "C:\\dir.v2\\", "arquivo", ""},  // a dot in a folder is no extension
        {"/a/b.c/.profile", "/a/b.c/", "", ".profile"},
        {"/a/.hidden.txt", "/a/", ".hidden", ".txt"},
        {"arquivo.", "", "arquivo", "."},
        {"./a", "./", "a", ""},
        {"../x.y", "../", "x", ".y"},
        {"/", "/", "", ""},
        {"1:\\x.txt", "1:\\", "x", ".txt"},  // only a letter makes a drive
        {"/home/jo\xC3\xA3o/relat\xC3\xB3rio.pdf", "/home/jo\xC3\xA3o/", "relat\xC3\xB3rio", ".pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pastaDoArquivo(c.path), c.folder);
        EXPECT_EQ(nomeDoArquivo(c.path), c.name);
        EXPECT_EQ(extensaoDoArquivo(c.path), c.extension);
    }
}

TEST(CertLibEncodingFileSize, SizesAndFailures) {
    orv::testing::TempStateTree tree;
    // The temporary ofstream is closed at the end of its statement, so the bytes are on disk
    // before tamanhoArquivo reads the path.
    const auto make = [&](const char* name, std::size_t size) {
        const auto p = tree.root() / name;
        std::ofstream(p, std::ios::binary) << std::string(size, 'x');
        return p.string();
    };
    EXPECT_EQ(tamanhoArquivo(make("empty", 0)), 0);
    EXPECT_EQ(tamanhoArquivo(make("five", 5)), 5);
    EXPECT_EQ(tamanhoArquivo(make("big", 100000)), 100000);
    // A missing file and an empty path both give -1.
    EXPECT_EQ(tamanhoArquivo((tree.root() / "missing").string()), -1);
    EXPECT_EQ(tamanhoArquivo(""), -1);

    // A sparse file past 2 GiB: its size does not fit a signed 32-bit length.
    const auto huge = tree.root() / "huge";
    const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // 1 << 31 is INT32_MAX + 1 bytes; ftruncate extends the file without writing data.
    const bool grown = ::ftruncate(fd, off_t{1} << 31) == 0;
    ::close(fd);
    if (!grown) GTEST_SKIP() << "file system refuses a sparse 2 GiB file";
    // One byte past INT32_MAX gives -1; shrunk to exactly INT32_MAX, the size comes back whole.
    EXPECT_EQ(tamanhoArquivo(huge.string()), -1);
    ASSERT_EQ(::truncate(huge.c_str(), INT32_MAX), 0);
    EXPECT_EQ(tamanhoArquivo(huge.string()), INT32_MAX);
}

TEST(CertLibEncodingZeroMemory, ClearsOnlyWhatItIsGiven) {
    // The array starts as 0xAA everywhere, so any cleared byte shows as 0.
    std::array<std::uint8_t, 8> buf;
    buf.fill(0xAA);
    EXPECT_EQ(zerarMemoria(buf.data(), 4), 1);
    EXPECT_EQ(buf, (std::array<std::uint8_t, 8>{0, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(zerarMemoria(buf.data(), 0), 1);
    // Zero and negative counts clear nothing (buf[4] is still 0xAA), and a null pointer with a
    // count still gives 1.
    EXPECT_EQ(zerarMemoria(buf.data(), -5), 1);
    EXPECT_EQ(buf[4], 0xAA);
    EXPECT_EQ(zerarMemoria(nullptr, 10), 1);
    // The span form clears all eight bytes.
    EXPECT_EQ(zerarMemoria(std::span(buf)), 1);
    EXPECT_EQ(buf, (std::array<std::uint8_t, 8>{}));
    EXPECT_EQ(zerarMemoria(std::span<std::uint8_t>()), 1);
}

}  // namespace
