// Decoding a signature file: a large one is walked through a small window
// and its content left in the file; a small one is read whole.
#include "platform/cms/SignedDataMessage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/cms/CmsError.h"
#include "platform/cms/DerReader.h"
#include "platform/cms/DerWriter.h"
#include "platform/os/RegularFile.h"

namespace orv::cms {

namespace {

// Signature files below this size are read whole: a pass over the layout
// costs more than the copy.
constexpr std::uint64_t kStreamFrom = 1 << 20;

// The layout of a signature file read through a small window: element
// headers and the small elements (algorithms, certificates, CRLs, signers)
// are read; the content is only located. Anything this walker does not
// expect ends it with nullopt, and the caller decodes the file the ordinary
// way, which gives the error that input deserves.
class FileLayout {
public:
    FileLayout(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    struct Head {
        std::uint8_t identifier = 0;
        bool indefinite = false;
        std::uint64_t headerLength = 0;
        std::uint64_t contentLength = 0;  // definite lengths only
    };

    // The header at `at`, whose element must end by `limit`.
    std::optional<Head> head(std::uint64_t at, std::uint64_t limit) {
        if (at >= limit) return std::nullopt;
        const ByteView b = view(at, static_cast<std::size_t>(std::min<std::uint64_t>(10, limit - at)));
        if (b.size() < 2) return std::nullopt;
        Head h;
        h.identifier = b[0];
        if ((h.identifier & 0x1F) == 0x1F) return std::nullopt;  // high tag numbers: not in these places
        const std::uint8_t first = b[1];
        if (first == 0x80) {
            if (!(h.identifier & 0x20)) return std::nullopt;
            h.indefinite = true;
            h.headerLength = 2;
            return h;
        }
        if (first < 0x80) {
            h.headerLength = 2;
            h.contentLength = first;
        } else {
            const std::size_t n = first & 0x7F;
            if (n > 8 || b.size() < 2 + n) return std::nullopt;
            std::uint64_t length = 0;
            for (std::size_t k = 0; k < n; ++k) {
                if (length >> 56) return std::nullopt;
                length = (length << 8) | b[2 + k];
            }
            h.headerLength = 2 + n;
            h.contentLength = length;
        }
        if (h.contentLength > limit - at - h.headerLength) return std::nullopt;
        return h;
    }

    // Where the element at `at` ends (indefinite lengths walked).
    std::optional<std::uint64_t> end(std::uint64_t at, std::uint64_t limit, unsigned depth = 0) {
        if (depth > DerReader::kMaxDepth) return std::nullopt;
        const auto h = head(at, limit);
        if (!h) return std::nullopt;
        if (!h->indefinite) return at + h->headerLength + h->contentLength;
        std::uint64_t pos = at + h->headerLength;
        while (!isEndOfContents(pos, limit)) {
            const auto next = end(pos, limit, depth + 1);
            if (!next) return std::nullopt;
            pos = *next;
        }
        return pos + 2;
    }

    bool isEndOfContents(std::uint64_t at, std::uint64_t limit) {
        if (at + 2 > limit) return false;
        const ByteView b = view(at, 2);
        return b.size() == 2 && b[0] == 0 && b[1] == 0;
    }

    // The bytes [at, at + n), copied.
    std::optional<Bytes> read(std::uint64_t at, std::uint64_t n) {
        if (at > size_ || n > size_ - at) return std::nullopt;
        Bytes out(static_cast<std::size_t>(n));
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t r = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(at + done));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return std::nullopt;
            done += static_cast<std::size_t>(r);
        }
        return out;
    }

    // The whole element at `at`, copied; `next` set past it.
    std::optional<Bytes> element(std::uint64_t at, std::uint64_t limit, std::uint8_t identifier, std::uint64_t& next) {
        const auto h = head(at, limit);
        if (!h || h->identifier != identifier) return std::nullopt;
        const auto e = end(at, limit);
        if (!e) return std::nullopt;
        next = *e;
        return read(at, *e - at);
    }

