#pragma once
// The trust rule for RFC 3161 time-stamp tokens, shared by every server that
// reads one: a token proves its time only when its signer certificate
// carries the time-stamping purpose (id-kp-timeStamping) and chains to a
// "ROOT" store at the token's generation time. The certificates a token
// carries may serve as intermediates only; they are never trusted by being
// there. Revocation is not checked, so an unknown or offline revocation
// state does not count against the authority.
//
// What a failure means to the caller (a status code, a refusal) stays with
// the caller; this module only answers the question.

#include <optional>
#include <string_view>
#include <vector>

#include "platform/crypt/CertificateContext.h"
#include "platform/os/FileTime.h"

namespace orv::crypt {

// The extended-key-usage OID id-kp-timeStamping.
inline constexpr const char* OID_TIME_STAMPING = "1.3.6.1.5.5.7.3.8";

// A TSTInfo genTime (GeneralizedTime text, "YYYYMMDDhhmmss[.fff]Z") as UTC:
// its six leading numbers, fractions and the zone letter ignored. nullopt
// when the numbers cannot be read or give no valid date.
std::optional<orv::os::FileTime> readGenerationTime(std::string_view generalizedTime);

// True when `signer` is a trusted time-stamping authority at `moment`
// (nullopt: now), with `carried` (the token's own certificates) offered as
// untrusted intermediates. An empty certificate is not trusted. Throws only
// what the chain engine throws (CryptError when OpenSSL cannot be set up,
// std::bad_alloc).
bool isTrustedTimeStampAuthority(const CertificateContext& signer, const std::vector<CertificateContext>& carried,
                                 const std::optional<orv::os::FileTime>& moment);

}  // namespace orv::crypt
