// The frame of OrvSignerCOM: its class table (six classes, in this order),
// its registration and its type library ORVSIGNERCOMLib, turned into
// the four exports of an in-process server.

#include <string_view>

#include "platform/com/ServerExports.h"
#include "platform/com/ServerModule.h"
#include "signing-server/com/CAssinador.h"
#include "signing-server/com/CCRL.h"
#include "signing-server/com/CCarimbo.h"
#include "signing-server/com/CCertificado.h"
#include "signing-server/com/CRepositorio.h"
#include "signing-server/com/CVerificador.h"
#include "signing-server/interfaces/OrvSignerComIds.h"

namespace orv::signing::com {

namespace {

// Every class registers the standard keys under HKEY_CLASSES_ROOT (no
// script of its own; ServerModule::standardClassScript): both ProgIDs (the
// version-independent one with CurVer) and the CLSID key, which
// unregistration removes whole while leaving HKCR\CLSID itself. The TypeLib
// value of the CLSID keys keeps the spelling the server has always written.
constexpr std::string_view kLibidNasClasses = "{6A8AD962-44DD-4f00-97EB-E82C8FEAC5E5}";
static_assert(orv::com::Guid::parse(kLibidNasClasses) == LIBID_ORVSIGNERCOMLib);

const orv::com::ServerModule& moduloOrvSignerCom() {
    using orv::com::ClassEntry;
    static const orv::com::ServerModule modulo(
        {
            ClassEntry{CLSID_CRL, "OrvSignerCOM.CRL.1", "OrvSignerCOM.CRL", "CRL Class", "Apartment",
                       &CCRL::createInstance},
            ClassEntry{CLSID_Carimbo, "OrvSignerCOM.Carimbo.1", "OrvSignerCOM.Carimbo", "Carimbo Class", "Apartment",
                       &CCarimbo::createInstance},
            ClassEntry{CLSID_Certificado, "OrvSignerCOM.Certificado.1", "OrvSignerCOM.Certificado",
                       "Certificado Class", "Apartment", &CCertificado::createInstance},
            ClassEntry{CLSID_Repositorio, "OrvSignerCOM.Repositorio.1", "OrvSignerCOM.Repositorio",
                       "Repositorio Class", "Apartment", &CRepositorio::createInstance},
            ClassEntry{CLSID_Assinador, "OrvSignerCOM.Assinador.1", "OrvSignerCOM.Assinador", "Assinador Class",
                       "Apartment", &CAssinador::createInstance},
            ClassEntry{CLSID_Verificador, "OrvSignerCOM.Verificador.1", "OrvSignerCOM.Verificador",
                       "Verificador Class", "Apartment", &CVerificador::createInstance},
        },
        orv::com::TypeLibraryInfo{LIBID_ORVSIGNERCOMLib, 1, 0, kTypeLibraryHelpString,
                                  {&ICRL::typeInfo, &ICarimbo::typeInfo, &ICertificado::typeInfo,
                                   &IRepositorio::typeInfo, &IAssinador::typeInfo, &IVerificador::typeInfo},
                                  kLibidNasClasses});
    return modulo;
}

}  // namespace

}  // namespace orv::signing::com

ORV_COM_SERVER_EXPORTS(orv::signing::com::moduloOrvSignerCom())
