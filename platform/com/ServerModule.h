#pragma once
// ServerModule: the frame of an in-process server, from its class table:
// class factories (DllGetClassObject), the unload test (DllCanUnloadNow) and
// registration (DllRegisterServer, DllUnregisterServer) by registration
// scripts plus the type library's keys. ServerExports.h turns it into the
// four exported functions.
//
//   static const ServerModule module(
//       {
//           {CLSID_Assinador, "OrvSignerCOM.Assinador.1", "OrvSignerCOM.Assinador",
//            "Assinador Class", "Apartment", &CAssinador::createInstance},
//           ...
//       },
//       TypeLibraryInfo{LIBID_ORVSIGNERCOMLib, 1, 0, "OrvSignerCOM 2.0.15.1 Type Library",
//                       {&IAssinador::typeInfo, ...}});
//
// Registration runs every class's script and then the type library's, all in
// one registry transaction: either everything is written or nothing is, and
// the first failure is returned (HRESULT_FROM_WIN32 of the registry error;
// SELFREG_E_CLASS or SELFREG_E_TYPELIB when a script cannot be read).
// Unregistration removes the same entries, also in one transaction.
//
// Symbols available to every class script: MODULE (full path of the shared
// object), MODULEDIR, CLSID, PROGID, VIPROGID, DESCRIPTION, THREADINGMODEL,
// and LIBID when there is a type library. A class that brings no script of its own
// gets the standard one (standardClassScript), which servers whose classes all
// register the same keys use rather than writing it out again.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/DispatchImpl.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/RegistrationScript.h"
#include "platform/com/Unknown.h"

namespace orv::com {

using CreateInstanceFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);

struct ClassEntry {
    Guid clsid;
    std::string_view progId;                    // "OrvSignerCOM.Assinador.1"
    std::string_view versionIndependentProgId;  // "OrvSignerCOM.Assinador"; may be empty
    std::string_view description;               // "Assinador Class"
    std::string_view threadingModel;            // "Apartment"
    CreateInstanceFunction create = nullptr;    // Object<...>::createInstance
    // The class's own script; empty for the standard one (standardClassScript).
    std::string_view registrationScript = {};
};

struct TypeLibraryInfo {
    Guid libid;
    WORD majorVersion = 1;
    WORD minorVersion = 0;
    std::string_view helpString;  // "OrvSignerCOM 2.0.15.1 Type Library"
    // The library's interfaces: registered under HKCR\Interface with their names.
    std::vector<InterfaceInfoSource> interfaces;
    // How the class keys' TypeLib value (the LIBID symbol of the class
    // scripts) spells the library's id, for a server that has always written
    // it otherwise than Guid::toString does; empty for that usual spelling.
    // It must name `libid` itself: registration fails with SELFREG_E_CLASS
    // rather than write another id.
    std::string_view libidInClassKeys = {};
};

class ServerModule {
public:
    ServerModule(std::vector<ClassEntry> classes, std::optional<TypeLibraryInfo> typeLibrary = std::nullopt);

    // A new class factory for `clsid`; CLASS_E_CLASSNOTAVAILABLE for a class
    // that is not in the table. The factory counts as a live object of the
    // module, so the module stays loaded while a client holds it.
    HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** object) const;
    // S_OK when no object of the module is alive and no lock is held, else S_FALSE.
    HRESULT canUnloadNow() const;
    HRESULT registerServer() const;
    HRESULT unregisterServer() const;

    const std::vector<ClassEntry>& classes() const { return classes_; }
    const std::optional<TypeLibraryInfo>& typeLibrary() const { return typeLibrary_; }

    // The script used for entries that bring none: the two ProgID keys (the
    // version-independent one with CurVer), and HKCR\CLSID\{clsid} (removed
    // whole on unregistration; HKCR\CLSID itself stays) with ProgID,
    // VersionIndependentProgID, Programmable, InprocServer32 = module path
    // with ThreadingModel, and TypeLib when the module has a type library.
    static std::string standardClassScript(const ClassEntry& entry, bool withTypeLibrary);
    // The symbols a class's script is read with. Throws std::logic_error when
    // the type library's libidInClassKeys names another id.
    RegistrationScript::Symbols symbolsFor(const ClassEntry& entry, const std::string& modulePath) const;
    // The full path of the shared object this module is linked into.
    static std::string modulePath();

private:
    HRESULT applyScripts(bool registering) const;

    std::vector<ClassEntry> classes_;
    std::optional<TypeLibraryInfo> typeLibrary_;
};

}  // namespace orv::com
