#pragma once
// Status codes of the two servers turned into the message the user reads:
// the code's text in the language in force, ". ", the word for error and the
// printed code, e.g. "Documento foi alterado após assinatura. Erro-30011".
// A code missing from its table reads with the table's fallback text
// (-30007's for the signing server, -50001's for the time-stamp server) and
// the code in decimal. Callers pass failures only: every signing code other
// than 1, every time-stamp code below 1.
#include <string>
#include <vector>

namespace orv::idioma {
struct TTextoIdioma;
}

namespace orv::desktop::ui {

// Signing server (OrvSignerCOM).
std::string getMensagemErroAssinatura(int codigo);
// Time-stamp server (OrvTSPKCom).
std::string getMensagemErroCarimbo(int codigo);

// Certificate checks (the CRL install of a path): the code's text alone,
// empty for a code without one.
std::string getMensagemErroCertificado(int codigo);

// Every code each table knows, in table order (tests and the gallery).
std::vector<int> codigosAssinatura();
std::vector<int> codigosCarimbo();
std::vector<int> codigosCertificado();

// The entry a code reads with, null for a code the table lacks (which then
// reads with the fallback text).
const idioma::TTextoIdioma* textoStatusAssinatura(int codigo);
const idioma::TTextoIdioma* textoStatusCarimbo(int codigo);

}  // namespace orv::desktop::ui
