/*
 * Builds the captions for two dialogs, the root certificate confirmation and the PIN or passphrase
 * prompt, in the chosen language. Each table holds one row per caption with three texts,
 * Portuguese, English and Spanish in that order, so idioma 0, 1 or 2 picks the column. A row's
 * position is its field: the pointer arrays in textosHospedeiroLCR list the fields in table order
 * and are filled by walking both arrays in step. The structures are built only when the returned
 * confirmacaoRaiz or pin function is called.
 */
#include "crl-updater/TextosHospedeiroLCR.h"

#include <cstddef>
#include <iterator>

#include "crl-updater/TextosLCR.h"

namespace orv::lcr {

namespace {

// One row per caption, in the order of the structures' fields.
constexpr TTextoLCR kRaiz[] = {
    {{"Aviso de Segurança", "Security Warning", "Aviso de seguridad"}},
    {{"Você está prestes a instalar um certificado de uma autoridade de certificação raiz. Tudo o que for assinado "
      "por certificados emitidos por ela será considerado confiável.",
      "You are about to install a certificate from a root certification authority. Everything signed with "
      "certificates it issues will be trusted.",
      "Está a punto de instalar un certificado de una autoridad de certificación raíz. Todo lo que se firme con "
      "certificados emitidos por ella se considerará de confianza."}},
    {{"Assunto:", "Subject:", "Sujeto:"}},
    {{"Emissor:", "Issuer:", "Emisor:"}},
    {{"Impressão digital (SHA-1):", "Thumbprint (SHA-1):", "Huella digital (SHA-1):"}},
    {{"Validade:", "Validity:", "Validez:"}},
    {{"de %1 até %2", "from %1 to %2", "del %1 al %2"}},
    {{"Confira a impressão digital com a publicada pela autoridade. Deseja instalar este certificado?",
      "Check the thumbprint against the one the authority publishes. Do you want to install this certificate?",
      "Compare la huella digital con la que publica la autoridad. ¿Desea instalar este certificado?"}},
    {{"&Sim", "&Yes", "&Sí"}},
    {{"&Não", "&No", "&No"}},
};

// Rows 0 and 1 are the titles for a token and for a private key passphrase; the %1 to %3 markers
// in the prompts stay in the returned text.
constexpr TTextoLCR kPIN[] = {
    {{"PIN do token", "Token PIN", "PIN del token"}},
    {{"Senha da chave privada", "Private key passphrase", "Contraseña de la clave privada"}},
    {{"Digite o PIN do token \"%1\" (número de série %2) para usar o certificado \"%3\".",
      "Enter the PIN of the token \"%1\" (serial number %2) to use the certificate \"%3\".",
      "Introduzca el PIN del token \"%1\" (número de serie %2) para usar el certificado \"%3\"."}},
    {{"Digite a senha da chave privada do certificado \"%1\".",
      "Enter the passphrase of the private key of the certificate \"%1\".",
      "Introduzca la contraseña de la clave privada del certificado \"%1\"."}},
    {{"PIN:", "PIN:", "PIN:"}},
    {{"Senha:", "Passphrase:", "Contraseña:"}},
    {{"O PIN digitado está errado.", "The PIN given was wrong.", "El PIN introducido es incorrecto."}},
    {{"A senha digitada está errada.", "The passphrase given was wrong.", "La contraseña introducida es incorrecta."}},
    {{"Restam poucas tentativas antes que o PIN seja bloqueado.", "Few tries are left before the PIN is blocked.",
      "Quedan pocos intentos antes de que el PIN se bloquee."}},
    {{"Esta é a última tentativa: mais um PIN errado bloqueia o token.",
      "This is the final try: one more wrong PIN blocks the token.",
      "Este es el último intento: un PIN incorrecto más bloquea el token."}},
    {{"OK", "OK", "Aceptar"}},
    {{"Cancelar", "Cancel", "Cancelar"}},
};

// Pins both row counts to the field lists below; it catches a row added or dropped, not two rows
// swapped.
static_assert(std::size(kRaiz) == 10 && std::size(kPIN) == 12, "one row per caption of the two windows");

}  // namespace

orv::ui::TextosHospedeiro textosHospedeiroLCR(int idioma) {
    // Each call converts one row's UTF-8 text in the captured language into a QString.
    auto q = [idioma](const TTextoLCR& linha) { return QString::fromUtf8(linha[idioma]); };
    orv::ui::TextosHospedeiro textos;
    // q is captured by value together with idioma, so the returned closures keep the language
    // after this function returns.
    textos.confirmacaoRaiz = [q] {
        orv::ui::TextosConfirmacaoRaiz r;
        QString* campos[] = {&r.titulo, &r.pergunta, &r.assunto, &r.emissor, &r.thumbprint,
                             &r.validade, &r.periodo, &r.confirmacao, &r.sim, &r.nao};
        // The same i indexes the field pointers and the table; for example, i = 4 puts "Thumbprint
        // (SHA-1):" into r.thumbprint when idioma is 1.
        for (std::size_t i = 0; i < std::size(campos); ++i) *campos[i] = q(kRaiz[i]);
        return r;
    };
    textos.pin = [q] {
        orv::ui::TextosPIN p;
        QString* campos[] = {&p.titulo, &p.tituloSenha, &p.pedidoToken, &p.pedidoSenha, &p.rotuloPIN, &p.rotuloSenha,
                             &p.pinErrado, &p.senhaErrada, &p.poucasTentativas, &p.ultimaTentativa, &p.ok, &p.cancelar};
        // Twelve fields against twelve rows; for example, i = 8 puts the few-tries warning into
        // p.poucasTentativas, and the last two rows become the button captions.
        for (std::size_t i = 0; i < std::size(campos); ++i) *campos[i] = q(kPIN[i]);
        return p;
    };
    return textos;
}

}  // namespace orv::lcr
