#pragma once
// File primitives of the certificate store: an flock holder and
// write-to-temporary-and-rename. Private.

#include <filesystem>

#include "platform/crypt/Bytes.h"

namespace orv::crypt::storefiles {

// flock on <folder>/.lock, released when destroyed. A shared lock on a
// folder where the lock file cannot be made (a read-only machine store) is
// skipped: every change there is an atomic rename, so a reader still sees a
// whole index.
class FolderLock {
public:
    FolderLock(const std::filesystem::path& folder, bool exclusive);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

// Writes `bytes` to a temporary file beside `path`, syncs it (unless `sync`
// is false) and renames it over `path`. Throws CryptError Io.
void writeAtomically(const std::filesystem::path& path, ByteView bytes, unsigned mode, bool sync = true);

// Whether a process of this user may create files in `folder` (or, when it
// does not exist yet, in its nearest existing parent).
bool canWrite(const std::filesystem::path& folder);

}  // namespace orv::crypt::storefiles
