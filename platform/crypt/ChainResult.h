#pragma once
// The outcome of a chain build, as CryptoAPI's first simple chain: one element
// per certificate from the one asked about up to the top, each with its trust
// bits, and the chain's bits.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CrlContext.h"
#include "platform/os/FileTime.h"

namespace orv::crypt {

struct RevocationInfo {
    orv::os::FileTime date;
    std::optional<int> reason;   // CRLReason code; nullopt when the entry has none
};

struct ChainElement {
    CertificateContext certificate;
    std::uint32_t errorStatus = 0;   // trust:: error bits of this element
    std::uint32_t infoStatus = 0;    // trust:: info bits of this element
    std::optional<RevocationInfo> revocation;  // set when the element is revoked
    std::optional<CrlContext> crl;   // the CRL its revocation was judged with
    std::vector<int> verifyErrors;   // the OpenSSL X509_V_ERR_* reported at this depth
};

struct ChainResult {
    std::vector<ChainElement> elements;  // [0] the certificate asked about
    std::uint32_t errorStatus = 0;       // OR of the elements' bits and the chain bits
    std::uint32_t infoStatus = 0;        // info bits shared by every element
    bool ok() const { return errorStatus == 0; }
};

}  // namespace orv::crypt
