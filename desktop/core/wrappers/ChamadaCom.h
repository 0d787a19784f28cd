#pragma once
// Internal to the wrappers: one call of an interface method whose last
// parameter is the [out,retval] value, its HRESULT checked (a failure raises
// ErroDesktop naming the method) and a returned BSTR freed.

#include <string>
#include <string_view>
#include <type_traits>

#include "desktop/core/wrappers/ExcecaoDesktop.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

namespace orv::desktop::detalhe {

template <class I, class... P, class... A>
std::string texto(I* objeto, orv::com::HRESULT (I::*metodo)(P...), std::string_view nome, A... argumentos) {
    orv::com::BSTR b = nullptr;
    const orv::com::HRESULT hr = (objeto->*metodo)(argumentos..., &b);
    const orv::com::Bstr dono = orv::com::Bstr::attach(b);
    verificarHResult(hr, nome);
    return dono.utf8();
}

template <class I, class... P, class... A>
std::int32_t numero(I* objeto, orv::com::HRESULT (I::*metodo)(P...), std::string_view nome, A... argumentos) {
    std::int32_t v = 0;
    verificarHResult((objeto->*metodo)(argumentos..., &v), nome);
    return v;
}

// A method with no result value.
template <class I, class... P, class... A>
void chamar(I* objeto, orv::com::HRESULT (I::*metodo)(P...), std::string_view nome, A... argumentos) {
    verificarHResult((objeto->*metodo)(argumentos...), nome);
}

}  // namespace orv::desktop::detalhe
