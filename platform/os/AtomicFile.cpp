#include "platform/os/AtomicFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::os {

namespace {

constexpr std::string_view kMarker = ".tmp-";
constexpr std::size_t kSuffixLength = 8;

// The folder part of `path` ("." for a bare name) and its last component.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string randomSuffix() {
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned char raw[kSuffixLength];
    std::size_t got = 0;
    while (got < sizeof raw) {
        const ssize_t n = ::getrandom(raw + got, sizeof raw - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Without the random source the name still comes out distinct enough:
    // the exclusive create below is what guarantees a fresh file.
    if (got < sizeof raw) {
        const unsigned long mix = static_cast<unsigned long>(::getpid()) * 2654435761ul ^
                                  reinterpret_cast<std::uintptr_t>(&got);
        for (std::size_t i = 0; i < sizeof raw; ++i) raw[i] = static_cast<unsigned char>(mix >> (i * 7));
    }
    std::string s;
    for (unsigned char c : raw) s.push_back(kDigits[c % 36]);
    return s;
}

// The temporary file being written; removed unless it was renamed.
class Temporary {
public:
    ~Temporary() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) ::unlink(name_.c_str());
    }

    int create(const std::string& folder, const std::string& name, const std::string& target,
               const ReplaceOptions& options) {
        std::optional<unsigned> exact;
        struct stat st {};
        const bool keep = options.keepMode && ::stat(target.c_str(), &st) == 0;
        if (keep) exact = st.st_mode & 07777;
        else if (!options.applyUmask) exact = options.mode & 07777;
        const unsigned createMode = exact ? 0600 : options.mode;
        // A long name is shortened so that the temporary one still fits a
        // folder entry (255 bytes); it only has to be unique and recognisable.
        const std::string base = name.substr(0, 200);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = folder + "/." + base;
            candidate.append(kMarker).append(randomSuffix());
            fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                         createMode);
            if (fd_ >= 0) {
                name_ = std::move(candidate);
                if (keep) exact = takeOwner(st, *exact);
                // Exactly the mode asked for: created at 0600 or less, so the
                // file is never more open than wanted, then widened.
                if (exact && ::fchmod(fd_, *exact) != 0) return errno;
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    int write(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (n == 0) return EIO;
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
        return 0;
    }

    int finish(bool sync) {
        if (sync && ::fsync(fd_) != 0) return errno;
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return errno;
        return 0;
    }

    int renameOnto(const std::string& target, bool mustNotExist) {
        const int r = mustNotExist ? ::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE)
                                   : ::rename(name_.c_str(), target.c_str());
        if (r != 0) return errno;
        name_.clear();
        return 0;
    }

private:
    // Gives the new file the owner and group of the file it replaces, as far
    // as this process may, and the permission bits that are safe with what
    // passed. Before fchmod: a change of owner clears the set-ID bits.
    unsigned takeOwner(const struct stat& old, unsigned bits) {
        struct stat mine {};
        if (::fstat(fd_, &mine) != 0) return bits & 0777;
        if (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) return bits;
        if (::fchown(fd_, old.st_uid, old.st_gid) == 0) return bits;
        // Not root: the owner stays this user; the group still passes when
        // the user belongs to it.
        if (mine.st_uid != old.st_uid) bits &= ~static_cast<unsigned>(S_ISUID);
        if (mine.st_gid != old.st_gid && ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0)
            bits = (bits & ~static_cast<unsigned>(S_ISGID | 0070)) | ((bits & 07) << 3);
        return bits;
    }

    int fd_ = -1;
    std::string name_;
};

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path walk

// The target of the link at `link`, or an errno.
int readLink(const std::string& link, std::string& target) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            target = std::move(buffer);
            return 0;
        }
        if (buffer.size() >= 1 << 16) return ENAMETOOLONG;
        buffer.resize(buffer.size() * 2);
    }
}

// Follows the chain of links at `path` to the file it ends in (which may not
// exist yet); `path` is left alone when it is no link. A link is followed
// only as the kernel's protected-symlinks rule would let this user follow it:
// in a sticky folder open to everyone (/tmp) only a link of this user or of
// the folder's owner, never one planted there by someone else.
int resolveLinks(std::string& path) {
    for (int hop = 0;; ++hop) {
        struct stat link {};
        // Whatever makes the name unreadable here makes the replacement fail
        // too, with its own error.
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return 0;
        if (hop == kMaxLinks) return ELOOP;
        const auto [folder, name] = splitPath(path);
        struct stat holder {};
        if (::stat(folder.c_str(), &holder) != 0) return errno;
        if ((holder.st_mode & S_ISVTX) && (holder.st_mode & S_IWOTH) && link.st_uid != ::geteuid() &&
            link.st_uid != holder.st_uid)
            return EACCES;
        std::string target;
        if (const int e = readLink(path, target)) return e;
        if (target.empty()) return ENOENT;
        path = target.front() == '/' ? target : (folder == "/" ? "/" : folder + "/") + target;
    }
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename is done; a folder that cannot be synced does not undo it
    ::close(fd);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

FileIdentity identityOf(const struct stat& s) {
    return {static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino)};
}