    // The octets of an OCTET STRING, primitive or constructed, as file ranges.
    bool octetStringRanges(std::uint64_t at, std::uint64_t limit, std::vector<ContentSource::FileRange>& ranges,
                           std::uint64_t& next, unsigned depth = 0) {
        if (depth > DerReader::kMaxDepth) return false;
        const auto h = head(at, limit);
        if (!h) return false;
        if (h->identifier == 0x04) {
            ranges.push_back({at + h->headerLength, h->contentLength});
            next = at + h->headerLength + h->contentLength;
            return true;
        }
        if (h->identifier != 0x24) return false;
        std::uint64_t pos = at + h->headerLength;
        const std::uint64_t stop = h->indefinite ? limit : pos + h->contentLength;
        for (;;) {
            if (h->indefinite) {
                if (isEndOfContents(pos, stop)) {
                    next = pos + 2;
                    return true;
                }
            } else if (pos == stop) {
                next = pos;
                return true;
            }
            if (!octetStringRanges(pos, stop, ranges, pos, depth + 1)) return false;
        }
    }

private:
    ByteView view(std::uint64_t at, std::size_t n) {
        if (at < windowAt_ || at + n > windowAt_ + window_.size()) {
            window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - std::min(at, size_))));
            std::size_t done = 0;
            while (done < window_.size()) {
                const ssize_t r = ::pread(fd_, window_.data() + done, window_.size() - done, static_cast<off_t>(at + done));
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) break;
                done += static_cast<std::size_t>(r);
            }
            window_.resize(done);
            windowAt_ = at;
        }
        const std::uint64_t offset = at - windowAt_;
        const std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(n, window_.size() - offset));
        return ByteView(window_.data() + offset, available);
    }

    static constexpr std::size_t kWindow = 1 << 16;
    int fd_;
    std::uint64_t size_;
    Bytes window_;
    std::uint64_t windowAt_ = 0;
};

// A container entered: its header, where it starts and where its content
// ends.
struct Container {
    FileLayout::Head head;
    std::uint64_t at = 0;
    std::uint64_t limit = 0;
};

// Enters the container at `pos`, which must have `identifier` and end by
// `limit`; `pos` moves to its content.
std::optional<Container> enter(FileLayout& f, std::uint64_t& pos, std::uint64_t limit, std::uint8_t identifier) {
    const auto h = f.head(pos, limit);
    if (!h || h->identifier != identifier) return std::nullopt;
    Container c{*h, pos, 0};
    pos += h->headerLength;
    c.limit = h->indefinite ? limit : pos + h->contentLength;
    return c;
}

// The end of a container: its definite end, or its end-of-contents octets.
bool closeContainer(FileLayout& f, const FileLayout::Head& h, std::uint64_t start, std::uint64_t& pos) {
    if (!h.indefinite) return pos == start + h.headerLength + h.contentLength;
    if (!f.isEndOfContents(pos, UINT64_MAX)) return false;
    pos += 2;
    return true;
}

// The message around the elements read from the file, without its content.
Bytes withoutContent(const Bytes& contentType, const Bytes& version, const Bytes& digestSet, const Bytes& eContentType,
                     const Bytes& rest) {
    Bytes encapInner = eContentType;
    Bytes sdInner = version;
    sdInner.insert(sdInner.end(), digestSet.begin(), digestSet.end());
    const Bytes encapElement = der::tlv(0x30, ByteView(encapInner));
    sdInner.insert(sdInner.end(), encapElement.begin(), encapElement.end());
    sdInner.insert(sdInner.end(), rest.begin(), rest.end());
    const Bytes sd = der::tlv(0x30, ByteView(sdInner));
    Bytes ciInner = contentType;
    const Bytes explicitElement = der::tlv(0xA0, ByteView(sd));
    ciInner.insert(ciInner.end(), explicitElement.begin(), explicitElement.end());
    return der::tlv(0x30, ByteView(ciInner));
}

}  // namespace

