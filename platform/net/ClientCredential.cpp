#include "platform/net/ClientCredential.h"

#include <cstdio>

#include <openssl/err.h>
#include <openssl/pem.h>

namespace orv::net {

namespace {
std::shared_ptr<X509> shareCert(X509* x) {
    X509_up_ref(x);
    return std::shared_ptr<X509>(x, X509_free);
}

struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};
}  // namespace

ClientCredential::ClientCredential(X509* cert, EVP_PKEY* key, const std::vector<X509*>& chain) {
    if (!cert || !key) return;
    cert_ = shareCert(cert);
    EVP_PKEY_up_ref(key);
    key_ = std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
    for (X509* c : chain)
        if (c) chain_.push_back(shareCert(c));
}

std::optional<ClientCredential> ClientCredential::fromPemFiles(const std::filesystem::path& certFile,
                                                               const std::filesystem::path& keyFile) {
    std::unique_ptr<FILE, FileClose> cf(std::fopen(certFile.c_str(), "rb"));
    std::unique_ptr<FILE, FileClose> kf(std::fopen(keyFile.c_str(), "rb"));
    if (!cf || !kf) return std::nullopt;
    std::vector<X509*> certs;
    while (X509* x = PEM_read_X509(cf.get(), nullptr, nullptr, nullptr)) certs.push_back(x);
    // A passphrase callback that gives nothing: encrypted keys are refused.
    auto noPass = [](char*, int, int, void*) -> int { return 0; };
    EVP_PKEY* key = PEM_read_PrivateKey(kf.get(), nullptr, noPass, nullptr);
    ERR_clear_error();
    std::optional<ClientCredential> out;
    if (!certs.empty() && key)
        out = ClientCredential(certs.front(), key, std::vector<X509*>(certs.begin() + 1, certs.end()));
    for (X509* x : certs) X509_free(x);
    EVP_PKEY_free(key);
    return out;
}

bool ClientCredential::keyMatches() const {
    if (empty()) return false;
    bool ok = X509_check_private_key(cert_.get(), key_.get()) == 1;
    ERR_clear_error();
    return ok;
}

}  // namespace orv::net
