#include "platform/net/ClientCredential.h"

#include <string_view>

#include <openssl/err.h>
#include <openssl/x509.h>

#include "platform/cms/PemReader.h"
#include "platform/os/RegularFile.h"

namespace orv::net {

namespace {
std::shared_ptr<X509> shareCert(X509* x) {
    X509_up_ref(x);
    return std::shared_ptr<X509>(x, X509_free);
}

// The PEM blocks of a file with one of `labels` (up to `maxBlocks`), those
// before a damaged block included. nullopt when the file cannot be read.
std::optional<cms::PemResult> readPemFile(const std::filesystem::path& file, std::vector<std::string_view> labels,
                                          std::size_t maxBlocks) {
    cms::PemOptions options;
    options.labels = std::move(labels);
    options.maxBlocks = maxBlocks;
    auto contents = os::readRegularFile(file.string(), options.maxText);
    if (!contents.ok()) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(contents.bytes.data()), contents.bytes.size());
    auto read = cms::readPem(text, options);
    // The blocks' views point into the file's bytes, gone on return: only the
    // labels and the decoded bytes are read from here on.
    for (auto& block : read.blocks) block.body = {};
    return read;
}

// The certificates in order, up to the first that is damaged or does not parse.
std::vector<X509*> certificatesOf(const cms::PemResult& read) {
    std::vector<X509*> certs;
    for (const auto& block : read.blocks) {
        const unsigned char* p = block.der.data();
        X509* x = d2i_X509(nullptr, &p, static_cast<long>(block.der.size()));
        if (!x) break;
        certs.push_back(x);
    }
    return certs;
}

// The first private key block, unencrypted only: an encrypted PKCS#8 key or
// a traditional key with encryption headers is refused (no passphrase is
// asked here).
EVP_PKEY* privateKeyOf(const cms::PemResult& read) {
    if (read.blocks.empty()) return nullptr;
    const cms::PemBlock& block = read.blocks.front();
    if (block.label == "ENCRYPTED PRIVATE KEY" || block.hasHeaders) return nullptr;
    const unsigned char* p = block.der.data();
    return d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(block.der.size()));
}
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
    const auto certRead = readPemFile(certFile, {"CERTIFICATE", "X509 CERTIFICATE"}, static_cast<std::size_t>(-1));
    const auto keyRead = readPemFile(
        keyFile, {"PRIVATE KEY", "ENCRYPTED PRIVATE KEY", "RSA PRIVATE KEY", "EC PRIVATE KEY", "DSA PRIVATE KEY"}, 1);
    if (!certRead || !keyRead) return std::nullopt;
    std::vector<X509*> certs = certificatesOf(*certRead);
    EVP_PKEY* key = privateKeyOf(*keyRead);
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
