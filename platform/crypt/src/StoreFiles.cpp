#include "StoreFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/crypt/CryptError.h"

namespace orv::crypt::storefiles {

namespace fs = std::filesystem;

FolderLock::FolderLock(const fs::path& folder, bool exclusive) {
    fs::path lockPath = folder / ".lock";
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) fd_ = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) {
        if (!exclusive) return;
        throw CryptError(CryptErrc::Io, "cannot open the store lock " + lockPath.string() + ": " +
                                            std::strerror(errno));
    }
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
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    fs::path tmp = path;
    tmp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(rng() % 1000000000ULL);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        throw CryptError(CryptErrc::Io, "cannot create " + tmp.string() + ": " + std::strerror(errno));
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw CryptError(CryptErrc::Io, "cannot write " + tmp.string() + ": " + std::strerror(e));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::fchmod(fd, mode);  // the umask may have narrowed it
    if ((sync && ::fsync(fd) != 0) || ::close(fd) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw CryptError(CryptErrc::Io, "cannot write " + tmp.string() + ": " + std::strerror(e));
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw CryptError(CryptErrc::Io, "cannot rename to " + path.string() + ": " + std::strerror(e));
    }
}

bool canWrite(const fs::path& folder) {
    fs::path p = folder;
    std::error_code ec;
    while (!p.empty() && !fs::exists(p, ec)) {
        if (p == p.parent_path()) break;
        p = p.parent_path();
    }
    return !p.empty() && ::access(p.c_str(), W_OK | X_OK) == 0;
}

}  // namespace orv::crypt::storefiles
