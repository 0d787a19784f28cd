#pragma once
// The four entry points of an in-process server, as the runtime and
// orv-regsvr look them up with dlsym, and the macro that defines them in a
// server from its ServerModule.
//
//   // in one source file of the server:
//   const orv::com::ServerModule& serverModule() {
//       static const orv::com::ServerModule module({...class table...}, typeLibrary);
//       return module;
//   }
//   ORV_COM_SERVER_EXPORTS(serverModule())
//
// A server whose registration needs more than its scripts (the Explorer menu
// writes the Approved value first) defines the four functions itself with
// ORV_COM_EXPORT and calls the module's methods from them.

#include <new>

#include "platform/com/Guarded.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

#define ORV_COM_EXPORT extern "C" __attribute__((visibility("default")))

namespace orv::com {

using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();

// Runs the body of an export: its callers are C (dlsym), so no exception may
// leave it. Exhausted memory answers `outOfMemory`, any other exception
// `otherwise` (the export's own failure answers). The module expression is
// evaluated inside the body, so a module table that cannot be built (its
// first use constructs it) is caught here too.
template <class Body>
HRESULT guardedExport(Body&& body, HRESULT otherwise, HRESULT outOfMemory = E_OUTOFMEMORY) noexcept {
    return guarded(std::forward<Body>(body), otherwise, outOfMemory);
}

}  // namespace orv::com

// DllCanUnloadNow answers S_FALSE when it cannot tell: unloading code that is
// still in use is the one wrong answer. DllGetClassObject clears *object
// before anything can fail.
#define ORV_COM_SERVER_EXPORTS(moduleExpression)                                                            \
    ORV_COM_EXPORT ::orv::com::HRESULT DllGetClassObject(::orv::com::REFCLSID clsid, ::orv::com::REFIID iid, \
                                                         void** object) noexcept {                          \
        if (!object) return ::orv::com::E_POINTER;                                                          \
        *object = nullptr;                                                                                  \
        return ::orv::com::guardedExport([&] { return (moduleExpression).getClassObject(clsid, iid, object); }, \
                                         ::orv::com::E_UNEXPECTED);                                         \
    }                                                                                                       \
    ORV_COM_EXPORT ::orv::com::HRESULT DllCanUnloadNow() noexcept {                                          \
        return ::orv::com::guardedExport([] { return (moduleExpression).canUnloadNow(); }, ::orv::com::S_FALSE,  \
                                         ::orv::com::S_FALSE);                                              \
    }                                                                                                       \
    ORV_COM_EXPORT ::orv::com::HRESULT DllRegisterServer() noexcept {                                        \
        return ::orv::com::guardedExport([] { return (moduleExpression).registerServer(); },                \
                                         ::orv::com::E_UNEXPECTED);                                         \
    }                                                                                                       \
    ORV_COM_EXPORT ::orv::com::HRESULT DllUnregisterServer() noexcept {                                      \
        return ::orv::com::guardedExport([] { return (moduleExpression).unregisterServer(); },              \
                                         ::orv::com::E_UNEXPECTED);                                         \
    }
