// liborvcryptopp.so: Crypto++'s SHA-1 and SHA-2 behind a C interface, loaded
// on the first digest by CryptoppDigest.cpp (CryptoppDigest.h says why).
// The interface is the module's own and versioned by its name: the loader
// and this module are built together.

#include <cryptopp/sha.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace {

// The digest codes of the interface: bits of the SHA-2 digest, 1 for SHA-1.
CryptoPP::HashTransformation* make(int code) {
    switch (code) {
    case 1: return new (std::nothrow) CryptoPP::SHA1;
    case 224: return new (std::nothrow) CryptoPP::SHA224;
    case 256: return new (std::nothrow) CryptoPP::SHA256;
    case 512: return new (std::nothrow) CryptoPP::SHA512;
    default: return nullptr;
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* orv_cryptopp_digest_new(int code) noexcept {
    try {
        return make(code);
    } catch (...) {
        return nullptr;
    }
}

__attribute__((visibility("default"))) void orv_cryptopp_digest_update(void* state, const std::uint8_t* bytes,
                                                                        std::size_t size) noexcept {
    try {
        static_cast<CryptoPP::HashTransformation*>(state)->Update(bytes, size);
    } catch (...) {
        // Crypto++'s SHA classes do not throw on Update.
    }
}

// Writes the digest (DigestSize() bytes, at most `capacity`) and starts over;
// the digest's size, or 0 when `capacity` is too small.
__attribute__((visibility("default"))) std::size_t orv_cryptopp_digest_final(void* state, std::uint8_t* out,
                                                                            std::size_t capacity) noexcept {
    auto* h = static_cast<CryptoPP::HashTransformation*>(state);
    const std::size_t size = h->DigestSize();
    if (size > capacity) return 0;
    try {
        h->Final(out);
    } catch (...) {
        return 0;
    }
    return size;
}

__attribute__((visibility("default"))) void orv_cryptopp_digest_free(void* state) noexcept {
    delete static_cast<CryptoPP::HashTransformation*>(state);
}

}  // extern "C"
