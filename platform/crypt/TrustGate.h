#pragma once
// The confirmation that stands where Windows asks the user before a
// certificate goes into a ROOT store. One process-wide callback, registered
// by the desktop (a dialog), by orv-certutil (--yes-trust-root) or by tests.
// Without a callback every ROOT add is refused. The callback is kept once per
// process (liborvcryptprocess.so), so the one a host program registers is
// the one asked by every in-process server's own copy of this library.

#include <functional>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/StoreScope.h"

namespace orv::crypt {

class TrustGate {
public:
    // Answers true to let `cert` into the ROOT store of `scope`.
    using Confirmation = std::function<bool(const CertificateContext& cert, StoreScope scope)>;

    // Replaces the callback; an empty function removes it. Thread-safe.
    static void setConfirmation(Confirmation confirmation);
    static bool hasConfirmation();
    // Throws CryptError NoRootConfirmation without a callback and
    // RootNotConfirmed when it answers false.
    static void require(const CertificateContext& cert, StoreScope scope);

    // Installs a callback for its lifetime and restores the previous one.
    class Scoped {
    public:
        explicit Scoped(Confirmation confirmation);
        ~Scoped();
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        Confirmation previous_;
    };
};

}  // namespace orv::crypt
