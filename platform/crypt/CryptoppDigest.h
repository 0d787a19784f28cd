#pragma once
// SHA-1 and SHA-2 digests computed by Crypto++, for the digests of documents
// and data that the servers compute with it. Crypto++ is a large library
// (some thirty thousand symbol relocations and its static initialisation),
// so it lives in a module of its own, liborvcryptopp.so, loaded by the first
// digest rather than by every process that creates a server's object.

#include <cstddef>
#include <memory>

#include "platform/crypt/Bytes.h"

namespace orv::crypt {

class CryptoppDigest {
public:
    enum class Algorithm { Sha1, Sha224, Sha256, Sha512 };

    // Throws CryptError Internal when the module cannot be loaded.
    explicit CryptoppDigest(Algorithm algorithm);
    ~CryptoppDigest();
    CryptoppDigest(const CryptoppDigest&) = delete;
    CryptoppDigest& operator=(const CryptoppDigest&) = delete;

    void update(ByteView bytes);
    // The digest; the object then starts over, as Crypto++'s Final does.
    Bytes final();

    // 20, 28, 32 or 64.
    static std::size_t size(Algorithm algorithm);
    static Bytes digest(Algorithm algorithm, ByteView bytes);

private:
    Algorithm algorithm_;
    void* state_;
};

}  // namespace orv::crypt
