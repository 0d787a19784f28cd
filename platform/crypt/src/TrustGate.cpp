#include "platform/crypt/TrustGate.h"

#include <mutex>

#include "platform/crypt/CryptError.h"

namespace orv::crypt {

namespace {
std::mutex gateMutex;
TrustGate::Confirmation& gate() {
    static TrustGate::Confirmation confirmation;
    return confirmation;
}
}  // namespace

void TrustGate::setConfirmation(Confirmation confirmation) {
    std::lock_guard lock(gateMutex);
    gate() = std::move(confirmation);
}

bool TrustGate::hasConfirmation() {
    std::lock_guard lock(gateMutex);
    return static_cast<bool>(gate());
}

void TrustGate::require(const CertificateContext& cert, StoreScope scope) {
    Confirmation confirmation;
    {
        std::lock_guard lock(gateMutex);
        confirmation = gate();
    }
    // Called without the lock: the desktop's dialog may take its time.
    if (!confirmation)
        throw CryptError(CryptErrc::NoRootConfirmation,
                         "adding a certificate to ROOT needs a confirmation, and none is registered");
    if (!confirmation(cert, scope))
        throw CryptError(CryptErrc::RootNotConfirmed, "adding the certificate to ROOT was not confirmed");
}

TrustGate::Scoped::Scoped(Confirmation confirmation) {
    std::lock_guard lock(gateMutex);
    previous_ = std::move(gate());
    gate() = std::move(confirmation);
}

TrustGate::Scoped::~Scoped() {
    std::lock_guard lock(gateMutex);
    gate() = std::move(previous_);
}

}  // namespace orv::crypt
