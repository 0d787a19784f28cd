/*
 * Builds the two ready-made contexts, and both create server objects with CoCreateInstance
 * in-process: padrao returns one shared context bound to the compiled-in catalogue, while
 * comCatalogo gives each caller a new context that owns its own catalogue.
 */
#include "desktop/core/wrappers/ContextoCom.h"

#include "platform/com/Runtime.h"

namespace orv::desktop {

namespace {
orv::com::HRESULT criarNoServidor(const orv::com::Guid& clsid, const orv::com::Guid& iid, void** objeto) {
    return orv::com::CoCreateInstance(clsid, nullptr, orv::com::CLSCTX_INPROC_SERVER, iid, objeto);
}
}  // namespace

std::shared_ptr<const ContextoCom> ContextoCom::padrao() {
    // The aliasing shared_ptr constructor with an empty owner points at the static default
    // catalogue without owning it, so nothing ever deletes it.
    static const std::shared_ptr<const ContextoCom> contexto = std::make_shared<const ContextoCom>(ContextoCom{
        criarNoServidor, std::shared_ptr<const CatalogoRaizes>(std::shared_ptr<const CatalogoRaizes>(),
                                                                &CatalogoRaizes::padrao())});
    return contexto;
}

std::shared_ptr<const ContextoCom> ContextoCom::comCatalogo(CatalogoRaizes catalogo) {
    return std::make_shared<const ContextoCom>(
        ContextoCom{criarNoServidor, std::make_shared<const CatalogoRaizes>(std::move(catalogo))});
}

}  // namespace orv::desktop
