#pragma once
// ZIP archives over libzip, for the time-stamp server's packages.
//
// ZipWriter makes a stand-alone archive from files and memory blocks, each
// entry under the name given (no folder). ZipReader opens an archive held in
// a file from a byte offset on, so that an archive written stand-alone and
// then stored behind a prefix reads as it was written.
//
// Entry names are data from outside: extraction takes only a name that is
// one safe file name (isSafeEntryName), writes into a file it creates itself
// (O_EXCL, no links followed, mode 0600), counts the bytes actually
// inflated against a limit instead of trusting the declared size, and removes
// its partial file on any failure.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zip/ZipError.h"

namespace orv::zip {

// True for a non-empty name without "/", "\", NUL or other control
// characters (below 0x20 and 0x7F) that is neither "." nor "..".
bool isSafeEntryName(std::string_view name);

class ZipWriter {
public:
    // Starts a new archive at `path`; an existing file there is an error.
    explicit ZipWriter(const std::string& path);
    ~ZipWriter();  // discards an archive that was not closed
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // The file's bytes are read when the archive is closed.
    void addFile(const std::string& entryName, const std::string& sourcePath);
    // The bytes are copied now.
    void addBytes(const std::string& entryName, std::span<const std::uint8_t> bytes);
    // Writes the archive. Throws ZipError CannotCreate.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class ZipReader {
public:
    // Opens the archive stored in `path` from byte `offset` to the end.
    // Throws ZipError CannotOpen.
    ZipReader(const std::string& path, std::uint64_t offset);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    std::size_t entryCount() const;
    // The entry's name exactly as stored. Throws ZipError CannotOpen.
    std::string entryName(std::size_t index) const;
    // Writes entry `index` to `target`, a file that must not exist yet,
    // stopping with ZipError TooLarge past `maxBytes`. The name of the target
    // is the caller's choice; the caller checks it with isSafeEntryName.
    void extract(std::size_t index, const std::string& target, std::uint64_t maxBytes) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orv::zip
