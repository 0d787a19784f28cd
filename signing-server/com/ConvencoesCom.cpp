/*
 * Converts BSTR arguments to UTF-8 strings and back through the platform's BSTR helpers.
 */
#include "signing-server/com/ConvencoesCom.h"

namespace orv::signing::com {

std::string textoDe(BSTR texto) { return orv::com::utf8FromBstr(texto); }

BSTR novoTexto(const std::string& texto) noexcept {
    return orv::com::bstrFromUtf8(texto);
}

}  // namespace orv::signing::com
