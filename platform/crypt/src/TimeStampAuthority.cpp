#include "platform/crypt/TimeStampAuthority.h"

#include <openssl/x509v3.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/crypt/ChainEngine.h"
#include "platform/crypt/ChainParameters.h"
#include "platform/crypt/ChainResult.h"
#include "platform/crypt/TrustStatus.h"

namespace orv::crypt {

std::optional<orv::os::FileTime> readGenerationTime(std::string_view generalizedTime) {
    const std::string text(generalizedTime);  // sscanf needs the terminating NUL
    orv::os::CalendarTime t;
    if (std::sscanf(text.c_str(), "%4d%2d%2d%2d%2d%2d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                    &t.second) != 6)
        return std::nullopt;
    return orv::os::FileTime::fromCalendar(t);
}

bool isTrustedTimeStampAuthority(const CertificateContext& signer, const std::vector<CertificateContext>& carried,
                                 const std::optional<orv::os::FileTime>& moment) {
    if (!signer) return false;
    X509* x = signer.x509();
    if (!x) return false;
    // The purpose must be stated by the certificate itself: a certificate
    // without the extension allows every usage to the chain engine, but an
    // authority that never said it stamps time is not one.
    if (!(X509_get_extension_flags(x) & EXFLAG_XKUSAGE)) return false;
    if (!(X509_get_extended_key_usage(x) & XKU_TIMESTAMP)) return false;

    ChainParameters parameters;
    parameters.time = moment;
    parameters.revocation = RevocationCheck::None;
    parameters.extraCertificates = carried;
    parameters.requiredUsages = {OID_TIME_STAMPING};
    const ChainResult chain = ChainEngine::build(signer, parameters);
    if (chain.elements.empty()) return false;
    const std::uint32_t ignored = trust::RevocationStatusUnknown | trust::OfflineRevocation;
    return (chain.errorStatus & ~ignored) == 0;
}

}  // namespace orv::crypt
