#pragma once
// Helpers shared by the COM runtime's tests.

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <dlfcn.h>

#include "platform/com/HResult.h"
#include "platform/com/RegistryTransaction.h"
#include "platform/com/ServerExports.h"

namespace orv::com::testing {

// Calls one entry point of a server library the way orv-regsvr does.
inline HRESULT callServerEntry(const char* library, const char* entry) {
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    auto function = reinterpret_cast<DllRegisterServerFunction>(::dlsym(handle, entry));
    const HRESULT hr = function ? function() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    ::dlclose(handle);
    return hr;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The default value of a key (nullopt when the key or value is missing).
inline std::optional<std::string> defaultValue(RootKey root, const std::string& path,
                                               const std::string& name = "") {
    RegistryValue v;
    const LONG r = RegistryTransaction::read([&](RegistryTransaction& t) { return t.queryValue(root, path, name, v); });
    if (r != ERROR_SUCCESS) return std::nullopt;
    return v.asString();
}

inline bool keyExists(RootKey root, const std::string& path) {
    return RegistryTransaction::read([&](RegistryTransaction& t) { return t.checkKey(root, path); }) == ERROR_SUCCESS;
}

}  // namespace orv::com::testing
