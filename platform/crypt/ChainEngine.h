#pragma once
// The chain engine, standing in for CertGetCertificateChain. Builds with
// OpenSSL's X509_STORE_CTX: trusted = ROOT of both scopes; untrusted = CA of
// both scopes, the current user's MY and what the parameters add. Every
// element's errors are recorded and the build goes on (an error never stops
// it), then mapped onto the trust bits by VerifyErrorTable.h.
//
// It never writes to any store: in particular an untrusted self-signed root
// is reported (UntrustedRoot), never added to ROOT.

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/ChainParameters.h"
#include "platform/crypt/ChainResult.h"

namespace orv::crypt {

class ChainEngine {
public:
    // Verdicts are values in the result. Throws CryptError InvalidArgument
    // for an empty certificate and Internal when OpenSSL cannot be set up; an
    // unreadable store is passed over as Windows passes over a store that
    // does not open.
    static ChainResult build(const CertificateContext& cert, const ChainParameters& parameters = {});
};

}  // namespace orv::crypt
