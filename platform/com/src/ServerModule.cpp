/*
 * Implements the server side of activation and self-registration from one table of ClassEntry
 * records. A class request is answered with a fresh class factory for the first matching entry.
 * Registration builds a text script per class, from the entry's own registrationScript or a
 * standard template, plus one for the optional type library. It fills the %NAME% symbols from the
 * module path and the entry, and parses every script before the registry is touched. The parsed
 * scripts are then registered or unregistered in order inside one RegistryTransaction::run,
 * stopping at the first failure.
 */
#include "platform/com/ServerModule.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <dlfcn.h>

#include "platform/com/ClassFactory.h"
#include "platform/com/ModuleCount.h"
#include "platform/com/Object.h"

namespace orv::com {

namespace {

// One factory object per request: it makes objects of one class table entry.
class ClassFactoryObject : public Object<ClassFactoryObject, IClassFactory> {
public:
    // Holds one entry's create function. A null one makes CreateInstance fail with E_UNEXPECTED
    // instead of calling it.
    explicit ClassFactoryObject(CreateInstanceFunction create) : create_(create) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!create_) return E_UNEXPECTED;
        return create_(outer, iid, object);
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock) lockModule();
        else unlockModule();
        return S_OK;
    }

private:
    CreateInstanceFunction create_;
};

// Quotes a text for a script: '' for a quote, %% for a percent sign.
std::string scriptQuote(std::string_view text) {
    // Example: it's 5% becomes 'it''s 5%%', so neither character is read as the end of the text or
    // as the start of a symbol.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "''";
        else if (c == '%') out += "%%";
        else out += c;
    }
    out += '\'';
    return out;
}

std::string typeLibraryScript(const TypeLibraryInfo& lib) {
    const std::string libid = lib.libid.toString();
    // majorVersion 1 and minorVersion 0 give "1.0", used both as the TypeLib subkey and as each
    // interface's Version value.
    const std::string version = std::to_string(lib.majorVersion) + "." + std::to_string(lib.minorVersion);
    std::string s;
    s += "HKCR\n{\n";
    s += "  NoRemove TypeLib\n  {\n";
    s += "    " + scriptQuote(libid) + "\n    {\n";
    s += "      " + scriptQuote(version) + " = s " + scriptQuote(lib.helpString) + "\n      {\n";
    s += "        '0'\n        {\n          linux64 = s '%MODULE%'\n        }\n";
    s += "        FLAGS = s '0'\n";
    s += "        HELPDIR = s '%MODULEDIR%'\n";
    s += "      }\n    }\n  }\n";
    s += "  NoRemove Interface\n  {\n";
    // Each source is called to obtain its InterfaceInfo, and each interface key points back at
    // this library's id and version.
    for (InterfaceInfoSource source : lib.interfaces) {
        const InterfaceInfo& info = source();
        s += "    ForceRemove " + scriptQuote(info.iid().toString()) + " = s " + scriptQuote(info.name()) + "\n    {\n";
        // The automation marshaller, as Windows registers dual interfaces.
        if (info.isDual()) s += "      ProxyStubClsid32 = s '{00020424-0000-0000-C000-000000000046}'\n";
        s += "      TypeLib = s " + scriptQuote(libid) + "\n      {\n";
        s += "        val Version = s " + scriptQuote(version) + "\n      }\n";
        s += "    }\n";
    }
    s += "  }\n}\n";
    return s;
}

// Only its address matters: modulePath passes it to dladdr to find the shared object this code is
// linked into.
int anchorInThisModule;

}  // namespace

ServerModule::ServerModule(std::vector<ClassEntry> classes, std::optional<TypeLibraryInfo> typeLibrary)
    : classes_(std::move(classes)), typeLibrary_(std::move(typeLibrary)) {}

