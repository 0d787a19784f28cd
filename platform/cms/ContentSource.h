#pragma once
// The bytes a signature covers, wherever they are: in memory (one block or
// the segments of a BER constructed OCTET STRING) or in a file that is read
// in chunks, so that a large document is never held whole in memory.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/cms/Bytes.h"

namespace orv::cms {

class ContentSource {
public:
    using ChunkFn = std::function<void(ByteView)>;

    // Borrowed: the caller keeps the bytes alive as long as the source is used.
    static ContentSource fromBytes(ByteView bytes);
    // Owned.
    static ContentSource fromOwnedBytes(Bytes bytes);
    // Borrowed segments, concatenated in order; `keepAlive` owns what they point into.
    static ContentSource fromSegments(std::vector<ByteView> segments, std::shared_ptr<const void> keepAlive);
    // A regular file. Its size and identity (device, inode, modification time)
    // are taken now; every later read checks them and throws
    // CmsError(ContentChanged) when the file changed, so that a signature and
    // the content written beside it always describe the same bytes. Throws
    // CmsError(Io) when the file cannot be examined.
    static ContentSource fromFile(const std::filesystem::path& path);
    // Byte ranges of a regular file, read in order: the content of a signature
    // kept in its own file (one range for a DER OCTET STRING, one per segment
    // of a BER constructed one). `identity` is the file as examined when its
    // layout was read; later reads check it as fromFile's do.
    struct FileRange {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };
    struct FileIdentity {
        std::uint64_t size = 0, device = 0, inode = 0;
        std::int64_t mtimeSeconds = 0, mtimeNanoseconds = 0;
    };
    static ContentSource fromFileRanges(const std::filesystem::path& path, const FileIdentity& identity,
                                        std::vector<FileRange> ranges);

    std::uint64_t size() const { return size_; }
    bool isFile() const { return !path_.empty(); }

    // Calls `fn` with consecutive chunks covering all bytes. Throws
    // CmsError(Io) or CmsError(ContentChanged) for a file that cannot be read
    // or changed.
    void forEachChunk(const ChunkFn& fn) const;
    // All bytes in one block (copies; for small content).
    Bytes toBytes() const;

private:
    void forEachRangeChunk(int fd, const ChunkFn& fn) const;

    std::vector<ByteView> segments_;
    std::shared_ptr<const void> keepAlive_;
    std::filesystem::path path_;
    std::uint64_t size_ = 0;
    FileIdentity file_;
    // Empty: the whole file; otherwise the parts of it that make the content.
    // Shared: copies of a source (a message, its results) do not copy the table.
    std::shared_ptr<const std::vector<FileRange>> ranges_;
};

}  // namespace orv::cms
