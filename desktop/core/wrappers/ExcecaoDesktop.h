#pragma once
// The desktop's two exception types for work done through the servers.
//
// ErroDesktop: a COM call that failed (a failed HRESULT, or an object that
// could not be created), or another failure of the desktop's own; its text is
// what the window shows in the message box.
// ProcessoCancelado: the user's cancellation of a signing or stamping flow. It
// is not an ErroDesktop, so that handlers keep the two apart: a cancellation
// is shown by nobody, a failure always is.

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/com/HResult.h"

namespace orv::desktop {

class ErroDesktop : public std::runtime_error {
public:
    explicit ErroDesktop(const std::string& mensagem, orv::com::HRESULT hr = orv::com::E_FAIL)
        : std::runtime_error(mensagem), hr_(hr) {}
    orv::com::HRESULT hresult() const { return hr_; }

private:
    orv::com::HRESULT hr_;
};

class ProcessoCancelado : public std::runtime_error {
public:
    // The translated "Processo de assinatura cancelado!" in the language in force.
    static ProcessoCancelado assinatura();
    // The translated "Processo de Carimbo do tempo cancelado!".
    static ProcessoCancelado carimbo();

    // True for the stamping cancellation.
    bool isCarimbo() const { return carimbo_; }

private:
    ProcessoCancelado(const std::string& mensagem, bool carimbo) : std::runtime_error(mensagem), carimbo_(carimbo) {}

    bool carimbo_;
};

// Raises ErroDesktop naming `operacao` when `hr` is a failure.
void verificarHResult(orv::com::HRESULT hr, std::string_view operacao);

}  // namespace orv::desktop
