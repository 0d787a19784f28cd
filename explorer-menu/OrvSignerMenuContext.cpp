// The frame of OrvSignerMenuContext: its one class, its registration (the
// standard class keys, the context-menu handler of every file type, and the
// extension's entry in the approved list) and its type library, as the four
// exports of an in-process server.

#include <string>

#include "explorer-menu/CMenuContext.h"
#include "explorer-menu/interfaces/OrvSignerMenuContextIds.h"
#include "platform/com/RegistryKey.h"
#include "platform/com/ServerExports.h"
#include "platform/com/ServerModule.h"
#include "platform/shell/ContextMenu.h"

namespace orv::menu {

namespace {

using orv::com::ClassEntry;
using orv::com::HRESULT;

constexpr const char* kValorAprovado = "SimpleShlExt extension";

ClassEntry entradaMenuContext(std::string_view script) {
    return ClassEntry{CLSID_MenuContext, kProgIdMenuContext, kProgIdIndependenteMenuContext, "MenuContext Class",
                      "Apartment", &CMenuContext::createInstance, script};
}

// The standard keys, then the handler of every file type ("*"), which
// unregistration removes while leaving the other handlers' keys.
const std::string& scriptMenuContext() {
    static const std::string script = orv::com::ServerModule::standardClassScript(entradaMenuContext({}), true) +
                                      "\nHKCR\n"
                                      "{\n"
                                      "    NoRemove *\n"
                                      "    {\n"
                                      "        NoRemove ShellEx\n"
                                      "        {\n"
                                      "            NoRemove ContextMenuHandlers\n"
                                      "            {\n"
                                      "                ForceRemove MenuContext = s '%CLSID%'\n"
                                      "            }\n"
                                      "        }\n"
                                      "    }\n"
                                      "}\n";
    return script;
}

const orv::com::ServerModule& moduloMenuContext() {
    static const orv::com::ServerModule modulo(
        {entradaMenuContext(scriptMenuContext())},
        orv::com::TypeLibraryInfo{LIBID_ORVSIGNERMENUCONTEXTLib, 1, 0, "OrvSignerMenuContext 1.0 Type Library",
                                  {&IMenuContext::typeInfo}});
    return modulo;
}

// The approved list is the machine's; an installation for one user, which
// cannot write the machine's hive, approves the extension in its own hive
// (the same key under HKEY_CURRENT_USER), as its class keys also go there.
HRESULT aprovar() {
    const std::string nome = CLSID_MenuContext.toString();
    orv::com::RegistryKey maquina;
    if (maquina.open(orv::com::RootKey::LocalMachine, orv::shell::kApprovedExtensionsKey,
                     orv::com::RegistryAccess::ReadWrite) == orv::com::ERROR_SUCCESS &&
        maquina.setString(nome, kValorAprovado) == orv::com::ERROR_SUCCESS)
        return orv::com::S_OK;
    orv::com::RegistryKey usuario;
    if (usuario.create(orv::com::RootKey::CurrentUser, orv::shell::kApprovedExtensionsKey) == orv::com::ERROR_SUCCESS &&
        usuario.setString(nome, kValorAprovado) == orv::com::ERROR_SUCCESS)
        return orv::com::S_OK;
    return orv::com::E_ACCESSDENIED;
}

void desaprovar() {
    const std::string nome = CLSID_MenuContext.toString();
    for (const auto raiz : {orv::com::RootKey::LocalMachine, orv::com::RootKey::CurrentUser}) {
        orv::com::RegistryKey chave;
        if (chave.open(raiz, orv::shell::kApprovedExtensionsKey, orv::com::RegistryAccess::ReadWrite) ==
            orv::com::ERROR_SUCCESS)
            chave.deleteValue(nome);
    }
}

}  // namespace

}  // namespace orv::menu

ORV_COM_EXPORT orv::com::HRESULT DllGetClassObject(orv::com::REFCLSID clsid, orv::com::REFIID iid,
                                                   void** object) noexcept {
    if (!object) return orv::com::E_POINTER;
    *object = nullptr;
    return orv::com::guardedExport([&] { return orv::menu::moduloMenuContext().getClassObject(clsid, iid, object); },
                                   orv::com::E_UNEXPECTED);
}

ORV_COM_EXPORT orv::com::HRESULT DllCanUnloadNow() noexcept {
    return orv::com::guardedExport([] { return orv::menu::moduloMenuContext().canUnloadNow(); }, orv::com::S_FALSE,
                                   orv::com::S_FALSE);
}

// The approved entry first: without it nothing else is registered.
ORV_COM_EXPORT orv::com::HRESULT DllRegisterServer() noexcept {
    return orv::com::guardedExport(
        [] {
            if (const orv::com::HRESULT hr = orv::menu::aprovar(); orv::com::FAILED(hr)) return hr;
            return orv::menu::moduloMenuContext().registerServer();
        },
        orv::com::E_UNEXPECTED);
}

ORV_COM_EXPORT orv::com::HRESULT DllUnregisterServer() noexcept {
    return orv::com::guardedExport(
        [] {
            orv::menu::desaprovar();
            return orv::menu::moduloMenuContext().unregisterServer();
        },
        orv::com::E_UNEXPECTED);
}
