/*
 * Opens a named file without blocking, checks on the descriptor itself that it is a regular file
 * within the caller's cap, then reads exactly the size fstat reported. readRegularFile and
 * streamRegularFile both begin with openRegularFile, which hands back the descriptor in an
 * OpenedFile. The first reads the whole file into a vector through readExactly. The second passes
 * the file to a callback in pieces through readChunks. Both treat an end of data before that size,
 * or any byte after it, as Changed, and keep errno beside the FileReadError.
 */
#include "platform/os/RegularFile.h"

#include <cerrno>
#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::os {

// Closes any descriptor already held before adopting `fd`; the default -1 just leaves it empty.
void FileDescriptor::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

const char* describe(FileReadError error) {
    switch (error) {
    case FileReadError::None: return "no error";
    case FileReadError::CannotOpen: return "the file cannot be opened";
    case FileReadError::NotRegular: return "not a regular file (a pipe, a device or a folder)";
    case FileReadError::TooLarge: return "the file is too large";
    case FileReadError::ReadFailed: return "the file cannot be read";
    case FileReadError::Changed: return "the file changed while it was read";
    case FileReadError::NoMemory: return "not enough memory to read the file";
    }
    // Reached only for a value outside the listed enumerators, as a cast integer could give.
    return "unknown error";
}

OpenedFile openRegularFile(const std::string& path, std::uint64_t maxBytes, OpenOptions options) {
    OpenedFile r;
    // An embedded NUL would make c_str() cut the name short, so such a path is refused as missing
    // (ENOENT), like an empty one, without a system call.
    if (path.empty() || path.find('\0') != std::string::npos) {
        r.error = FileReadError::CannotOpen;
        r.systemError = ENOENT;
        return r;
    }
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for
    // ever; the type is checked on the descriptor, so a name swapped between
    // a check and the open cannot slip through.
    FileDescriptor fd(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (options.noFollow ? O_NOFOLLOW : 0)));
    if (!fd) {
        r.error = FileReadError::CannotOpen;
        r.systemError = errno;
        return r;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        r.error = FileReadError::CannotOpen;
        r.systemError = errno;
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = FileReadError::NotRegular;
        return r;
    }
    // A negative size from fstat counts as too large, so the cast to unsigned cannot wrap into a
    // small value.
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        r.error = FileReadError::TooLarge;
        return r;
    }
    // Blocking mode is restored for the readers; if F_GETFL fails, the descriptor simply stays
    // non-blocking.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    r.size = static_cast<std::uint64_t>(st.st_size);
    r.fd = std::move(fd);
    return r;
}

FileReadError readExactly(int fd, std::uint64_t size, std::vector<std::uint8_t>& out, int* systemError) {
    // Where size_t is 32 bits, a size above 4 GiB cannot fit in a vector and is refused before any
    // allocation.
    if (size > std::numeric_limits<std::size_t>::max()) return FileReadError::TooLarge;
    // May throw bad_alloc; readRegularFile turns that into NoMemory.
    out.assign(static_cast<std::size_t>(size), 0);
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (systemError) *systemError = errno;
            out.clear();
            return FileReadError::ReadFailed;
        }
        if (n == 0) {  // shrank
            out.clear();
            return FileReadError::Changed;
        }
        done += static_cast<std::size_t>(n);
    }
    // After exactly `size` bytes, a one-byte read must return 0 (end of file); getting a byte
    // means the file grew.
    for (;;) {  // grew: one more byte is there
        std::uint8_t extra;
        const ssize_t n = ::read(fd, &extra, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (systemError) *systemError = errno;
            out.clear();
            return FileReadError::ReadFailed;
        }
        if (n > 0) {
            out.clear();
            return FileReadError::Changed;
        }
        return FileReadError::None;
    }
}

FileReadError readChunks(int fd, std::uint64_t size, const ChunkReader& fn, int* systemError,
                         std::size_t chunkSize) {
    // Sized for the file, one byte over so that growth shows in the same
    // read, and not zero-filled: many small files must not each clear a
    // whole chunk.
    const std::size_t bufferSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(chunkSize, 1), size + 1));
    // For example, size 10 with the default chunk gives an 11-byte buffer, size 1 MiB gives 65536
    // bytes, and a chunkSize of 0 is taken as 1.
    std::unique_ptr<std::uint8_t[]> buffer;
    try {
        buffer = std::make_unique_for_overwrite<std::uint8_t[]>(bufferSize);
    } catch (const std::bad_alloc&) {
        return FileReadError::NoMemory;
    }
    std::uint64_t done = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), bufferSize);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (systemError) *systemError = errno;
            return FileReadError::ReadFailed;
        }
        // End of file: success only when exactly `size` bytes arrived; fewer means the file
        // shrank.
        if (n == 0) return done == size ? FileReadError::None : FileReadError::Changed;
        const auto got = static_cast<std::uint64_t>(n);
        // For example, with size 10 and done 8, a read of 3 exceeds the 2 left, so it returns
        // Changed before `fn` sees those bytes.
        if (got > size - done) return FileReadError::Changed;  // grew: not one byte past the size
        done += got;
        // An exception from `fn` leaves here; the unique_ptr still frees the buffer.
        fn(std::span<const std::uint8_t>(buffer.get(), static_cast<std::size_t>(n)));
    }
}

FileReadStatus streamRegularFile(const std::string& path, std::uint64_t maxBytes, const ChunkReader& fn,
                                 std::size_t chunkSize) {
    FileReadStatus s;
    // Default options, so a symbolic link is followed; the descriptor closes when `f` goes out of
    // scope.
    OpenedFile f = openRegularFile(path, maxBytes);
    if (f.error != FileReadError::None) {
        s.error = f.error;
        s.systemError = f.systemError;
        return s;
    }
    s.error = readChunks(f.fd.get(), f.size, fn, &s.systemError, chunkSize);
    return s;
}

FileContents readRegularFile(const std::string& path, std::uint64_t maxBytes) {
    FileContents c;
    OpenedFile f = openRegularFile(path, maxBytes);
    if (f.error != FileReadError::None) {
        c.error = f.error;
        c.systemError = f.systemError;
        return c;
    }
    try {
        // Catches bad_alloc from sizing the vector, leaving `bytes` empty.
        c.error = readExactly(f.fd.get(), f.size, c.bytes, &c.systemError);
    } catch (const std::bad_alloc&) {
        c.bytes.clear();
        c.error = FileReadError::NoMemory;
    }
    return c;
}

}  // namespace orv::os
