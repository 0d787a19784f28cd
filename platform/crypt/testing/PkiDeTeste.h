#pragma once
// For tests: the main test PKI (tests/fixtures/make-test-pki.sh) trusted in
// the current user's stores of the test's own state tree, beside whatever
// else the test put there: its root in "ROOT", the intermediate and both
// current CRLs in "CA". A time-stamp token of the loopback authority counts
// as valid only then.

#include <filesystem>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/StoreScope.h"
#include "platform/crypt/TrustGate.h"

namespace orv::crypt::testing {

// `pki` is the folder the fixture script wrote (ORV_TEST_PKI_DIR).
inline void confiarNaPkiDeTeste(const std::filesystem::path& pki) {
    TrustGate::Scoped aceitar([](const CertificateContext&, StoreScope) { return true; });
    CertificateStore::open(StoreScope::CurrentUser, "ROOT")
        .add(CertificateContext::fromFile(pki / "root-ca.der"), AddDisposition::UseExisting);
    CertificateStore ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
    ca.add(CertificateContext::fromFile(pki / "intermediate-ca.der"), AddDisposition::UseExisting);
    ca.addCrl(CrlContext::fromFile(pki / "intermediate-ca.crl"), AddDisposition::Always);
    ca.addCrl(CrlContext::fromFile(pki / "root-ca.crl"), AddDisposition::Always);
}

}  // namespace orv::crypt::testing