std::optional<SignedDataMessage> SignedDataMessage::decodeLaidOut(int fd, const std::filesystem::path& path,
                                                                  const ContentSource::FileIdentity& identity) {
    const std::uint64_t size = identity.size;
    FileLayout f(fd, size);
    std::uint64_t pos = 0;
    // ContentInfo { contentType, [0] { SignedData } }
    const auto ci = enter(f, pos, size, 0x30);
    if (!ci) return std::nullopt;
    auto contentType = f.element(pos, ci->limit, 0x06, pos);
    if (!contentType) return std::nullopt;
    const auto explicitContent = enter(f, pos, ci->limit, 0xA0);
    if (!explicitContent) return std::nullopt;
    const auto sd = enter(f, pos, explicitContent->limit, 0x30);
    if (!sd) return std::nullopt;

    auto version = f.element(pos, sd->limit, 0x02, pos);
    if (!version) return std::nullopt;
    auto digestSet = f.element(pos, sd->limit, 0x31, pos);
    if (!digestSet) return std::nullopt;

    // EncapsulatedContentInfo { eContentType, [0] { OCTET STRING } }
    const auto encap = enter(f, pos, sd->limit, 0x30);
    if (!encap) return std::nullopt;
    auto eContentType = f.element(pos, encap->limit, 0x06, pos);
    if (!eContentType) return std::nullopt;
    const auto econtent = enter(f, pos, encap->limit, 0xA0);
    if (!econtent) return std::nullopt;  // detached: small, read whole
    std::vector<ContentSource::FileRange> ranges;
    if (!f.octetStringRanges(pos, econtent->limit, ranges, pos)) return std::nullopt;
    if (!closeContainer(f, econtent->head, econtent->at, pos)) return std::nullopt;
    if (!closeContainer(f, encap->head, encap->at, pos)) return std::nullopt;

    // What follows the content is small and is decoded the ordinary way.
    Bytes rest;
    for (;;) {
        if (sd->head.indefinite ? f.isEndOfContents(pos, sd->limit) : pos == sd->limit) break;
        const auto h = f.head(pos, sd->limit);
        if (!h) return std::nullopt;
        std::uint64_t next = 0;
        auto e = f.element(pos, sd->limit, h->identifier, next);
        if (!e) return std::nullopt;
        rest.insert(rest.end(), e->begin(), e->end());
        pos = next;
    }
    if (!closeContainer(f, sd->head, sd->at, pos)) return std::nullopt;
    if (!closeContainer(f, explicitContent->head, explicitContent->at, pos)) return std::nullopt;
    if (!closeContainer(f, ci->head, ci->at, pos)) return std::nullopt;
    if (pos != size) return std::nullopt;

    // The same message without its content, in DER around the elements as
    // held, decoded by the ordinary decoder; the content is then the file's.
    SignedDataMessage m = decode(withoutContent(*contentType, *version, *digestSet, *eContentType, rest));
    m.content_ = ContentSource::fromFileRanges(path, identity, std::move(ranges));
    return m;
}

SignedDataMessage SignedDataMessage::decodeFile(const std::filesystem::path& path) {
    // Only a regular file, opened without blocking: a FIFO or a device named
    // as a signature fails at once instead of hanging or never ending.
    orv::os::OpenedFile f = orv::os::openRegularFile(path.string(), std::numeric_limits<std::uint64_t>::max());
    if (f.error != orv::os::FileReadError::None)
        throw CmsError(CmsErrc::Io, "cannot read " + path.string() + ": " +
                                        (f.systemError ? std::strerror(f.systemError) : orv::os::describe(f.error)));
    const int fd = f.fd.get();
    if (f.size >= kStreamFrom) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) throw CmsError(CmsErrc::Io, "cannot examine " + path.string() + ": " + std::strerror(errno));
        const ContentSource::FileIdentity identity{f.size, st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        std::optional<SignedDataMessage> m;
        try {
            m = decodeLaidOut(fd, path, identity);
        } catch (const CmsError&) {
            m.reset();
        }
        if (m) return std::move(*m);
        if (::lseek(fd, 0, SEEK_SET) != 0)
            throw CmsError(CmsErrc::Io, "cannot read " + path.string() + ": " + std::strerror(errno));
    }
    // Held whole only within a signed 32-bit length, the most any signature
    // read into memory may have here.
    if (f.size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw CmsError(CmsErrc::Io, "cannot read " + path.string() + ": " + orv::os::describe(orv::os::FileReadError::TooLarge));
    Bytes data;
    int systemError = 0;
    const orv::os::FileReadError e = orv::os::readExactly(fd, f.size, data, &systemError);
    if (e == orv::os::FileReadError::Changed)
        throw CmsError(CmsErrc::ContentChanged, path.string() + " changed while it was read");
    if (e != orv::os::FileReadError::None)
        throw CmsError(CmsErrc::Io, "cannot read " + path.string() + ": " +
                                        (systemError ? std::strerror(systemError) : orv::os::describe(e)));
    return decode(std::move(data));
}

}  // namespace orv::cms
