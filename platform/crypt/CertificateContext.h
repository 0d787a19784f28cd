#pragma once
// A certificate context, standing in for CryptoAPI's PCCERT_CONTEXT: the exact
// DER, OpenSSL's parsed certificate, the SHA-1 thumbprint and a property bag.
//
// Copies share one context (CertDuplicateCertificateContext): the same parsed
// object and the same property bag, released with the last copy. detached()
// makes a new context from the same bytes with no properties, as
// CertCreateCertificateContext over the encoded bytes would.
//
// An empty context (default-constructed) is false in a test; every accessor
// other than that test throws CryptError InvalidArgument on it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/types.h>

#include "platform/crypt/Bytes.h"
#include "platform/crypt/DistinguishedName.h"
#include "platform/crypt/ExtensionValues.h"
#include "platform/crypt/PropertyBag.h"
#include "platform/os/FileTime.h"

namespace orv::crypt {

// CertGetNameString types the suite uses.
enum class CertNameType {
    SimpleDisplay,  // first CN, else OU, else O, else E of the name; else the
                    // first rfc822 alternative name; else the first text attribute
    Email,          // first rfc822 alternative name, else the name's E attribute; else empty
    FriendlyDisplay // the friendly-name property, else SimpleDisplay
};

class CertificateContext {
public:
    // Inputs larger than this are refused before parsing.
    static constexpr std::size_t MaxEncodedSize = 1 << 20;

    CertificateContext() = default;

    // From exactly one DER certificate. Throws CryptError Malformed on bad
    // DER, truncation or trailing bytes; TooLarge over MaxEncodedSize.
    static CertificateContext fromDer(ByteView der);
    // From the first "CERTIFICATE" PEM block of `pem`. Throws Malformed when
    // there is none or it does not decode.
    static CertificateContext fromPem(std::string_view pem);
    // DER when the bytes start with a SEQUENCE tag, else PEM.
    static CertificateContext fromEncoded(ByteView bytes);
    // Reads a .cer/.der/.pem file (fromEncoded). Throws NotFound / Io / as above.
    static CertificateContext fromFile(const std::filesystem::path& path);
    // Takes a new reference to `cert` (its DER is re-encoded once and kept).
    static CertificateContext fromX509(X509* cert);

    explicit operator bool() const { return static_cast<bool>(d_); }

    // A new, independent context of the same bytes with an empty property bag.
    CertificateContext detached() const;

    const Bytes& der() const;
    // OpenSSL's object, valid while any copy of this context lives. Do not
    // modify it; call X509_up_ref to keep it longer.
    X509* x509() const;
    const Sha1Hash& sha1() const;
    // The thumbprint as 40 upper-case hexadecimal digits.
    std::string thumbprint() const;

    // 0 for v1, 1 for v2, 2 for v3 (as encoded).
    int version() const;
    // The serial number's content bytes, most significant first, as encoded.
    Bytes serialNumber() const;
    const DistinguishedName& subject() const;
    const DistinguishedName& issuer() const;
    orv::os::FileTime notBefore() const;
    orv::os::FileTime notAfter() const;
    // Dotted OID of the certificate's signatureAlgorithm (1.2.840.113549.1.1.11).
    std::string signatureAlgorithmOid() const;
    PublicKeyInfo publicKey() const;
    // SHA-1 of the subjectPublicKey BIT STRING content (the usual key id).
    Sha1Hash publicKeySha1() const;

    // Every extension in encoded order.
    const std::vector<Extension>& extensions() const;
    // The first extension of that type, nullopt when absent.
    std::optional<Extension> findExtension(std::string_view oid) const;
    // The subject key identifier extension's value, nullopt when absent or
    // malformed.
    std::optional<Bytes> subjectKeyId() const;

    // CertGetNameString over the subject (or the issuer, with its issuer
    // alternative name). Never throws on a malformed extension: it is skipped.
    std::string nameString(CertNameType type, bool ofIssuer = false) const;

    // Subject equals issuer and the signature verifies with the certificate's
    // own key (WTHelperCertIsSelfSigned).
    bool isSelfSigned() const;
    // The signature verifies with `issuer`'s public key.
    bool isSignedBy(const CertificateContext& issuer) const;
    // notBefore <= at <= notAfter.
    bool isTimeValid(orv::os::FileTime at) const;

    // Shared with every copy of this context.
    PropertyBag& properties() const;

    // Same encoded certificate.
    bool operator==(const CertificateContext& other) const;

    struct Data;

private:
    explicit CertificateContext(std::shared_ptr<Data> d) : d_(std::move(d)) {}
    const Data& data() const;
    std::shared_ptr<Data> d_;
};

}  // namespace orv::crypt
