#pragma once
// The client side of COM: creating objects of in-process servers that are
// registered under HKEY_CLASSES_ROOT\CLSID.
//
//   CoInitialize(nullptr);
//   ComPtr<IAssinador> signer;
//   HRESULT hr = CoCreateInstance(CLSID_Assinador, nullptr, CLSCTX_INPROC_SERVER,
//                                 IAssinador::kIid, signer.putVoid());
//   // or: createInstance("OrvSignerCOM.Assinador", signer);
//   ...
//   signer.reset();
//   CoUninitialize();
//
// CoCreateInstance reads the default value of
// HKCR\CLSID\{clsid}\InprocServer32 (the path of the shared object), loads
// that library once per process (dlopen; it stays loaded while in use), asks
// its DllGetClassObject for the class factory and makes the object.
// Failures, as Windows reports them:
//   REGDB_E_CLASSNOTREG        the CLSID has no key, or no InprocServer32 path
//                              (also when the context asked for excludes in-process servers)
//   REGDB_E_READREGDB          the registry cannot be read (corrupt hive)
//   HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)  the library cannot be loaded
//   CO_E_ERRORINDLL            the library has no DllGetClassObject
//   CLASS_E_CLASSNOTAVAILABLE  the library is registered for the CLSID but
//                              does not serve it (its DllGetClassObject says so)
//
// Threading: the servers are apartment-threaded and this runtime has no
// apartments: objects are called on the thread that uses them, and the
// threading model in the registry is not consulted. CoInitialize and
// CoUninitialize only count per thread; the runtime works without them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"

namespace orv::com {

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;

// S_OK for the first call on a thread, S_FALSE for the later ones.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD flags);
// The last call of a thread also unloads the libraries that may unload.
void CoUninitialize();

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// Unloads every loaded server library whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// The CLSID of a ProgID: HKCR\<progId>\CLSID, following HKCR\<progId>\CurVer
// first when the key has one (a version-independent ProgID names its current
// version there). CO_E_CLASSSTRING when the ProgID is not registered.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// A braced CLSID text, or else a ProgID.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
HRESULT clsidFromProgId(std::string_view progId, CLSID& clsid);
// The ProgID registered for a CLSID (HKCR\CLSID\{clsid}\ProgID).
std::optional<std::string> progIdFromClsid(REFCLSID clsid);

void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* memory);

// How many server libraries this process has loaded now.
std::size_t loadedServerCount();

template <class I>
HRESULT createInstance(REFCLSID clsid, ComPtr<I>& object, IUnknown* outer = nullptr) {
    return CoCreateInstance(clsid, outer, CLSCTX_INPROC_SERVER, I::kIid, object.putVoid());
}

// `name` is a ProgID or a braced CLSID.
template <class I>
HRESULT createInstance(std::string_view name, ComPtr<I>& object) {
    CLSID clsid;
    if (auto parsed = Guid::fromString(name)) {
        clsid = *parsed;
    } else if (HRESULT hr = clsidFromProgId(name, clsid); FAILED(hr)) {
        object.reset();
        return hr;
    }
    return createInstance(clsid, object);
}

}  // namespace orv::com
