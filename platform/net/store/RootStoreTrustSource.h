#pragma once
// The TrustSource of the product: the certificates of the current user's
// ROOT store, which also shows the local machine's (as Windows' ROOT store
// does), read afresh for every connection.

#include "platform/net/TrustSource.h"

namespace orv::net {

class RootStoreTrustSource final : public TrustSource {
public:
    // A store that cannot be opened or read yields no certificate (the
    // system bundle still applies); never throws.
    std::vector<X509Ptr> authorities() const override;
};

}  // namespace orv::net
