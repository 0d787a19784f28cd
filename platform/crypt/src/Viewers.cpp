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

// The viewer it replaces is destroyed after the lock is let go: whatever it
// holds may take the lock itself when released.
template <class Viewer>
void replace(Viewer& slot, Viewer viewer) {
    Viewer old;
    {
        std::lock_guard lock(viewerMutex);
        old = std::exchange(slot, std::move(viewer));
    }
}

template <class Viewer>
Viewer copyOf(const Viewer& slot) {
    std::lock_guard lock(viewerMutex);
    return slot;
}
}  // namespace

void setCertificateViewer(CertificateViewer viewer) { replace(certificateSlot(), std::move(viewer)); }

CertificateViewer certificateViewer() { return copyOf(certificateSlot()); }

void setCrlViewer(CrlViewer viewer) { replace(crlSlot(), std::move(viewer)); }

CrlViewer crlViewer() { return copyOf(crlSlot()); }

}  // namespace orv::crypt
