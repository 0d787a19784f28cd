/*
 * Parses PEM certificate blocks into OpenSSL X509 objects, from text or from a whole file, and
 * hands out extra references to them. Any failure throws std::runtime_error, so a constructed
 * source holds at least one certificate.
 */
#include "platform/net/PemTrustSource.h"

#include <stdexcept>
#include <string>

#include <openssl/err.h>
#include <openssl/x509.h>

#include "platform/cms/PemReader.h"
#include "platform/os/RegularFile.h"

namespace orv::net {

PemTrustSource::PemTrustSource(std::string_view pem) {
    cms::PemOptions options;
    options.labels = {"CERTIFICATE", "X509 CERTIFICATE"};
    // Text passed here may reach INT32_MAX, while fromFile reads at most the reader's default
    // bound.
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
            // Empties OpenSSL's per-thread error queue so this failure does not surface in a later
            // OpenSSL call.
            ERR_clear_error();
            throw std::runtime_error("a PEM certificate block does not parse");
        }
        certs_.emplace_back(x);
    }
    // Text with no PEM block (NoPem) passes the switch with no blocks and fails here.
    if (certs_.empty()) throw std::runtime_error("no PEM certificate found");
}

std::shared_ptr<PemTrustSource> PemTrustSource::fromFile(const std::filesystem::path& file) {
    // The bound the PEM reader holds any text to.
    const auto read = orv::os::readRegularFile(file.string(), orv::cms::PemOptions{}.maxText);
    if (!read.ok()) throw std::runtime_error("cannot open " + file.string() + ": " + orv::os::describe(read.error));
    return std::make_shared<PemTrustSource>(std::string(read.bytes.begin(), read.bytes.end()));
}

std::vector<X509Ptr> PemTrustSource::authorities() const {
    std::vector<X509Ptr> out;
    out.reserve(certs_.size());
    for (const auto& c : certs_) {
        // Adds one reference per certificate, so each returned entry holds its own reference.
        X509_up_ref(c.get());
        out.emplace_back(c.get());
    }
    return out;
}

}  // namespace orv::net
