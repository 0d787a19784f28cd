#pragma once
// One element of a built certification path: the element certificate's
// thumbprint and its trust bits as the chain engine gives them (CryptoAPI's
// CERT_TRUST_STATUS values, see platform/crypt/TrustStatus.h). The desktop's
// ICP-Brasil checker reads the error bits of every element.

#include <cstdint>
#include <string>
#include <utility>

namespace orv::certlib {

class CertificadosCadeia {
public:
    CertificadosCadeia(std::string hash, std::uint32_t statusInfo, std::uint32_t statusErro)
        : hash_(std::move(hash)), statusInfo_(statusInfo), statusErro_(statusErro) {}
    virtual ~CertificadosCadeia() = default;

    // 40 upper-case hexadecimal digits.
    const std::string& getHash() const { return hash_; }
    std::uint32_t getStatusInfo() const { return statusInfo_; }
    std::uint32_t getStatusErro() const { return statusErro_; }

private:
    std::string hash_;
    std::uint32_t statusInfo_ = 0;
    std::uint32_t statusErro_ = 0;
};

}  // namespace orv::certlib
