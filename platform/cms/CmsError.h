#pragma once
// The one exception type of platform/cms. Malformed or unsupported input,
// misuse (a signer index out of range, a key that does not belong to the
// certificate) and I/O failures raise it; verification verdicts are values
// (SignerVerification), never exceptions.

#include <stdexcept>
#include <string>

namespace orv::cms {

enum class CmsErrc {
    Malformed,        // the bytes are not a well-formed (BER/DER) structure of the expected shape
    Unsupported,      // well formed, but an algorithm or form this codec does not handle
    InvalidArgument,  // the caller asked for something impossible (bad OID text, duplicate attribute, ...)
    IndexOutOfRange,  // signer, certificate or CRL index not below the count
    KeyMismatch,      // the private key does not belong to the signing certificate
    CryptoFailure,    // OpenSSL refused a primitive (signing, digest)
    Io,               // a file could not be read or written
    ContentChanged,   // a content file changed size or identity while it was being used
};

class CmsError : public std::runtime_error {
public:
    CmsError(CmsErrc code, const std::string& what) : std::runtime_error(what), code_(code) {}
    CmsErrc code() const noexcept { return code_; }

private:
    CmsErrc code_;
};

}  // namespace orv::cms