// `target` is the name the rename will replace, links already resolved when
// they are followed: only that name itself is looked at (lstat), so a link
// that is replaced rather than followed matches no input.
bool targetIsInput(const std::string& target, const ReplaceOptions& options) {
    if (options.notOnto.empty() && !options.refuseTarget) return false;
    struct stat t {};
    if (::lstat(target.c_str(), &t) != 0) return false;
    if (options.refuseTarget && options.refuseTarget(identityOf(t))) return true;
    for (const std::string& input : options.notOnto) {
        struct stat i {};
        if (!input.empty() && ::stat(input.c_str(), &i) == 0 && sameFile(t, i)) return true;
    }
    return false;
}

ReplaceResult failed(ReplaceStep step, int error) {
    ReplaceResult r;
    r.failedAt = step;
    r.systemError = error;
    return r;
}

}  // namespace

std::string ReplaceResult::describe(const std::string& path) const {
    std::string reason;
    switch (failedAt) {
    case ReplaceStep::None: return path + " written";
    case ReplaceStep::ReadSource: reason = orv::os::describe(sourceError); break;
    case ReplaceStep::Abandoned: reason = "abandoned"; break;
    case ReplaceStep::TargetIsInput: reason = "it is one of the files it is made from"; break;
    default: reason = systemError ? std::strerror(systemError) : "unknown error"; break;
    }
    const char* what = failedAt == ReplaceStep::CreateTemporary ? "cannot create a file beside "
                       : failedAt == ReplaceStep::Rename         ? "cannot put in place "
                       : failedAt == ReplaceStep::ReadSource     ? "cannot copy onto "
                                                                 : "cannot write ";
    return what + path + ": " + reason;
}

ReplaceResult replaceFileWith(const std::string& path, const std::function<bool(const ChunkWriter&)>& produce,
                              const ReplaceOptions& options) {
    if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos)
        return failed(ReplaceStep::CreateTemporary, EINVAL);
    std::string target = path;
    if (options.followLink && !options.mustNotExist) {
        if (const int e = resolveLinks(target)) return failed(ReplaceStep::CreateTemporary, e);
        if (target.back() == '/') return failed(ReplaceStep::CreateTemporary, EISDIR);
    }
    if (targetIsInput(target, options)) return failed(ReplaceStep::TargetIsInput, EINVAL);
    const auto [folder, name] = splitPath(target);
    Temporary temp;
    if (const int e = temp.create(folder, name, target, options)) return failed(ReplaceStep::CreateTemporary, e);
    int writeError = 0;
    const ChunkWriter writer = [&](std::span<const std::uint8_t> bytes) {
        if (writeError) return false;
        writeError = temp.write(bytes);
        if (writeError) errno = writeError;
        return writeError == 0;
    };
    const bool produced = produce(writer);  // an exception leaves through ~Temporary
    if (writeError) return failed(ReplaceStep::Write, writeError);
    if (!produced) return failed(ReplaceStep::Abandoned, 0);
    if (const int e = temp.finish(options.sync)) return failed(ReplaceStep::Sync, e);
    // A link or a hard link made while the bytes were written.
    if (targetIsInput(target, options)) return failed(ReplaceStep::TargetIsInput, EINVAL);
    if (const int e = temp.renameOnto(target, options.mustNotExist)) return failed(ReplaceStep::Rename, e);
    if (options.sync) syncFolder(folder);
    return {};
}

ReplaceResult replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, const ReplaceOptions& options) {
    return replaceFileWith(
        path, [bytes](const ChunkWriter& write) { return write(bytes); }, options);
}

ReplaceResult replaceFile(const std::string& path, std::string_view text, const ReplaceOptions& options) {
    return replaceFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), options);
}

ReplaceResult replaceFileWithCopy(const std::string& path, const std::string& source, std::uint64_t maxBytes,
                                  const ReplaceOptions& options) {
    // The source is opened first: a source that cannot be read leaves no
    // trace beside the target.
    OpenedFile in = openRegularFile(source, maxBytes);
    if (in.error != FileReadError::None) {
        ReplaceResult r = failed(ReplaceStep::ReadSource, in.systemError);
        r.sourceError = in.error;
        return r;
    }
    FileReadError readError = FileReadError::None;
    int readSystemError = 0;
    ReplaceResult r = replaceFileWith(
        path,
        [&](const ChunkWriter& write) {
            bool writing = true;
            readError = readChunks(in.fd.get(), in.size, [&](std::span<const std::uint8_t> piece) {
                if (writing) writing = write(piece);
            }, &readSystemError);
            return readError == FileReadError::None;
        },
        options);
    if (r.failedAt == ReplaceStep::Abandoned) {
        r.failedAt = ReplaceStep::ReadSource;
        r.sourceError = readError;
        r.systemError = readSystemError;
    }
    return r;
}

bool replacesAnInput(const std::string& target, const std::vector<std::string>& inputs, bool followLink) {
    std::string resolved = target;
    if (followLink && resolveLinks(resolved) != 0) return false;
    ReplaceOptions options;
    options.notOnto = inputs;
    return targetIsInput(resolved, options);
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat s {};
    if (path.empty() || ::stat(path.c_str(), &s) != 0) return std::nullopt;
    return identityOf(s);
}

std::optional<std::string> replacementTarget(const std::string& path, bool followLink) {
    std::string resolved = path;
    if (followLink && resolveLinks(resolved) != 0) return std::nullopt;
    return resolved;
}

bool isReplacementTemporary(std::string_view name) {
    if (name.size() < 1 + kMarker.size() + kSuffixLength || name.front() != '.') return false;
    return name.substr(name.size() - kSuffixLength - kMarker.size(), kMarker.size()) == kMarker;
}

}  // namespace orv::os
