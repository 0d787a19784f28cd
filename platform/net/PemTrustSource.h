#pragma once
// A TrustSource holding certificates parsed from PEM text (one or several
// "BEGIN CERTIFICATE" blocks), or from a PEM file.

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/net/TrustSource.h"

namespace orv::net {

class PemTrustSource final : public TrustSource {
public:
    // Throws std::runtime_error when the text holds no certificate or a block
    // that does not parse.
    explicit PemTrustSource(std::string_view pem);
    static std::shared_ptr<PemTrustSource> fromFile(const std::filesystem::path& file);

    std::vector<X509Ptr> authorities() const override;
    std::size_t size() const { return certs_.size(); }

private:
    std::vector<X509Ptr> certs_;
};

}  // namespace orv::net
