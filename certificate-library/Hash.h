#pragma once
// Digests of documents and data by the signing server's digest codes.

#include <cstdint>
#include <span>
#include <string>

namespace orv::certlib {

// The signing server's digest codes; any other value means SHA-1.
enum CodigoHash : int {
    HASH_SHA1 = 0,
    HASH_SHA256 = 1,
    HASH_SHA224 = 2,
    HASH_SHA512 = 3,
};

// The digest of `bytes` as upper-case hexadecimal: 40, 64, 56 or 128 digits
// for SHA-1, SHA-256, SHA-224 or SHA-512. An unknown code gives SHA-1.
std::string calcularHash(std::span<const std::uint8_t> bytes, int codigo);

}  // namespace orv::certlib
