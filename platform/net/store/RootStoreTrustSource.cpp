/*
 * Gathers the certificates of the current user's ROOT store, opened read-only, as extra trust
 * anchors; any exception while opening or reading discards everything gathered and returns an
 * empty list.
 */
#include "platform/net/store/RootStoreTrustSource.h"

#include "platform/crypt/CertificateStore.h"

namespace orv::net {

std::vector<X509Ptr> RootStoreTrustSource::authorities() const {
    std::vector<X509Ptr> out;
    try {
        orv::crypt::StoreOpenOptions options;
        options.readOnly = true;
        auto store = orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "ROOT", options);
        for (const auto& cert : store.certificates()) {
            X509* x = cert.x509();
            if (!x) continue;
            // Takes a reference owned by `out`, so each entry stays valid once `store` is closed.
            X509_up_ref(x);
            out.emplace_back(x);
        }
    } catch (...) {
        // An unreadable store trusts nothing extra; it never widens trust.
        out.clear();
    }
    return out;
}

}  // namespace orv::net
