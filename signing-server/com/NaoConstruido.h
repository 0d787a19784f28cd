#pragma once
// The answer of the classes whose engines have not been built yet
// (Verificador, Carimbo, Certificado, CRL, Repositorio): they are registered
// and creatable, so that clients and the installation check find them, and
// every method answers as the class does while it holds nothing: integers
// -30031 (object not initialised), texts empty (null), objects null; methods
// without a result do nothing. No method fails or throws.

#include "platform/com/Bstr.h"
#include "platform/com/HResult.h"
#include "signing-server/engine/CodigosStatus.h"

namespace orv::signing::com {

inline orv::com::HRESULT naoConstruido(orv::com::INT* resultado) {
    if (!resultado) return orv::com::E_POINTER;
    *resultado = status::ERRO_NAO_INICIALIZADO;
    return orv::com::S_OK;
}

inline orv::com::HRESULT naoConstruido(orv::com::BSTR* resultado) {
    if (!resultado) return orv::com::E_POINTER;
    *resultado = nullptr;
    return orv::com::S_OK;
}

template <class Interface>
orv::com::HRESULT naoConstruido(Interface** resultado) {
    if (!resultado) return orv::com::E_POINTER;
    *resultado = nullptr;
    return orv::com::S_OK;
}

}  // namespace orv::signing::com
