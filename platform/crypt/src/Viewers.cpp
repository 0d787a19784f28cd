// Part of orv_platform_crypt_process: one pair of viewer slots per process.
#include "platform/crypt/Viewers.h"

#include <mutex>
#include <utility>

namespace orv::crypt {

namespace {
std::mutex viewerMutex;
CertificateViewer& certificateSlot() {
    static auto* slot = new CertificateViewer;  // never destroyed: callable during exit
    return *slot;
}
CrlViewer& crlSlot() {
    static auto* slot = new CrlViewer;
    return *slot;
}
}  // namespace

void setCertificateViewer(CertificateViewer viewer) {
    CertificateViewer old;
    {
        std::lock_guard lock(viewerMutex);
        old = std::exchange(certificateSlot(), std::move(viewer));
    }
}

CertificateViewer certificateViewer() {
    std::lock_guard lock(viewerMutex);
    return certificateSlot();
}

void setCrlViewer(CrlViewer viewer) {
    CrlViewer old;
    {
        std::lock_guard lock(viewerMutex);
        old = std::exchange(crlSlot(), std::move(viewer));
    }
}

CrlViewer crlViewer() {
    std::lock_guard lock(viewerMutex);
    return crlSlot();
}

}  // namespace orv::crypt
