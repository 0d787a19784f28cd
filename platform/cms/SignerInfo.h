#pragma once
// One SignerInfo of a SignedData message, parsed, with its bytes as held.
// This is what CryptoAPI hands out per signer: the signer's identifier
// (CMSG_SIGNER_CERT_INFO_PARAM), its signed and unsigned attributes
// (CMSG_SIGNER_AUTH_ATTR_PARAM, CMSG_SIGNER_UNAUTH_ATTR_PARAM) and the
// signature value (CMSG_ENCRYPTED_DIGEST).

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cms/Bytes.h"

namespace orv::cms {

struct AlgorithmIdentifier {
    std::string oid;
    Bytes parameters;  // encoding of the parameters element; empty when absent
    Bytes encoded;     // the whole AlgorithmIdentifier as held

    // Throws CmsError(Malformed).
    static AlgorithmIdentifier parse(ByteView element, unsigned depth = 0);
};

struct Attribute {
    std::string oid;
    std::vector<Bytes> values;  // each value's encoding as held
    Bytes encoded;              // the whole Attribute (SEQUENCE) as held or as built

    // A new attribute in DER, its values in SET OF order. Each value must be
    // one complete encoded element; throws CmsError(InvalidArgument) otherwise.
    static Attribute make(std::string_view oid, std::vector<Bytes> values);
    // Throws CmsError(Malformed).
    static Attribute parse(ByteView element, unsigned depth = 0);
};

struct SignerIdentifier {
    enum class Kind { IssuerAndSerialNumber, SubjectKeyIdentifier };
    Kind kind = Kind::IssuerAndSerialNumber;
    Bytes issuer;                // encoding of the issuer Name as held
    Bytes serialNumber;          // content octets of the serial INTEGER as held
    Bytes subjectKeyIdentifier;  // the key identifier octets
};

class SignerInfo final {
public:
    // Parses one SignerInfo element (which must fill `encoded`), keeping a copy
    // of its bytes. Throws CmsError(Malformed).
    static SignerInfo parse(ByteView encoded, unsigned depth = 0);

    int version() const { return version_; }
    const SignerIdentifier& signerIdentifier() const { return sid_; }
    const AlgorithmIdentifier& digestAlgorithm() const { return digestAlgorithm_; }

    bool hasSignedAttributes() const { return hasSignedAttributes_; }
    // In stored order.
    const std::vector<Attribute>& signedAttributes() const { return signedAttributes_; }
    // First signed attribute of that type, or null.
    const Attribute* findSignedAttribute(std::string_view oid) const;
    // The bytes the signature covers when signed attributes are present: the
    // [0] IMPLICIT field with its tag replaced by SET OF (0x31), everything
    // else as held (RFC 5652 5.4). Re-sorting the attributes here would break
    // signatures made by producers that did not sort them; only indefinite
    // lengths are turned into definite ones. Empty when there are none.
    Bytes signedAttributesForSignature() const;

    const AlgorithmIdentifier& signatureAlgorithm() const { return signatureAlgorithm_; }
    // The signature value (CryptoAPI's "encrypted digest").
    const Bytes& signature() const { return signature_; }

    bool hasUnsignedAttributes() const { return hasUnsignedAttributes_; }
    const std::vector<Attribute>& unsignedAttributes() const { return unsignedAttributes_; }
    const Attribute* findUnsignedAttribute(std::string_view oid) const;

    // The first value of the signing-time attribute, when present and a time.
    std::optional<std::chrono::sys_seconds> signingTime() const;

    // The SignerInfo as held (after addUnsignedAttribute: as rebuilt).
    ByteView encoded() const { return ByteView(encoded_); }

    // Appends one attribute to the unsigned attributes, creating the set when
    // there is none. As CryptoAPI's CMSG_CTRL_ADD_SIGNER_UNAUTH_ATTR does, an
    // attribute of a type already present is added beside it, not merged. The
    // bytes from the version through the signature value, and the encodings of
    // the unsigned attributes already there, are kept as they were.
    void addUnsignedAttribute(const Attribute& attribute);

private:
    Bytes encoded_;
    std::size_t bodyBegin_ = 0, bodyEnd_ = 0;  // version .. signature value inside encoded_
    int version_ = 0;
    SignerIdentifier sid_;
    AlgorithmIdentifier digestAlgorithm_;
    bool hasSignedAttributes_ = false;
    std::size_t signedAttrsBegin_ = 0, signedAttrsEnd_ = 0;  // the [0] element inside encoded_
    std::vector<Attribute> signedAttributes_;
    AlgorithmIdentifier signatureAlgorithm_;
    Bytes signature_;
    bool hasUnsignedAttributes_ = false;
    std::vector<Attribute> unsignedAttributes_;
};

}  // namespace orv::cms
