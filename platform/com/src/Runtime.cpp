/*
 * Activates in-process servers, COM style, on a system with dlopen. A CLSID's library path is read
 * from HKEY_CLASSES_ROOT\CLSID\{id}\InprocServer32; that library is loaded once, kept in gServers,
 * and its DllGetClassObject supplies the class object. CoCreateInstance builds on CoGetClassObject
 * by asking for IClassFactory and calling CreateInstance. Libraries stay loaded until
 * CoFreeUnusedLibraries finds that their DllCanUnloadNow returns S_OK, which also happens when a
 * thread's CoUninitialize calls balance its CoInitializeEx calls. ProgIDs become CLSIDs by
 * following CurVer entries to a key that names a CLSID.
 */
#include "platform/com/Runtime.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <dlfcn.h>

#include "platform/com/Bstr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/RegistryTransaction.h"
#include "platform/com/ServerExports.h"
#include "platform/os/SharedLibrary.h"

namespace orv::com {

namespace {

// One loaded library. handle is the value released from SharedLibrary and later passed to dlclose,
// and a null canUnloadNow means the library is never unloaded.
struct LoadedServer {
    std::string path;
    void* handle = nullptr;
    DllGetClassObjectFunction getClassObject = nullptr;
    DllCanUnloadNowFunction canUnloadNow = nullptr;
};

// Held while a library is found or loaded and asked for a factory, and while
// libraries are unloaded: a library cannot go between the two. Recursive
// because a server may create objects of another server from its
// DllGetClassObject.
std::recursive_mutex gServersMutex;
std::vector<std::unique_ptr<LoadedServer>> gServers;

// Per-thread count of CoInitialize(Ex) calls not yet matched by CoUninitialize.
thread_local int tInitialised = 0;

// A missing key means the class is not registered; any other registry error counts as a read
// failure.
HRESULT registryFailure(LONG r) { return r == ERROR_FILE_NOT_FOUND ? REGDB_E_CLASSNOTREG : REGDB_E_READREGDB; }

HRESULT inprocServerPath(REFCLSID clsid, std::string& path) {
    const std::string key = "CLSID\\" + clsid.toString();
    RegistryValue value;
    const LONG r = RegistryTransaction::read([&](RegistryTransaction& t) {
        if (LONG k = t.checkKey(RootKey::ClassesRoot, key); k != ERROR_SUCCESS) return k;
        return t.queryValue(RootKey::ClassesRoot, key + "\\InprocServer32", "", value);
    });
    if (r != ERROR_SUCCESS) return registryFailure(r);
    auto text = value.asString();
    // A default value that is not text, or is empty, counts as no registration at all.
    if (!text || text->empty()) return REGDB_E_CLASSNOTREG;
    path = *text;
    return S_OK;
}

HRESULT loadServer(const std::string& registeredPath, LoadedServer*& server) {
    char resolved[PATH_MAX];
    // Canonicalising lets two registered spellings of one file, such as a path through a symlink,
    // share one entry. If realpath fails, the registered text is used as is.
    const std::string path = ::realpath(registeredPath.c_str(), resolved) ? resolved : registeredPath;
    // Callers hold gServersMutex, which guards this search and the push below.
    for (auto& s : gServers) {
        if (s->path == path) {
            server = s.get();
            return S_OK;
        }
    }
    os::SharedLibrary library(path.c_str());
    if (!library) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    auto loaded = std::make_unique<LoadedServer>();
    loaded->path = path;
    // The bind result for DllCanUnloadNow is ignored because that export is optional.
    // DllGetClassObject is required, and without it the library is not added to gServers.
    library.bind("DllCanUnloadNow", loaded->canUnloadNow);
    if (!library.bind("DllGetClassObject", loaded->getClassObject)) return CO_E_ERRORINDLL;
    // Closed by CoFreeUnusedLibraries only, never at exit: objects of the
    // server may outlive the list of servers.
    loaded->handle = library.release();
    server = loaded.get();
    gServers.push_back(std::move(loaded));
    return S_OK;
}

HRESULT resolveProgId(const std::string& progId, CLSID& clsid, int depth) {
    // A backslash would make the ProgID address a deeper key path, so such names are refused
    // before any lookup.
    if (progId.empty() || progId.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
    RegistryValue curVer, clsidValue;
    LONG curVerResult = ERROR_FILE_NOT_FOUND, clsidResult = ERROR_FILE_NOT_FOUND;
    // Both values are read in one transaction, with separate results, so a missing CurVer or CLSID
    // subkey does not fail the whole read.
    const LONG r = RegistryTransaction::read([&](RegistryTransaction& t) {
        if (LONG k = t.checkKey(RootKey::ClassesRoot, progId); k != ERROR_SUCCESS) return k;
        curVerResult = t.queryValue(RootKey::ClassesRoot, progId + "\\CurVer", "", curVer);
        clsidResult = t.queryValue(RootKey::ClassesRoot, progId + "\\CLSID", "", clsidValue);
        return ERROR_SUCCESS;
    });
    if (r == ERROR_FILE_NOT_FOUND) return CO_E_CLASSSTRING;
    if (r != ERROR_SUCCESS) return REGDB_E_READREGDB;
    // A version-independent ProgID names its current version; a CurVer that
    // loops back or leads nowhere falls back to the key's own CLSID.
    if (curVerResult == ERROR_SUCCESS && depth < 8) {
        auto next = curVer.asString();
        // Only a direct self-reference is caught here. A longer loop such as A to B to A stops at
        // depth 8, and each level then falls back to its own CLSID. Example: App.Doc with CurVer
        // App.Doc.2 resolves App.Doc.2 at depth 1; if that fails, App.Doc's CLSID is used.
        if (next && !next->empty() && *next != progId && SUCCEEDED(resolveProgId(*next, clsid, depth + 1)))
            return S_OK;
    }
    if (clsidResult != ERROR_SUCCESS) return CO_E_CLASSSTRING;
    auto text = clsidValue.asString();
    auto parsed = text ? Guid::fromString(*text) : std::nullopt;
    if (!parsed) return CO_E_CLASSSTRING;
    clsid = *parsed;
    return S_OK;
}

}  // namespace

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// Both arguments are ignored. The first call on a thread returns S_OK and each later one returns
// S_FALSE, since only CoUninitialize lowers the count.
HRESULT CoInitializeEx(void*, DWORD) { return tInitialised++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    // Extra calls at zero are ignored. The call that brings the count to zero unloads every
    // library whose server reports it can unload.
    if (tInitialised > 0 && --tInitialised == 0) CoFreeUnusedLibraries();
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Only in-process activation exists here, so any context without CLSCTX_INPROC_SERVER is
    // reported as not registered.
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    try {
        std::string path;
        if (HRESULT hr = inprocServerPath(clsid, path); FAILED(hr)) return hr;
        // The registry lookup runs before the lock. Loading and the DllGetClassObject call happen
        // under it, so CoFreeUnusedLibraries cannot close the library between them.
        std::lock_guard lock(gServersMutex);
        LoadedServer* server = nullptr;
        if (HRESULT hr = loadServer(path, server); FAILED(hr)) return hr;
        return server->getClassObject(clsid, iid, object);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    if (HRESULT hr = CoGetClassObject(clsid, context, nullptr, IClassFactory::kIid, factory.putVoid()); FAILED(hr))
        return hr;
    // The factory's own reference is released when factory leaves scope, after CreateInstance has
    // returned.
    return factory->CreateInstance(outer, iid, object);
}

void CoFreeUnusedLibraries() {
    std::lock_guard lock(gServersMutex);
    for (auto it = gServers.begin(); it != gServers.end();) {
        LoadedServer& s = **it;
        if (s.canUnloadNow && s.canUnloadNow() == S_OK) {
            ::dlclose(s.handle);
            // erase returns the next element, which keeps the loop valid; the LoadedServer is
            // destroyed here, after dlclose, and s is not used again.
            it = gServers.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t loadedServerCount() {
    std::lock_guard lock(gServersMutex);
    return gServers.size();
}

HRESULT clsidFromProgId(std::string_view progId, CLSID& clsid) {
    try {
        return resolveProgId(std::string(progId), clsid, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (!progId || !clsid) return E_INVALIDARG;
    return clsidFromProgId(utf8FromOleString(progId), *clsid);
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
    if (!text || !clsid) return E_INVALIDARG;
    const std::string utf8 = utf8FromOleString(text);
    // Text that parses as a GUID is taken as is; anything else is tried as a ProgID.
    if (auto parsed = Guid::fromString(utf8)) {
        *clsid = *parsed;
        return S_OK;
    }
    return clsidFromProgId(utf8, *clsid);
}

std::optional<std::string> progIdFromClsid(REFCLSID clsid) {
    RegistryValue value;
    const LONG r = RegistryTransaction::read([&](RegistryTransaction& t) {
        // There is no separate key check here. Any failure, or a value that is not text, gives
        // nullopt.
        return t.queryValue(RootKey::ClassesRoot, "CLSID\\" + clsid.toString() + "\\ProgID", "", value);
    });
    if (r != ERROR_SUCCESS) return std::nullopt;
    return value.asString();
}

// A zero-byte request becomes one byte so that zero is never passed to malloc, whose result for
// zero may be null.
void* CoTaskMemAlloc(std::size_t bytes) { return std::malloc(bytes ? bytes : 1); }

void CoTaskMemFree(void* memory) { std::free(memory); }

}  // namespace orv::com
