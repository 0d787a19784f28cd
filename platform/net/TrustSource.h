#pragma once
// The seam through which TLS learns which certificate authorities to trust
// besides the system bundle (on Windows: the ROOT stores). The certificate
// layer supplies an implementation that reads our ROOT stores; tests and tools
// use PemTrustSource. The system bundle is always trusted as well, and chain
// and host name checks are never switched off, whatever a source yields.

#include <memory>
#include <vector>

#include <openssl/x509.h>

namespace orv::net {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

class TrustSource {
public:
    virtual ~TrustSource() = default;
    // The extra trusted certificates. Asked again for every connection, so a
    // change of the underlying store applies to the next transfer. May be
    // called from the thread running the transfer; must not throw (an
    // exception is taken as an empty list).
    virtual std::vector<X509Ptr> authorities() const = 0;
};

}  // namespace orv::net
