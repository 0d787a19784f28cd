#pragma once
// Readers that turn a CRL or signature file into DER bytes. Such a file holds
// DER bytes, or Base64 text (armoured between the CRL marker lines, or bare),
// written 8-bit or as UTF-16 text.
//
// UTF-16 detection (isTextoUnicode), standing in for the system's text test:
// the bytes are UTF-16 text when their count is even and at least 2, and
//   - they start with a byte-order mark (FF FE or FE FF), or
//   - read as 16-bit units, none is 0000, and at least three quarters of the
//     units have a zero high byte and a non-zero low byte in one byte order
//     (ASCII written as UTF-16LE or UTF-16BE) while no unit has that pattern
//     in the other order.
// DER and 8-bit text never pass: DER has its zero bytes scattered, 8-bit
// text has none.
//
// Files that are not regular files (FIFOs, devices, folders) are read as
// empty, so that a reader never blocks; a size that does not fit a signed
// 32-bit length is refused the same way.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "certificate-library/BlocoDados.h"

namespace orv::certlib {

inline constexpr std::string_view MARCADOR_INICIO_CRL = "-----BEGIN X509 CRL-----";
inline constexpr std::string_view MARCADOR_FIM_CRL = "-----END X509 CRL-----";
// The word whose presence marks armoured text.
inline constexpr std::string_view MARCADOR_ARMADURA = "BEGIN";
// The message of the exception raised for broken armour.
inline constexpr const char* MENSAGEM_ERRO_CABECALHO_LCR = "Erro ao extraindo cabeçalho da lcr";

// The whole file as bytes; empty when it cannot be opened, is not a regular
// file or has no bytes. std::bad_alloc is passed on.
BlocoDados lerArquivoBinario(const std::string& caminho);

// The file read as Base64 text (8-bit, or UTF-16 narrowed by
// estreitarTextoUnicode) and decoded; empty when it
// cannot be opened or has no bytes. Throws std::runtime_error with
// MENSAGEM_ERRO_CABECALHO_LCR for broken armour (see decodificarTextoBase64).
BlocoDados lerArquivoCRL(const std::string& caminho);

// Base64 text to bytes. Text holding "BEGIN" after its first character is
// armoured: the CRL marker lines are removed and the text between them
// decoded; otherwise the whole block is decoded. Characters outside the
// Base64 alphabet are skipped. Empty when nothing decodes. Throws
// std::runtime_error with MENSAGEM_ERRO_CABECALHO_LCR when armoured text
// lacks either CRL marker line.
BlocoDados decodificarTextoBase64(BlocoDados texto);

// True when "BEGIN" first occurs in `texto` after its first character.
bool isPEM(std::string_view texto);

// The text without the CRL marker lines: the begin marker is cut out, and the
// end marker with everything after it. Throws std::runtime_error with
// MENSAGEM_ERRO_CABECALHO_LCR when either marker is missing.
std::string retirarMarcadoresCRL(std::string_view texto);

// The UTF-16 test described above.
bool isTextoUnicode(std::span<const std::uint8_t> bytes);

// UTF-16 text as 8-bit text, one character per 16-bit unit, so that the
// text keeps all its characters, the last one included:
//   - a leading byte-order mark (FF FE little-endian, FE FF big-endian) sets
//     the byte order and is not a character;
//   - without one, the order is the one in which most units read as ASCII
//     (a zero high byte), little-endian when neither order shows it;
//   - a unit up to 00FF gives that byte (0000 gives a zero byte, where text
//     read as a C string ends); any other unit gives '?', a character that
//     neither Base64 nor armour lines hold;
//   - the lone last byte of an odd count is not read.
// Both the CRL file reader and the signature file reader narrow through it.
std::string estreitarTextoUnicode(std::span<const std::uint8_t> bytes);

// The private temporary folder (orv::os::privateTempDir, mode 0700, made on
// first use) with a trailing "/". Throws std::system_error when it cannot be
// made. Paths are not limited to 260 characters here.
std::string pastaTemporaria();

}  // namespace orv::certlib
