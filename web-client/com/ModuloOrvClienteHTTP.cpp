// The frame of OrvClienteHTTP: its class table of one class, OrvHTTP, with
// the standard registration (both ProgIDs, the CLSID key removed whole on
// unregistration, apartment threading, the TypeLib value) and its type
// library ORVCLIENTEHTTPLib, turned into the four exports of an in-process
// server.

#include "platform/com/ServerExports.h"
#include "platform/com/ServerModule.h"
#include "web-client/com/COrvHTTP.h"
#include "web-client/interfaces/IOrvHTTP.h"
#include "web-client/interfaces/OrvClienteHTTPIds.h"

namespace orv::webclient {

namespace {

const orv::com::ServerModule& moduloOrvClienteHTTP() {
    static const orv::com::ServerModule modulo(
        {
            orv::com::ClassEntry{CLSID_OrvHTTP, kProgIdOrvHTTP, kProgIdIndependenteOrvHTTP, kDescricaoOrvHTTP,
                                 "Apartment", &COrvHTTP::createInstance},
        },
        orv::com::TypeLibraryInfo{LIBID_ORVCLIENTEHTTPLib, 1, 0, kTypeLibraryHelpString, {&IOrvHTTP::typeInfo}});
    return modulo;
}

}  // namespace

}  // namespace orv::webclient

ORV_COM_SERVER_EXPORTS(orv::webclient::moduloOrvClienteHTTP())
