#pragma once
// Reading a file that a caller names: only a regular file is read, opened
// without blocking, so a FIFO, a device or a folder gives an error at once
// instead of hanging the caller or never ending; its size is checked against
// the caller's cap before any byte is held.
//
// One rule for a file that changes while it is read: its size is taken from
// the descriptor once opened, exactly that many bytes are read, and a file
// that turns out shorter (it shrank) or longer (it grew) is refused with
// Changed: half a document written by another program must never pass for
// the document.
//
// FileDescriptor owns one descriptor; openRegularFile gives it to readers
// that stream the file (digests, copies) rather than holding it whole.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace orv::os {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& o) noexcept : fd_(o.release()) {}
    FileDescriptor& operator=(FileDescriptor&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// The pieces readChunks hands out unless told otherwise.
inline constexpr std::size_t kDefaultChunkSize = 1 << 16;

enum class FileReadError {
    None,
    CannotOpen,  // missing, unreadable, or a name the system refuses
    NotRegular,  // a FIFO, a device, a socket or a folder
    TooLarge,    // larger than the caller's cap
    ReadFailed,  // an I/O error while reading
    Changed,     // the file grew or shrank while it was read
    NoMemory,    // no memory for its bytes
};

// A short English sentence for the error, for tools and logs.
const char* describe(FileReadError error);

struct OpenedFile {
    FileDescriptor fd;          // blocking mode again once checked (reads of a regular file never wait)
    std::uint64_t size = 0;     // as the descriptor reported it when opened
    FileReadError error = FileReadError::None;
    int systemError = 0;        // errno behind CannotOpen and ReadFailed
};

struct OpenOptions {
    // A symbolic link as the last component is refused (CannotOpen, ELOOP):
    // for secrets, which must be the user's own file and never another's.
    bool noFollow = false;
};

// Opens `path` for reading (O_NONBLOCK, O_NOCTTY, O_CLOEXEC), then checks on
// the descriptor itself that it is a regular file no larger than `maxBytes`.
OpenedFile openRegularFile(const std::string& path, std::uint64_t maxBytes, OpenOptions options = {});

struct FileContents {
    std::vector<std::uint8_t> bytes;  // empty for an empty file
    FileReadError error = FileReadError::None;
    int systemError = 0;
    bool ok() const { return error == FileReadError::None; }
};

// The whole of a regular file of at most `maxBytes` bytes.
FileContents readRegularFile(const std::string& path, std::uint64_t maxBytes);

// Reads exactly `size` bytes from an opened file into `out` (resized to
// `size`), then makes sure nothing follows: ReadFailed or Changed otherwise.
FileReadError readExactly(int fd, std::uint64_t size, std::vector<std::uint8_t>& out, int* systemError = nullptr);

// Receives a file's bytes piece by piece, in order; a piece is valid only
// during the call.
using ChunkReader = std::function<void(std::span<const std::uint8_t>)>;

// The streaming form of readExactly, for files that are never held whole
// (digests, copies): hands exactly `size` bytes from the descriptor's offset
// to `fn` in pieces of at most `chunkSize` bytes, then makes sure nothing
// follows. A file that grows is refused before `fn` sees a byte past `size`;
// one that shrinks after `fn` has seen part of it (the caller then discards
// what it made). An exception from `fn` passes on.
FileReadError readChunks(int fd, std::uint64_t size, const ChunkReader& fn, int* systemError = nullptr,
                         std::size_t chunkSize = kDefaultChunkSize);

// openRegularFile and readChunks in one: the whole of a regular file of at
// most `maxBytes` bytes, in pieces.
struct FileReadStatus {
    FileReadError error = FileReadError::None;
    int systemError = 0;
    bool ok() const { return error == FileReadError::None; }
};
FileReadStatus streamRegularFile(const std::string& path, std::uint64_t maxBytes, const ChunkReader& fn,
                                 std::size_t chunkSize = kDefaultChunkSize);

}  // namespace orv::os
