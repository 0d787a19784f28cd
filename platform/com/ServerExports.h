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

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

#define ORV_COM_EXPORT extern "C" __attribute__((visibility("default")))

namespace orv::com {

using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();

}  // namespace orv::com

#define ORV_COM_SERVER_EXPORTS(moduleExpression)                                                       \
    ORV_COM_EXPORT ::orv::com::HRESULT DllGetClassObject(::orv::com::REFCLSID clsid,                  \
                                                         ::orv::com::REFIID iid, void** object) {     \
        return (moduleExpression).getClassObject(clsid, iid, object);                                 \
    }                                                                                                  \
    ORV_COM_EXPORT ::orv::com::HRESULT DllCanUnloadNow() { return (moduleExpression).canUnloadNow(); } \
    ORV_COM_EXPORT ::orv::com::HRESULT DllRegisterServer() { return (moduleExpression).registerServer(); } \
    ORV_COM_EXPORT ::orv::com::HRESULT DllUnregisterServer() {                                        \
        return (moduleExpression).unregisterServer();                                                  \
    }
