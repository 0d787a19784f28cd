#pragma once
// The verdict on one signer of a SignedData message: a value, never an
// exception. Only the signature itself is judged here; whether the
// certificate is valid, trusted or revoked is the chain engine's question.

#include <cstddef>
#include <optional>
#include <string>

namespace orv::cms {

enum class VerifyStatus {
    Ok,                         // the signature verifies with the certificate's key over this content
    BadSignature,               // the signature value does not verify with the certificate's key
                                // (also a changed content when the signer has no signed attributes,
                                // since the signature then covers the content directly)
    DigestMismatch,             // the message-digest attribute differs from the content's digest,
                                // or there is no content to check (detached and none given)
    SignerCertificateNotFound,  // no certificate of the message matches the signer's identifier
    OtherFailure,               // unsupported key, malformed attribute, ...
    UnsupportedAlgorithm,       // a digest or signature algorithm that is not accepted (MD5, an unknown OID)
    ContentTypeAttributeInvalid,    // signed attributes without exactly one content-type attribute of
                                    // one value equal to the eContentType (RFC 5652 section 11.1)
    MessageDigestAttributeInvalid,  // signed attributes without exactly one message-digest attribute
                                    // of one OCTET STRING value (RFC 5652 section 11.2)
    SigningCertificateMismatch,     // an ESS signing-certificate(-v2) attribute names another
                                    // certificate than the one whose key verifies the signature
};

struct SignerVerification {
    VerifyStatus status = VerifyStatus::OtherFailure;
    // Index among the message's certificates of the certificate used, when it
    // came from the message: among those matching the signer's identifier,
    // the one whose key verifies the signature (the first one when none does).
    std::optional<std::size_t> certificateIndex;
    std::string detail;  // a short English reason for logs; empty for Ok

    bool ok() const { return status == VerifyStatus::Ok; }
};

const char* toString(VerifyStatus status);

}  // namespace orv::cms
