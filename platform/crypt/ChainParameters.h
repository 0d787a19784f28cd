#pragma once
// What a chain build is asked: the moment, the revocation check, extra
// certificates, stores and CRLs, and the usages required.

#include <optional>
#include <string>
#include <vector>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CrlContext.h"
#include "platform/os/FileTime.h"

namespace orv::crypt {

enum class RevocationCheck {
    None,             // no CRL is looked at (CryptoAPI without revocation flags)
    EndCertificate,   // the certificate itself
    WholeChain,       // every element, root included
    ChainExceptRoot,  // every element but a self-signed top
};

struct ChainParameters {
    // The verification moment (UTC); nullopt = now.
    std::optional<orv::os::FileTime> time;
    RevocationCheck revocation = RevocationCheck::None;
    // Take CRLs from "CA" of both scopes (only those whose signature
    // verifies with a candidate issuer's key).
    bool useStoreCrls = true;
    // Further CRLs (e.g. carried in a signature); filtered the same way.
    std::vector<CrlContext> extraCrls;
    // Further untrusted certificates (e.g. carried in a signature).
    std::vector<CertificateContext> extraCertificates;
    // Further current-user stores whose certificates are untrusted candidates.
    std::vector<std::string> extraStores;
    // Extended-key-usage OIDs every element must allow (an element without
    // the extension allows all). Empty: no usage is required.
    std::vector<std::string> requiredUsages;
};

}  // namespace orv::crypt
