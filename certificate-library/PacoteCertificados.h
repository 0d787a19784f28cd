#pragma once
// The certificate bundle files installed at start-up (certificados.cer,
// certificadosICPBrasil.cer): 8-bit text holding a sequence of records;
// everything outside records is ignored. A record is "<", three fields, ">".
// A field runs from the next "<" to the next ">"; CR and LF inside it are
// dropped. Field 1 is the store word ("root", "ca" or "normal", lower case,
// exact), field 2 free text, field 3 the certificate's DER as hexadecimal.
// A field not closed before the end of the text is empty.

#include <string>
#include <string_view>
#include <vector>

namespace orv::certlib {

struct RegistroPacote {
    std::string palavra;        // field 1
    std::string texto;          // field 2
    std::string certificadoHex; // field 3
};

struct LeituraPacote {
    std::vector<RegistroPacote> registros;  // in file order
    // The last record's fields were read but no ">" closes it: the reading
    // ends there with -402 once that record has been handled.
    bool ultimoNaoFechado = false;
};

// Splits the text into records. Never fails: a text without records gives
// none.
LeituraPacote lerPacoteCertificados(std::string_view texto);

// "root" -> "Root", "ca" -> "CA", "normal" -> "AddressBook"; empty for any
// other word (compared exactly).
std::string armazenamentoDaPalavra(std::string_view palavra);

}  // namespace orv::certlib
