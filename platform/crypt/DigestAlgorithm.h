#pragma once
// The digest algorithms a key signs with. The numbering is ours.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orv::crypt {

enum class DigestAlgorithm { Sha1, Sha224, Sha256, Sha384, Sha512 };

// Dotted OID ("1.3.14.3.2.26" for SHA-1).
std::string digestOid(DigestAlgorithm algorithm);
// Digest size in bytes (20 for SHA-1).
std::size_t digestSize(DigestAlgorithm algorithm);
// From a dotted OID; nullopt when not one of the five.
std::optional<DigestAlgorithm> digestFromOid(std::string_view oid);

}  // namespace orv::crypt
