// The servers' interface headers come before any Qt header: Qt's `slots`
// keyword macro would otherwise meet their identifiers.
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"

#include "desktop/ui/comum/testing/FakesJanelas.h"

namespace orv::desktop::ui::falsos {

JanelaPrincipalFalsa::JanelaPrincipalFalsa(TOrvVerificadora* verificadora) : verificadora_(verificadora) {}

JanelaPrincipalFalsa::~JanelaPrincipalFalsa() = default;

TOrvAssinadora* JanelaPrincipalFalsa::assinadora() {
    if (!comServidores) return nullptr;
    if (!assinadora_) assinadora_ = std::make_unique<TOrvAssinadora>();
    return assinadora_.get();
}

TOrvCarimbadora* JanelaPrincipalFalsa::carimbadora() {
    if (!comServidores) return nullptr;
    if (!carimbadora_) carimbadora_ = std::make_unique<TOrvCarimbadora>();
    return carimbadora_.get();
}

}  // namespace orv::desktop::ui::falsos