HRESULT ServerModule::getClassObject(REFCLSID clsid, REFIID iid, void** object) const {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (const ClassEntry& entry : classes_) {
        // The first entry with a matching CLSID wins, and a later duplicate is never reached.
        if (entry.clsid != clsid) continue;
        ComPtr<IClassFactory> factory;
        // A new factory is made for each request. The local factory drops its reference on return,
        // so the reference from QueryInterface is what keeps the factory alive.
        if (HRESULT hr = ClassFactoryObject::create(factory, entry.create); FAILED(hr)) return hr;
        return factory->QueryInterface(iid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerModule::canUnloadNow() const { return moduleCanUnload() ? S_OK : S_FALSE; }

std::string ServerModule::modulePath() {
    Dl_info info{};
    // An address inside the runtime's copy in this shared object names it.
    if (::dladdr(&anchorInThisModule, &info) && info.dli_fname && *info.dli_fname) {
        char resolved[PATH_MAX];
        if (::realpath(info.dli_fname, resolved)) return resolved;
        return info.dli_fname;
    }
    std::error_code ec;
    // When dladdr gives no file name, the running executable's path is used instead; an error
    // leaves an empty string.
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

std::string ServerModule::standardClassScript(const ClassEntry& entry, bool withTypeLibrary) {
    // With a version-independent ProgID, a second top-level key is written whose CurVer names
    // %PROGID%. This is the link that ProgID resolution follows.
    const bool versionIndependent = !entry.versionIndependentProgId.empty();
    std::string s;
    s += "HKCR\n{\n";
    s += "  '%PROGID%' = s '%DESCRIPTION%'\n  {\n    CLSID = s '%CLSID%'\n  }\n";
    if (versionIndependent) {
        s += "  '%VIPROGID%' = s '%DESCRIPTION%'\n  {\n    CLSID = s '%CLSID%'\n    CurVer = s '%PROGID%'\n  }\n";
    }
    s += "  NoRemove CLSID\n  {\n";
    s += "    ForceRemove '%CLSID%' = s '%DESCRIPTION%'\n    {\n";
    s += "      ProgID = s '%PROGID%'\n";
    if (versionIndependent) s += "      VersionIndependentProgID = s '%VIPROGID%'\n";
    s += "      Programmable\n";
    s += "      InprocServer32 = s '%MODULE%'\n      {\n        val ThreadingModel = s '%THREADINGMODEL%'\n      }\n";
    // withTypeLibrary reflects whether typeLibrary_ is set, and symbolsFor fills %LIBID% only in
    // that case.
    if (withTypeLibrary) s += "      TypeLib = s '%LIBID%'\n";
    s += "    }\n  }\n}\n";
    return s;
}

RegistrationScript::Symbols ServerModule::symbolsFor(const ClassEntry& entry, const std::string& modulePath) const {
    RegistrationScript::Symbols symbols;
    symbols["MODULE"] = modulePath;
    symbols["MODULEDIR"] = std::filesystem::path(modulePath).parent_path().string();
    symbols["CLSID"] = entry.clsid.toString();
    symbols["PROGID"] = std::string(entry.progId);
    symbols["VIPROGID"] = std::string(entry.versionIndependentProgId);
    symbols["DESCRIPTION"] = std::string(entry.description);
    symbols["THREADINGMODEL"] = std::string(entry.threadingModel);
    // LIBID is the library id's toString form unless libidInClassKeys gives another spelling. That
    // spelling is allowed only if it parses to the same id, so an unparseable spelling also
    // throws.
    if (typeLibrary_) {
        const std::string_view spelling = typeLibrary_->libidInClassKeys;
        if (spelling.empty()) {
            symbols["LIBID"] = typeLibrary_->libid.toString();
        } else {
            // A spelling that names another id would register the classes
            // against a type library that is not there.
            if (Guid::fromString(spelling) != typeLibrary_->libid)
                throw std::logic_error("the class keys' TypeLib spelling is not the library's id");
            symbols["LIBID"] = std::string(spelling);
        }
    }
    return symbols;
}

HRESULT ServerModule::applyScripts(bool registering) const {
    // Resolved once and shared by every script.
    const std::string path = modulePath();
    std::vector<RegistrationScript> scripts;
    try {
        for (const ClassEntry& entry : classes_) {
            // A custom script receives the same symbols as the template. Parse errors and the
            // logic_error from symbolsFor both become SELFREG_E_CLASS.
            const std::string text = entry.registrationScript.empty()
                                         ? standardClassScript(entry, typeLibrary_.has_value())
                                         : std::string(entry.registrationScript);
            scripts.push_back(RegistrationScript::parse(text, symbolsFor(entry, path)));
        }
    } catch (const std::exception&) {
        return SELFREG_E_CLASS;
    }
    // The type library script needs only MODULE and MODULEDIR. It is added last, so in both
    // directions it is applied after the class scripts.
    if (typeLibrary_) {
        try {
            RegistrationScript::Symbols symbols;
            symbols["MODULE"] = path;
            symbols["MODULEDIR"] = std::filesystem::path(path).parent_path().string();
            scripts.push_back(RegistrationScript::parse(typeLibraryScript(*typeLibrary_), symbols));
        } catch (const std::exception&) {
            return SELFREG_E_TYPELIB;
        }
    }
    try {
        // Unregistering runs the same scripts through unregisterIn. The first result other than
        // ERROR_SUCCESS ends the loop and becomes the transaction's result.
        const LONG r = RegistryTransaction::run([&](RegistryTransaction& t) {
            for (const RegistrationScript& script : scripts) {
                const LONG result = registering ? script.registerIn(t) : script.unregisterIn(t);
                if (result != ERROR_SUCCESS) return result;
            }
            return ERROR_SUCCESS;
        });
        // ERROR_SUCCESS maps to S_OK; any other code keeps its Win32 value inside a failure
        // HRESULT.
        return HRESULT_FROM_WIN32(r);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT ServerModule::registerServer() const { return applyScripts(true); }

HRESULT ServerModule::unregisterServer() const { return applyScripts(false); }

}  // namespace orv::com
