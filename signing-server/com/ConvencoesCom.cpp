#include "signing-server/com/ConvencoesCom.h"

namespace orv::signing::com {

std::string textoDe(BSTR texto) { return orv::com::utf8FromBstr(texto); }

BSTR novoTexto(const std::string& texto) noexcept {
    try {
        return orv::com::bstrFromUtf8(texto);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace orv::signing::com
