// The program's two host questions: the confirmation before a root goes
// into the "ROOT" store (an ICP-Brasil root, as "Instalar certificado raiz
// ICP-Brasil" brings it), and the PIN of a token: the first ask, and an ask
// after a wrong PIN with the card's last try.

#include "RegistroCenas.h"
#include "desktop/ui/principal/TextosHospedeiro.h"
#include "platform/ui/DialogosHospedeiro.h"
#include "platform/ui/TdmSkins.h"

namespace {

using namespace orv::ui;
using orv::galeria::ContextoCena;

ORV_CENA_GALERIA(confirmaRaiz, "hospedeiro-confirma-raiz", [](const ContextoCena& c) {
    DadosConfirmacaoRaiz d;
    d.assunto = QStringLiteral("C=BR\nO=ICP-Brasil\nOU=Instituto Nacional de Tecnologia da Informacao - ITI\n"
                               "CN=Autoridade Certificadora Raiz Brasileira v5");
    d.emissor = d.assunto;
    d.thumbprint = QStringLiteral("4A CA DA B1 4B 74 BF 4F BA 7B AC E6 4B 91 80 1C 44 B8 CC 66");
    d.validoDe = QStringLiteral("02/03/2016 10:01:38");
    d.validoAte = QStringLiteral("02/03/2029 10:01:38");
    auto w = std::make_unique<DialogoConfirmaRaiz>(d, orv::desktop::ui::textosConfirmacaoRaiz());
    c.skins.bsInternas->aplicar(*w);
    return w;
});

DadosPIN cartao() {
    DadosPIN d;
    d.token = QStringLiteral("Cartao ICP");
    d.serial = QStringLiteral("2904A6D75D37A199");
    d.certificado = QStringLiteral("FULANO DE TAL:11144477735");
    return d;
}

ORV_CENA_GALERIA(pin, "hospedeiro-pin", [](const ContextoCena& c) {
    auto w = std::make_unique<DialogoPIN>(cartao(), orv::desktop::ui::textosPIN());
    c.skins.bsInternas->aplicar(*w);
    return w;
});

ORV_CENA_GALERIA(pinUltima, "hospedeiro-pin-ultima-tentativa", [](const ContextoCena& c) {
    DadosPIN d = cartao();
    d.respostaErrada = true;
    d.tentativas = DadosPIN::Tentativas::Ultima;
    auto w = std::make_unique<DialogoPIN>(d, orv::desktop::ui::textosPIN());
    c.skins.bsInternas->aplicar(*w);
    return w;
});

}  // namespace
