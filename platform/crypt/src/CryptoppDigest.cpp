/*
 * Computes SHA-1 and SHA-2 digests through a separately loaded shared module that exposes four C
 * functions: make a state, feed it bytes, finish it and free it. module() finds and binds that
 * library once per process. Each CryptoppDigest owns one state, made in the constructor and freed
 * in the destructor. A caller feeds bytes with update any number of times and then calls final;
 * digest() does all three steps for one buffer.
 */
#include "platform/crypt/CryptoppDigest.h"

#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/crypt/CryptError.h"
#include "platform/os/SharedLibrary.h"

#ifndef ORV_CRYPTOPP_MODULE_BUILT
// Empty unless the build sets it, so the third place openModule looks is skipped when no build
// path was given.
#define ORV_CRYPTOPP_MODULE_BUILT ""
#endif

namespace orv::crypt {

namespace {

constexpr const char* kModuleName = "liborvcryptopp.so";

struct Module {
    void* (*create)(int) = nullptr;
    void (*update)(void*, const std::uint8_t*, std::size_t) = nullptr;
    std::size_t (*finish)(void*, std::uint8_t*, std::size_t) = nullptr;
    void (*destroy)(void*) = nullptr;
};

using orv::os::bind;

// The module beside the object this code is linked into (installed, every
// server and the module share one folder); else by name through that
// object's search path; else where the build tree made it.
void* openModule() {
    Dl_info info{};
    // dladdr on a function of this file names the shared object this code was loaded from, so the
    // module is first looked for in that object's folder.
    if (::dladdr(reinterpret_cast<const void*>(&openModule), &info) != 0 && info.dli_fname) {
        const std::filesystem::path beside = std::filesystem::path(info.dli_fname).parent_path() / kModuleName;
        if (void* m = orv::os::openForGood(beside.c_str())) return m;
    }
    if (void* m = orv::os::openForGood(kModuleName)) return m;
    if (*ORV_CRYPTOPP_MODULE_BUILT) return orv::os::openForGood(ORV_CRYPTOPP_MODULE_BUILT);
    return nullptr;
}

// Loaded once, never unloaded (digest states of any caller may live on);
// null when it cannot be loaded, then for good.
const Module* module() {
    // A function-local static is initialised once, even when callers race. A library that does not
    // open, or that lacks any of the four symbols, leaves null for the rest of the process and is
    // never tried again. The opened handle is never closed.
    static const Module* loaded = []() -> const Module* {
        void* library = openModule();
        if (!library) return nullptr;
        static Module m;
        const bool all = bind(library, "orv_cryptopp_digest_new", m.create) &&
                         bind(library, "orv_cryptopp_digest_update", m.update) &&
                         bind(library, "orv_cryptopp_digest_final", m.finish) &&
                         bind(library, "orv_cryptopp_digest_free", m.destroy);
        return all ? &m : nullptr;
    }();
    return loaded;
}

// These codes are the ones make() in CryptoppModule.cpp accepts: the SHA-2 digest's bits, or 1 for
// SHA-1.
int codeOf(CryptoppDigest::Algorithm algorithm) {
    switch (algorithm) {
    case CryptoppDigest::Algorithm::Sha224: return 224;
    case CryptoppDigest::Algorithm::Sha256: return 256;
    case CryptoppDigest::Algorithm::Sha512: return 512;
    case CryptoppDigest::Algorithm::Sha1: break;
    }
    return 1;
}

}  // namespace

CryptoppDigest::CryptoppDigest(Algorithm algorithm) : algorithm_(algorithm), state_(nullptr) {
    const Module* m = module();
    if (!m) throw CryptError(CryptErrc::Internal, std::string("the digest module ") + kModuleName + " does not load");
    state_ = m->create(codeOf(algorithm));
    if (!state_) throw CryptError(CryptErrc::Internal, "out of memory for a digest");
}

CryptoppDigest::~CryptoppDigest() {
    // A non-null state_ means the constructor got past module(), so module() gives the same loaded
    // table here.
    if (state_) module()->destroy(state_);
}

void CryptoppDigest::update(ByteView bytes) {
    if (!bytes.empty()) module()->update(state_, bytes.data(), bytes.size());
}

Bytes CryptoppDigest::final() {
    // 64 bytes fits SHA-512, the largest digest. The module returns 0 when the buffer is too small
    // or Final throws, so any count other than this algorithm's size is treated as failure.
    std::array<std::uint8_t, 64> out{};
    const std::size_t n = module()->finish(state_, out.data(), out.size());
    if (n != size(algorithm_)) throw CryptError(CryptErrc::Internal, "the digest module gave no digest");
    return Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

// Digest sizes in bytes are the bit counts divided by 8, e.g. SHA-224 gives 224 / 8 = 28.
std::size_t CryptoppDigest::size(Algorithm algorithm) {
    switch (algorithm) {
    case Algorithm::Sha224: return 28;
    case Algorithm::Sha256: return 32;
    case Algorithm::Sha512: return 64;
    case Algorithm::Sha1: break;
    }
    return 20;
}

Bytes CryptoppDigest::digest(Algorithm algorithm, ByteView bytes) {
    CryptoppDigest d(algorithm);
    d.update(bytes);
    return d.final();
}

}  // namespace orv::crypt
