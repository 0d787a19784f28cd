#include "platform/crypt/TrustGate.h"

#include <utility>

#include "TokenSessions.h"
#include "platform/crypt/CryptError.h"

// The callback lives in the process library (src/TokenSessions.h): every
// in-process server links its own copy of this code, and a confirmation the
// host registers must be the one each copy asks.

namespace orv::crypt {

void TrustGate::setConfirmation(Confirmation confirmation) {
    // The replaced callback is destroyed here, outside the process library's lock.
    Confirmation previous = process::exchangeRootConfirmation(std::move(confirmation));
}

bool TrustGate::hasConfirmation() { return process::hasRootConfirmation(); }

void TrustGate::require(const CertificateContext& cert, StoreScope scope) {
    // A copy, called without the lock: the desktop's dialog may take its time.
    const Confirmation confirmation = process::rootConfirmation();
    if (!confirmation)
        throw CryptError(CryptErrc::NoRootConfirmation,
                         "adding a certificate to ROOT needs a confirmation, and none is registered");
    if (!confirmation(cert, scope))
        throw CryptError(CryptErrc::RootNotConfirmed, "adding the certificate to ROOT was not confirmed");
}

TrustGate::Scoped::Scoped(Confirmation confirmation)
    : previous_(process::exchangeRootConfirmation(std::move(confirmation))) {}

TrustGate::Scoped::~Scoped() {
    Confirmation replaced = process::exchangeRootConfirmation(std::move(previous_));
}

}  // namespace orv::crypt
