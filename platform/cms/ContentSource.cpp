/*
 * Builds ContentSource values from a borrowed block, an owned block, borrowed segments, a whole
 * regular file or byte ranges of one, and streams their bytes to a callback. Memory sources hand
 * out their segments directly. File sources store a path and an identity (size, device, inode,
 * modification time) taken when they are built. Each forEachChunk reopens the file, compares that
 * identity before reading and again after, and throws CmsError(ContentChanged) on any difference.
 * Read and open failures become CmsError(Io) with the system error text.
 */
#include "platform/cms/ContentSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/cms/CmsError.h"
#include "platform/os/RegularFile.h"

namespace orv::cms {

namespace {

// Read size for file content: 1 << 18, which is 262144 bytes per chunk.
constexpr std::size_t kChunk = 1 << 18;

// Builds the message from errno. Callers that get an error code in a result field copy it into
// errno first.
[[noreturn]] void ioError(const std::string& what, const std::filesystem::path& path) {
    throw CmsError(CmsErrc::Io, what + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

// An empty view adds no segment, so forEachChunk calls fn zero times for empty content while
// size() is 0.
ContentSource ContentSource::fromBytes(ByteView bytes) {
    ContentSource s;
    if (!bytes.empty()) s.segments_.push_back(bytes);
    s.size_ = bytes.size();
    return s;
}

// The block lives on the heap behind the shared pointer. The view taken from it stays valid in
// every copy of the source, because each copy shares keepAlive_.
ContentSource ContentSource::fromOwnedBytes(Bytes bytes) {
    auto owned = std::make_shared<const Bytes>(std::move(bytes));
    ContentSource s = fromBytes(ByteView(*owned));
    s.keepAlive_ = owned;
    return s;
}

// Empty segments are skipped, so fn is never called with an empty view. size_ is the sum of the
// kept lengths.
ContentSource ContentSource::fromSegments(std::vector<ByteView> segments, std::shared_ptr<const void> keepAlive) {
    ContentSource s;
    for (ByteView v : segments) {
        if (v.empty()) continue;
        s.size_ += v.size();
        s.segments_.push_back(v);
    }
    s.keepAlive_ = std::move(keepAlive);
    return s;
}

ContentSource ContentSource::fromFile(const std::filesystem::path& path) {
    // Examined on an open descriptor (without blocking, so a FIFO fails at
    // once): the identity recorded is the file's that was checked.
    const orv::os::OpenedFile f = orv::os::openRegularFile(path.string(), std::numeric_limits<std::uint64_t>::max());
    if (f.error == orv::os::FileReadError::NotRegular) {
        // openRegularFile reports "not regular" without a system error, so errno is set to give
        // the message a system text.
        errno = EINVAL;
        ioError("not a regular file:", path);
    }
    if (f.error != orv::os::FileReadError::None) {
        errno = f.systemError;
        ioError("cannot examine", path);
    }
    struct stat st {};
    if (::fstat(f.fd.get(), &st) != 0) ioError("cannot examine", path);
    ContentSource s;
    s.path_ = path;
    s.size_ = static_cast<std::uint64_t>(st.st_size);
    // These five values are the identity that every later read compares against.
    s.file_ = FileIdentity{s.size_, st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return s;
}

ContentSource ContentSource::fromFileRanges(const std::filesystem::path& path, const FileIdentity& identity,
                                            std::vector<FileRange> ranges) {
    ContentSource s;
    s.path_ = path;
    s.file_ = identity;
    std::vector<FileRange> kept;
    kept.reserve(ranges.size());
    for (const FileRange& r : ranges) {
        if (r.length == 0) continue;
        // The test is written as length > size - offset, with the offset checked first, so the
        // arithmetic cannot wrap. For example, size 100 and range {90, 20} throws because 20 > 10.
        if (r.offset > identity.size || r.length > identity.size - r.offset)
            throw CmsError(CmsErrc::InvalidArgument, "content range outside the file: " + path.string());
        // Neighbouring segments are read as one.
        if (!kept.empty() && kept.back().offset + kept.back().length == r.offset)
            kept.back().length += r.length;
        else
            kept.push_back(r);
        s.size_ += r.length;
    }
    // The merged table is shared, so copying the source copies only the pointer.
    s.ranges_ = std::make_shared<const std::vector<FileRange>>(std::move(kept));
    return s;
}

void ContentSource::forEachChunk(const ChunkFn& fn) const {
    // An empty path marks a memory source, which needs no open or identity check.
    if (path_.empty()) {
        for (ByteView v : segments_) fn(v);
        return;
    }
    // Capped at the recorded size: a file that grew since is refused here.
    orv::os::OpenedFile opened = orv::os::openRegularFile(path_.string(), file_.size);
    if (opened.error == orv::os::FileReadError::TooLarge || opened.error == orv::os::FileReadError::NotRegular)
        throw CmsError(CmsErrc::ContentChanged, "content file changed: " + path_.string());
    if (opened.error != orv::os::FileReadError::None) {
        errno = opened.systemError;
        ioError("cannot open", path_);
    }
    const orv::os::FileDescriptor& fd = opened.fd;
    // All five fields must match. A file rewritten in place to the same size still differs in its
    // modification time.
    auto sameFile = [this](const struct stat& st) {
        return static_cast<std::uint64_t>(st.st_size) == file_.size && st.st_dev == file_.device &&
               st.st_ino == file_.inode && st.st_mtim.tv_sec == file_.mtimeSeconds &&
               st.st_mtim.tv_nsec == file_.mtimeNanoseconds;
    };
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) ioError("cannot examine", path_);
    if (!sameFile(st)) throw CmsError(CmsErrc::ContentChanged, "content file changed: " + path_.string());
    // Ranged reads check the identity before and after the whole pass, as whole-file reads do.
    if (ranges_) {
        forEachRangeChunk(fd.get(), fn);
        if (::fstat(fd.get(), &st) != 0) ioError("cannot examine", path_);
        if (!sameFile(st)) throw CmsError(CmsErrc::ContentChanged, "content file changed: " + path_.string());
        return;
    }
    // Never more than the size announced (the encoder has already written
    // it into length octets), and a small document gets a small buffer.
    int systemError = 0;
    // readChunks is given exactly size_ bytes to deliver. If it finds a different amount it
    // reports Changed; any other error becomes Io with the system error.
    switch (orv::os::readChunks(fd.get(), size_, fn, &systemError, kChunk)) {
    case orv::os::FileReadError::None: break;
    case orv::os::FileReadError::Changed:
        throw CmsError(CmsErrc::ContentChanged, "content file changed size: " + path_.string());
    default:
        errno = systemError;
        ioError("cannot read", path_);
    }
    // The second check catches a change made while reading that keeps the byte count but alters
    // the identity.
    if (::fstat(fd.get(), &st) != 0) ioError("cannot examine", path_);
    if (!sameFile(st)) throw CmsError(CmsErrc::ContentChanged, "content file changed: " + path_.string());
}

void ContentSource::forEachRangeChunk(int fd, const ChunkFn& fn) const {
    // The buffer is the smaller of kChunk and size_ + 1. For example, 1000 bytes of content get a
    // 1001-byte buffer, and empty content gets a 1-byte buffer.
    const std::size_t bufferSize = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size_ + 1));
    const std::unique_ptr<std::uint8_t[]> buffer = std::make_unique_for_overwrite<std::uint8_t[]>(bufferSize);
    // The kernel reads ahead for a file read from start to end.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    for (const FileRange& r : *ranges_) {
        std::uint64_t done = 0;
        // pread takes absolute offsets, so the descriptor's file position plays no part. A short
        // read only advances done, EINTR retries the same read, and a zero return means the file
        // now ends before the range does.
        while (done < r.length) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize, r.length - done));
            const ssize_t n = ::pread(fd, buffer.get(), want, static_cast<off_t>(r.offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                ioError("cannot read", path_);
            }
            if (n == 0) throw CmsError(CmsErrc::ContentChanged, "content file shrank: " + path_.string());
            done += static_cast<std::uint64_t>(n);
            fn(ByteView(buffer.get(), static_cast<std::size_t>(n)));
        }
    }
}

// Reserves size_ up front, so the appends in forEachChunk do not reallocate.
Bytes ContentSource::toBytes() const {
    Bytes out;
    out.reserve(static_cast<std::size_t>(size_));
    forEachChunk([&out](ByteView v) { out.insert(out.end(), v.begin(), v.end()); });
    return out;
}

}  // namespace orv::cms
