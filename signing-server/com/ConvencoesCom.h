#pragma once
// The method conventions every class of OrvSignerCOM follows, in one place:
// - the method returns S_OK and gives its outcome in its [out,retval]
//   parameter (E_POINTER only when that parameter itself is null: there is
//   then nowhere to put an outcome);
// - a null BSTR counts as an empty text; texts are UTF-8 inside;
// - string results are new BSTRs (an allocation that fails gives null, which
//   every caller reads as an empty text);
// - no exception leaves a method: what escapes the engine becomes a status
//   through the signing family's error table.

#include <exception>
#include <string>
#include <utility>

#include "platform/com/Bstr.h"
#include "platform/com/Guarded.h"
#include "platform/com/HResult.h"
#include "signing-server/engine/TabelaErrosAssinatura.h"

namespace orv::signing::com {

using orv::com::BSTR;
using orv::com::HRESULT;
using orv::com::INT;

// The `desanexada` argument of the signing and verification methods: the
// content inside the signature (0) or apart from it (1).
inline constexpr int kAnexada = 0;
inline constexpr int kDesanexada = 1;

// A BSTR argument as UTF-8 (null and over-long texts give "").
std::string textoDe(BSTR texto);

// A new BSTR of `texto`; null when memory runs out. Never throws.
BSTR novoTexto(const std::string& texto) noexcept;

// Runs `operacao` (which gives a status) and stores its status, or the
// status of the exception it raised. S_OK, or E_POINTER for a null `status`.
template <class Operacao>
HRESULT comStatus(INT* status, Operacao&& operacao) noexcept {
    return orv::com::guardedOut(status, std::forward<Operacao>(operacao), [](std::exception_ptr erro) noexcept {
        return statusDaExcecao(std::move(erro), EtapaAssinatura::Qualquer);
    });
}

// Runs `operacao` (which gives a text) and stores it as a new BSTR; an
// exception gives the empty text.
template <class Operacao>
HRESULT comTexto(BSTR* resultado, Operacao&& operacao) noexcept {
    if (resultado) *resultado = nullptr;
    return orv::com::guardedOut(
        resultado, [&] { return novoTexto(std::forward<Operacao>(operacao)()); }, BSTR{nullptr});
}

}  // namespace orv::signing::com
