#include "platform/net/PemTrustSource.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <openssl/err.h>
#include <openssl/x509.h>

#include "platform/cms/PemReader.h"

namespace orv::net {

PemTrustSource::PemTrustSource(std::string_view pem) {
    cms::PemOptions options;
    options.labels = {"CERTIFICATE", "X509 CERTIFICATE"};
    options.maxText = static_cast<std::size_t>(INT32_MAX);
    const cms::PemResult read = cms::readPem(pem, options);
    // No block at all is "no certificate"; anything else is a damaged block.
    switch (read.fault) {
    case cms::PemFault::None:
    case cms::PemFault::NoPem: break;
    case cms::PemFault::TooLarge: throw std::runtime_error("PEM text too large");
    default: throw std::runtime_error("a PEM certificate block does not parse");
    }
    for (const auto& block : read.blocks) {
        const unsigned char* p = block.der.data();
        X509* x = d2i_X509(nullptr, &p, static_cast<long>(block.der.size()));
        if (!x) {
            ERR_clear_error();
            throw std::runtime_error("a PEM certificate block does not parse");
        }
        certs_.emplace_back(x);
    }
    if (certs_.empty()) throw std::runtime_error("no PEM certificate found");
}

std::shared_ptr<PemTrustSource> PemTrustSource::fromFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return std::make_shared<PemTrustSource>(text.str());
}

std::vector<X509Ptr> PemTrustSource::authorities() const {
    std::vector<X509Ptr> out;
    out.reserve(certs_.size());
    for (const auto& c : certs_) {
        X509_up_ref(c.get());
        out.emplace_back(c.get());
    }
    return out;
}

}  // namespace orv::net
