#pragma once
// ContextoCom: what every wrapper needs beside its own server object: how
// server objects are made (by CLSID through the COM runtime, in-process) and
// which roots are ICP-Brasil roots. Elements of a certification path are made
// by the wrapper itself, so the context travels from a certificate to its
// path. Tests give a context whose creator hands out recording fakes.

#include <functional>
#include <memory>
#include <string_view>

#include "desktop/core/wrappers/CatalogoRaizes.h"
#include "desktop/core/wrappers/ExcecaoDesktop.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"

namespace orv::desktop {

struct ContextoCom {
    // Makes an object of class `clsid` and gives interface `iid` (CoCreateInstance's contract).
    using Criador = std::function<orv::com::HRESULT(const orv::com::Guid& clsid, const orv::com::Guid& iid,
                                                    void** objeto)>;

    Criador criador;
    std::shared_ptr<const CatalogoRaizes> catalogo;

    // CoCreateInstance (in-process servers) and the default catalogue.
    static std::shared_ptr<const ContextoCom> padrao();
    // The same creator with another catalogue.
    static std::shared_ptr<const ContextoCom> comCatalogo(CatalogoRaizes catalogo);

    // A new object through interface I; raises ErroDesktop naming `classe`
    // when it cannot be made (a server that answers S_OK with no object included).
    template <class I>
    orv::com::ComPtr<I> criar(const orv::com::Guid& clsid, std::string_view classe) const {
        orv::com::ComPtr<I> objeto;
        const orv::com::HRESULT hr = criador(clsid, I::kIid, objeto.putVoid());
        verificarHResult(hr, classe);
        if (!objeto) throw ErroDesktop(std::string(classe) + ": the server gave no object", orv::com::E_POINTER);
        return objeto;
    }
};

}  // namespace orv::desktop
