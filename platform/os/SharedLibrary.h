#pragma once

// Loading a shared library at run time and taking typed entry points from it:
// the one place where a `void*` from dlsym becomes a function pointer.
//
// Header only, on purpose: the lazy loaders (libcurl, libp11, p11-kit, the
// Crypto++ digest module) are compiled into shared objects that link nothing
// of ours, and must stay that way so that loading a server loads none of
// those libraries. Nothing here opens a library by itself: each caller still
// decides when (on first use) and how.

#include <dlfcn.h>

#include <utility>

namespace orv::os {

// Sets `slot` to the entry point `name` of an opened library, typed as the
// slot is; false (and a null slot) when the library has no such symbol.
template <class F>
bool bind(void* library, const char* name, F& slot) noexcept {
    slot = reinterpret_cast<F>(::dlsym(library, name));
    return slot != nullptr;
}

// Opens a library to keep for the life of the process: RTLD_NODELETE keeps it
// mapped whatever dlclose is called later, because handles, callbacks or
// methods it installed (in OpenSSL, in libcurl) may outlive every caller.
// Null when it cannot be opened.
inline void* openForGood(const char* path) noexcept { return ::dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE); }

// Owner of a handle from dlopen for a library that may be unloaded again (a
// server module, a library asked once for one entry point): closes it when
// dropped unless released.
class SharedLibrary {
public:
    SharedLibrary() noexcept = default;
    // Opens `path` now (RTLD_NOW | RTLD_LOCAL); empty when it cannot be
    // opened (dlerror() says why, until the next dl call).
    explicit SharedLibrary(const char* path) noexcept : handle_(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~SharedLibrary() { reset(); }

    SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    SharedLibrary& operator=(SharedLibrary&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    explicit operator bool() const noexcept { return handle_ != nullptr; }
    void* handle() const noexcept { return handle_; }

    template <class F>
    bool bind(const char* name, F& slot) const noexcept {
        return orv::os::bind(handle_, name, slot);
    }

    // Gives up ownership: the library stays loaded, the caller holds the handle.
    void* release() noexcept { return std::exchange(handle_, nullptr); }

    // Closes the library now (it stays mapped if opened elsewhere too).
    void reset() noexcept {
        if (handle_) ::dlclose(std::exchange(handle_, nullptr));
    }

private:
    void* handle_ = nullptr;
};

}  // namespace orv::os
