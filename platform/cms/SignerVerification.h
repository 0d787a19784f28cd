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
    OtherFailure,               // unsupported algorithm or key, malformed attribute, ...
};

struct SignerVerification {
    VerifyStatus status = VerifyStatus::OtherFailure;
    // Index among the message's certificates of the certificate used, when it
    // came from the message.
    std::optional<std::size_t> certificateIndex;
    std::string detail;  // a short English reason for logs; empty for Ok

    bool ok() const { return status == VerifyStatus::Ok; }
};

const char* toString(VerifyStatus status);

}  // namespace orv::cms
