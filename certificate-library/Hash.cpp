#include "certificate-library/Hash.h"

#include <cryptopp/sha.h>

#include "certificate-library/Codificacao.h"

namespace orv::certlib {

namespace {
template <class Algoritmo>
std::string digestHex(std::span<const std::uint8_t> bytes) {
    Algoritmo h;
    std::uint8_t digest[Algoritmo::DIGESTSIZE];
    h.CalculateDigest(digest, bytes.data(), bytes.size());
    return binarioParaHex(digest);
}
}  // namespace

std::string calcularHash(std::span<const std::uint8_t> bytes, int codigo) {
    switch (codigo) {
        case HASH_SHA256: return digestHex<CryptoPP::SHA256>(bytes);
        case HASH_SHA224: return digestHex<CryptoPP::SHA224>(bytes);
        case HASH_SHA512: return digestHex<CryptoPP::SHA512>(bytes);
        default: return digestHex<CryptoPP::SHA1>(bytes);
    }
}

}  // namespace orv::certlib
