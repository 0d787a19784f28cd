#pragma once
// Moving bytes across text boundaries: Base64 (memory data, exported
// certificates), hexadecimal (thumbprints, serial numbers, DER walkers, memory
// data) and the dotted text of DER object identifiers. No state is kept.
//
// Counts and lengths that the rest of the system keeps in signed 32-bit fields
// are bounded here: an input whose result would not fit is refused with
// std::length_error, never wrapped.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::certlib {

// Status of hexParaBinario for a character that is neither a hexadecimal digit
// nor a blank.
inline constexpr int ERRO_HEXADECIMAL = -801;

// Base64 (RFC 4648 alphabet, "=" padding) in lines of exactly 76 characters,
// each ended by CR LF, then the last, shorter line without CR LF. When the
// complete 3-byte groups end exactly at a 76-character boundary the text ends
// with CR LF; a padded final group never adds CR LF (after a full line it
// stands alone on the next one). An empty block gives an empty text.
std::string codificarBase64(std::span<const std::uint8_t> bytes);

// Decodes Base64 text. Characters outside the alphabet are skipped: CR and LF
// silently, any other also sets *caracterInvalido to true (which is otherwise
// left as the caller set it). Decoding stops at the first "="; a text that
// starts with "=" gives nothing. A final group of 3 characters gives 2 bytes,
// of 2 characters 1 byte, of 1 character nothing.
std::vector<std::uint8_t> decodificarBase64(std::string_view texto, bool* caracterInvalido = nullptr);

// Hexadecimal text of either case to bytes, high nibble first. A blank ends a
// byte early when it holds one digit ("A 1B" gives 0A 1B) and is otherwise
// skipped; a single digit left at the end makes a last byte. Gives the byte
// count, with `saida` holding exactly those bytes. Any other character gives
// ERRO_HEXADECIMAL (-801); `saida` then keeps the bytes made so far, the last
// one partly filled when a digit was pending. Unlike a buffer sized from the
// text length, `saida` is always exactly as long as what was written, so texts
// with blanks cannot run past it.
int hexParaBinario(std::string_view texto, std::vector<std::uint8_t>& saida);

// Upper-case hexadecimal, two digits per byte, no separators.
std::string binarioParaHex(std::span<const std::uint8_t> bytes);

// The big-endian unsigned number `bytes` hold, in decimal digits ("" for zero
// or no bytes): a whole serial number, however long, as other tools print it.
std::string binarioParaDecimal(std::span<const std::uint8_t> bytes);

// The DER content bytes of an OBJECT IDENTIFIER as dotted text (X.690): the
// first subidentifier v gives 0.v below 40, 1.(v-40) below 80, else 2.(v-80).
// Arcs of any size are written in full. A subidentifier cut off by the end of
// the bytes is written with the bits read. No bytes give an empty text.
std::string oidParaTexto(std::span<const std::uint8_t> der);

}  // namespace orv::certlib
