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

    std::uint64_t size() const { return size_; }
    bool isFile() const { return !path_.empty(); }

    // Calls `fn` with consecutive chunks covering all bytes. Throws
    // CmsError(Io) or CmsError(ContentChanged) for a file that cannot be read
    // or changed.
    void forEachChunk(const ChunkFn& fn) const;
    // All bytes in one block (copies; for small content).
    Bytes toBytes() const;

private:
    std::vector<ByteView> segments_;
    std::shared_ptr<const void> keepAlive_;
    std::filesystem::path path_;
    std::uint64_t size_ = 0;
    std::uint64_t device_ = 0, inode_ = 0;
    std::int64_t mtimeSeconds_ = 0, mtimeNanoseconds_ = 0;
};

}  // namespace orv::cms
