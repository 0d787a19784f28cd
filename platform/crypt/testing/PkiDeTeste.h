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

// The chain only: the root in "ROOT", the intermediate in "CA", and no CRL
// (for the tests of what happens while a list is missing). `pki` is the
// folder the fixture script wrote (ORV_TEST_PKI_DIR).
inline void confiarNaCadeiaDeTeste(const std::filesystem::path& pki) {
    TrustGate::Scoped aceitar([](const CertificateContext&, StoreScope) { return true; });
    CertificateStore::open(StoreScope::CurrentUser, "ROOT")
        .add(CertificateContext::fromFile(pki / "root-ca.der"), AddDisposition::UseExisting);
    CertificateStore::open(StoreScope::CurrentUser, "CA")
        .add(CertificateContext::fromFile(pki / "intermediate-ca.der"), AddDisposition::UseExisting);
}

// The chain and both current CRLs.
inline void confiarNaPkiDeTeste(const std::filesystem::path& pki) {
    confiarNaCadeiaDeTeste(pki);
    CertificateStore ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
    ca.addCrl(CrlContext::fromFile(pki / "intermediate-ca.crl"), AddDisposition::Always);
    ca.addCrl(CrlContext::fromFile(pki / "root-ca.crl"), AddDisposition::Always);
}

}  // namespace orv::crypt::testing
