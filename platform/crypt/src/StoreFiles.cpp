/*
 * Implements the store's file primitives: a folder lock held with flock on a .lock file, an atomic
 * replace that delegates to os::replaceFile, and a writability probe that walks up to the nearest
 * existing folder. Each failure that matters is thrown as a CryptError Io.
 */
#include "StoreFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/crypt/CryptError.h"
#include "platform/os/AtomicFile.h"

namespace orv::crypt::storefiles {

namespace fs = std::filesystem;

FolderLock::FolderLock(const fs::path& folder, bool exclusive) {
    fs::path lockPath = folder / ".lock";
    // Read-write with create is tried first. The read-only fallback still allows a lock on a lock
    // file that exists but is not writable, and O_NOFOLLOW refuses a symbolic link.
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) fd_ = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) {
        // A shared lock goes ahead unlocked, with fd_ at -1; only an exclusive lock needs the
        // file.
        if (!exclusive) return;
        throw CryptError(CryptErrc::Io, "cannot open the store lock " + lockPath.string() + ": " +
                                            std::strerror(errno));
    }
    // An interrupted flock is retried; any other failure closes the descriptor before throwing, so
    // the destructor has nothing left to close.
    while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno == EINTR) continue;
        int e = errno;
        ::close(fd_);
        fd_ = -1;
        throw CryptError(CryptErrc::Io, "cannot lock " + lockPath.string() + ": " + std::strerror(e));
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the flock
}

void writeAtomically(const fs::path& path, ByteView bytes, unsigned mode, bool sync) {
    const auto r = orv::os::replaceFile(path.string(), bytes, {.mode = mode, .sync = sync});
    if (!r.ok()) throw CryptError(CryptErrc::Io, r.describe(path.string()));
}

bool canWrite(const fs::path& folder) {
    fs::path p = folder;
    std::error_code ec;
    // Walks up to the nearest existing ancestor, stopping at the root where the parent equals
    // itself: with /a/b/c missing and /a present, /a is checked.
    while (!p.empty() && !fs::exists(p, ec)) {
        if (p == p.parent_path()) break;
        p = p.parent_path();
    }
    // Creating an entry needs both write and search permission on the folder.
    return !p.empty() && ::access(p.c_str(), W_OK | X_OK) == 0;
}

}  // namespace orv::crypt::storefiles
