#pragma once
// Decoded values of the certificate and CRL extensions the suite reads. Plain
// data; ExtensionDecoder fills them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypt/Bytes.h"
#include "platform/crypt/DistinguishedName.h"

namespace orv::crypt {

// One extension as encoded: type, critical flag and the content of its
// extnValue OCTET STRING.
struct Extension {
    std::string oid;
    bool critical = false;
    Bytes value;
};

// An other-name of an alternative name (ICP-Brasil puts CPF, CNPJ, ... here).
struct OtherName {
    std::string typeOid;   // "2.16.76.1.3.1"
    Bytes rawValue;        // DER of the value inside the [0] wrapper (tag, length, content)
    int valueTag = -1;     // universal tag of that value, -1 when not universal
    // The value's content as UTF-8 when it is an OCTET STRING (4, read as
    // bytes of 8-bit text, like the system's readers), UTF8String (12),
    // PrintableString (19), IA5String (22) or BMPString (30).
    std::optional<std::string> text;
};

// A GeneralName. Kinds are numbered as CryptoAPI's CERT_ALT_NAME_* choices.
struct GeneralName {
    enum class Kind : int {
        OtherName = 1, Rfc822 = 2, Dns = 3, X400Address = 4, DirectoryName = 5,
        EdiParty = 6, Url = 7, IpAddress = 8, RegisteredId = 9,
    };
    Kind kind = Kind::Rfc822;
    // Rfc822, Dns, Url: the IA5 text. IpAddress: dotted or colon text.
    // RegisteredId: the dotted OID. Other kinds: empty.
    std::string text;
    std::optional<DistinguishedName> directoryName;   // DirectoryName
    std::optional<OtherName> otherName;                // OtherName
    Bytes raw;   // IpAddress: the address bytes; X400/EdiParty: the DER
    // The whole GeneralName as encoded (tag, length, content): two names are
    // the same name when these bytes are equal.
    Bytes encoded;
};

struct DistributionPoint {
    std::vector<GeneralName> fullName;                  // distributionPoint fullName
    std::optional<RelativeDistinguishedName> relativeName;  // nameRelativeToCRLIssuer
    std::optional<std::uint16_t> reasons;               // ReasonFlags bits as encoded, first byte high
    std::vector<GeneralName> crlIssuer;
};

// 2.5.29.28 IssuingDistributionPoint of a CRL: which of its issuer's
// certificates (and which revocation reasons) the list speaks for.
struct IssuingDistributionPoint {
    std::vector<GeneralName> fullName;                  // distributionPoint fullName
    std::optional<RelativeDistinguishedName> relativeName;  // nameRelativeToCRLIssuer
    bool onlyContainsUserCerts = false;
    bool onlyContainsCACerts = false;
    std::optional<std::uint16_t> onlySomeReasons;       // ReasonFlags bits as encoded, first byte high
    bool indirectCRL = false;
    bool onlyContainsAttributeCerts = false;
};

struct UserNotice {
    std::optional<std::string> organization;   // noticeRef organization, UTF-8
    std::vector<long> noticeNumbers;
    std::optional<std::string> explicitText;   // UTF-8
};

struct PolicyQualifier {
    std::string oid;                          // 1.3.6.1.5.5.7.2.1 CPS, .2.2 user notice
    std::optional<std::string> cpsUri;        // CPS qualifier
    std::optional<UserNotice> userNotice;     // user-notice qualifier
    Bytes rawValue;                           // DER of the qualifier value
};

struct CertificatePolicy {
    std::string oid;
    std::vector<PolicyQualifier> qualifiers;
};

struct BasicConstraints {
    bool ca = false;
    std::optional<long> pathLength;
};

struct AuthorityKeyIdentifier {
    std::optional<Bytes> keyId;
    std::vector<GeneralName> issuer;     // authorityCertIssuer
    std::optional<Bytes> serialNumber;   // authorityCertSerialNumber, big-endian as encoded
};

// The KeyUsage BIT STRING as CryptoAPI's CertGetIntendedKeyUsage gives it:
// first byte 0x80 digitalSignature ... 0x01 encipherOnly, second byte 0x80
// decipherOnly.
struct KeyUsage {
    std::uint8_t firstByte = 0;
    std::uint8_t secondByte = 0;

    static constexpr std::uint8_t DigitalSignature = 0x80;
    static constexpr std::uint8_t NonRepudiation = 0x40;
    static constexpr std::uint8_t KeyEncipherment = 0x20;
    static constexpr std::uint8_t DataEncipherment = 0x10;
    static constexpr std::uint8_t KeyAgreement = 0x08;
    static constexpr std::uint8_t KeyCertSign = 0x04;
    static constexpr std::uint8_t CrlSign = 0x02;
    static constexpr std::uint8_t EncipherOnly = 0x01;
    static constexpr std::uint8_t DecipherOnlySecondByte = 0x80;
};

// A certificate's subject public key.
struct PublicKeyInfo {
    std::string algorithmOid;      // 1.2.840.113549.1.1.1 rsaEncryption, 1.2.840.10045.2.1 EC
    std::string parametersOid;     // EC curve OID, else empty
    int bits = 0;                  // CertGetPublicKeyLength: modulus / field size in bits
};

}  // namespace orv::crypt
