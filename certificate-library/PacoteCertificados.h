#pragma once
// The certificate bundle files installed at start-up (certificados.cer,
// certificadosICPBrasil.cer): 8-bit text holding a sequence of records;
// everything outside records is ignored. A record is "<", three fields, ">".
// A field runs from the next "<" to the next ">"; CR and LF inside it are
// dropped. Field 1 is the store word ("root", "ca" or "normal", lower case,
// exact), field 2 free text, field 3 the certificate's DER as hexadecimal.
// A field not closed before the end of the text is empty.
//
// The store a word names belongs to the caller: the certificate library puts
// "normal" certificates in "AddressBook", the time-stamp server's Repositorio
// in "MY". Each passes its own table; the reading of records is this one.

#include <span>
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

// One store word and the store it names.
struct PalavraArmazenamento {
    std::string_view palavra;
    std::string_view armazenamento;
};

// The certificate library's words.
inline constexpr PalavraArmazenamento kPalavrasPacote[] = {
    {"root", "Root"}, {"ca", "CA"}, {"normal", "AddressBook"}};

// Reads the field starting at the next "<" from `pos` (its text up to the
// next ">", without CR and LF) and moves `pos` past that ">". A field whose
// "<" or ">" is missing before the end is empty and leaves `pos` at the end.
std::string lerCampoPacote(std::string_view texto, std::size_t& pos);

// Splits the text into records. Never fails: a text without records gives
// none.
LeituraPacote lerPacoteCertificados(std::string_view texto);

// The store `tabela` gives the word (compared exactly); empty for any other
// word. By default the library's words: "root" -> "Root", "ca" -> "CA",
// "normal" -> "AddressBook".
std::string armazenamentoDaPalavra(std::string_view palavra,
                                   std::span<const PalavraArmazenamento> tabela = kPalavrasPacote);

}  // namespace orv::certlib
