#pragma once
// Typed decoders for extension values (the content of extnValue), standing
// in for CryptDecodeObject with the structure types the certificate library
// asks for. Each decoder throws CryptError Malformed when the bytes are not
// exactly one value of its type (trailing bytes included) and TooLarge for
// values over 1 MiB; none crashes on any input.

#include <string>
#include <vector>

#include "platform/crypt/Bytes.h"
#include "platform/crypt/ExtensionValues.h"

namespace orv::crypt {

class ExtensionDecoder {
public:
    // 2.5.29.31 CRLDistributionPoints, points in encoded order.
    static std::vector<DistributionPoint> crlDistributionPoints(ByteView value);
    // Every URL of every point's fullName, in encoded order.
    static std::vector<std::string> crlDistributionPointUrls(ByteView value);
    // 2.5.29.17 / 2.5.29.18 GeneralNames, in encoded order.
    static std::vector<GeneralName> alternativeNames(ByteView value);
    // 2.5.29.32 CertificatePolicies.
    static std::vector<CertificatePolicy> certificatePolicies(ByteView value);
    // 2.5.29.19 BasicConstraints.
    static BasicConstraints basicConstraints(ByteView value);
    // 2.5.29.35 AuthorityKeyIdentifier.
    static AuthorityKeyIdentifier authorityKeyIdentifier(ByteView value);
    // 2.5.29.14 SubjectKeyIdentifier: the key identifier bytes.
    static Bytes subjectKeyIdentifier(ByteView value);
    // 2.5.29.15 KeyUsage.
    static KeyUsage keyUsage(ByteView value);
    // 2.5.29.37 ExtKeyUsageSyntax: the usage OIDs in encoded order.
    static std::vector<std::string> enhancedKeyUsage(ByteView value);
    // 2.5.29.20 CRLNumber: the INTEGER's content bytes, big-endian.
    static Bytes crlNumber(ByteView value);
    // 2.5.29.28 IssuingDistributionPoint (a CRL extension).
    static IssuingDistributionPoint issuingDistributionPoint(ByteView value);
    // 2.5.29.21 CRLReason: the reason code (0 unspecified, 1 keyCompromise...).
    static int crlReason(ByteView value);
};

}  // namespace orv::crypt
