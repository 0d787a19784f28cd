/*
 * Builds the two cancellation exceptions from texts translated into the language in force, and
 * turns a failed HRESULT into an ErroDesktop reading "operation: description" that carries the
 * code.
 */
#include "desktop/core/wrappers/ExcecaoDesktop.h"

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"

namespace orv::desktop {

ProcessoCancelado ProcessoCancelado::assinatura() {
    return ProcessoCancelado(orv::idioma::texto(orv::idioma::txtProcessoAssinaturaCancelado), false);
}

ProcessoCancelado ProcessoCancelado::carimbo() {
    return ProcessoCancelado(orv::idioma::texto(orv::idioma::txtProcessoCarimboCancelado), true);
}

void verificarHResult(orv::com::HRESULT hr, std::string_view operacao) {
    if (orv::com::FAILED(hr))
        throw ErroDesktop(std::string(operacao) + ": " + orv::com::describeHResult(hr), hr);
}

}  // namespace orv::desktop
