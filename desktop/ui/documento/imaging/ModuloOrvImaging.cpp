// The frame of OrvImaging.so: two classes, the viewer control and the
// imaging control, registered with the standard keys (no type library: the
// host calls them through their vtables only).

#include "desktop/ui/documento/imaging/CVisualizador.h"
#include "platform/com/ServerExports.h"
#include "platform/com/ServerModule.h"

namespace orv::imaging {

namespace {

const orv::com::ServerModule& moduloOrvImaging() {
    using orv::com::ClassEntry;
    static const orv::com::ServerModule modulo({
        ClassEntry{CLSID_Visualizador, "OrvImaging.Visualizador.1", kProgIdVisualizador, "Visualizador Class",
                   "Apartment", &CVisualizador::createInstance},
        ClassEntry{CLSID_Imagem, "OrvImaging.Imagem.1", kProgIdImagem, "Imagem Class", "Apartment",
                   &CImagem::createInstance},
    });
    return modulo;
}

}  // namespace

}  // namespace orv::imaging

ORV_COM_SERVER_EXPORTS(orv::imaging::moduloOrvImaging())
