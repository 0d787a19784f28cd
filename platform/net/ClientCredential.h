#pragma once
// A client certificate with its private key, for TLS client authentication
// (WinInet's client certificate context). The caller finds both, usually in
// our certificate stores; this object keeps references of its own, so the
// caller may free its pointers afterwards. Copies share the same objects.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace orv::net {

class ClientCredential {
public:
    ClientCredential() = default;  // empty: no certificate
    // Takes a reference to `cert`, `key` and every certificate of `chain`
    // (intermediates sent after the certificate). Null pointers give an empty
    // credential.
    ClientCredential(X509* cert, EVP_PKEY* key, const std::vector<X509*>& chain = {});

    // Reads a PEM certificate (further certificates in the file become the
    // chain) and an unencrypted PEM key. nullopt when either cannot be read.
    static std::optional<ClientCredential> fromPemFiles(const std::filesystem::path& certFile,
                                                        const std::filesystem::path& keyFile);

    bool empty() const { return !cert_ || !key_; }
    // True when the key is the private half of the certificate's public key.
    bool keyMatches() const;

    X509* certificate() const { return cert_.get(); }
    EVP_PKEY* key() const { return key_.get(); }
    const std::vector<std::shared_ptr<X509>>& chain() const { return chain_; }

private:
    std::shared_ptr<X509> cert_;
    std::shared_ptr<EVP_PKEY> key_;
    std::vector<std::shared_ptr<X509>> chain_;
};

}  // namespace orv::net
