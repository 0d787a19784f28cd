// The frame of OrvTSPKCom: its class table, its registration and its
// type library ORVTSPKCOMLib, turned into the four exports of an in-process
// server. The table lists the classes in the server's order: TSPK, then
// Repositorio and Certificado. None brings a script of its own: each
// registers the standard keys under HKEY_CLASSES_ROOT
// (ServerModule::standardClassScript): both ProgIDs (the version-independent
// one with CurVer) and the CLSID key, which unregistration removes whole
// while leaving HKCR\CLSID itself, with TypeLib naming ORVTSPKCOMLib.

#include <string_view>

#include "platform/com/ServerExports.h"
#include "platform/com/ServerModule.h"
#include "timestamp-server/com/CCertificado.h"
#include "timestamp-server/com/CRepositorio.h"
#include "timestamp-server/com/CTSPK.h"
#include "timestamp-server/interfaces/ICertificado.h"
#include "timestamp-server/interfaces/IRepositorio.h"
#include "timestamp-server/interfaces/ITSPK.h"
#include "timestamp-server/interfaces/OrvTSPKComIds.h"

namespace orv::tspk::com {

namespace {

const orv::com::ServerModule& moduloOrvTSPKCom() {
    using orv::com::ClassEntry;
    static const orv::com::ServerModule modulo(
        {
            ClassEntry{CLSID_TSPK, "OrvTSPKCom.TSPK.1", "OrvTSPKCom.TSPK", "TSPK Class", "Apartment",
                       &CTSPK::createInstance},
            ClassEntry{CLSID_Repositorio, "OrvTSPKCom.Repositorio.1", "OrvTSPKCom.Repositorio", "Repositorio Class",
                       "Apartment", &CRepositorio::createInstance},
            ClassEntry{CLSID_Certificado, "OrvTSPKCom.Certificado.1", "OrvTSPKCom.Certificado", "Certificado Class",
                       "Apartment", &CCertificado::createInstance},
        },
        orv::com::TypeLibraryInfo{LIBID_ORVTSPKCOMLib, 1, 0, kTypeLibraryHelpString,
                                  {&ITSPK::typeInfo, &IRepositorio::typeInfo, &ICertificado::typeInfo}});
    return modulo;
}

}  // namespace

}  // namespace orv::tspk::com

ORV_COM_SERVER_EXPORTS(orv::tspk::com::moduloOrvTSPKCom())
