/*
 * Turns the signing server's digest code into a digest algorithm, hashes the bytes, and gives the
 * result as hexadecimal through binarioParaHex.
 */
#include "certificate-library/Hash.h"

#include "certificate-library/Codificacao.h"
#include "platform/crypt/CryptoppDigest.h"

namespace orv::certlib {

std::string calcularHash(std::span<const std::uint8_t> bytes, int codigo) {
    using Algoritmo = orv::crypt::CryptoppDigest::Algorithm;
    // SHA-1 is the starting choice, so HASH_SHA1 and any unknown code, such as 7, both fall
    // through to it.
    Algoritmo algoritmo = Algoritmo::Sha1;
    switch (codigo) {
        case HASH_SHA256: algoritmo = Algoritmo::Sha256; break;
        case HASH_SHA224: algoritmo = Algoritmo::Sha224; break;
        case HASH_SHA512: algoritmo = Algoritmo::Sha512; break;
        default: break;
    }
    return binarioParaHex(orv::crypt::CryptoppDigest::digest(algoritmo, bytes));
}

}  // namespace orv::certlib
