#pragma once
// The memory data formats: how documents and signatures held in memory cross
// the server's interfaces as text. The format is chosen per object.
//
//   0 hexadecimal  in: digit pairs of either case, blanks allowed between bytes
//                  out: upper case, two digits per byte, no separators
//   1 Base64       in: CR and LF skipped; out: 76-character lines ended by CR LF
//   2 raw          in: the text's own bytes up to its first zero byte
//                  out: Base64, as for 1 (Assinador only)

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::signing {

enum FormatoDadosMemoria : int {
    FORMATO_HEXADECIMAL = 0,
    FORMATO_BASE64 = 1,
    FORMATO_BRUTO = 2,
};

// Whether Assinador accepts the value (0, 1, 2).
constexpr bool formatoAceitoPeloAssinador(int formato) {
    return formato == FORMATO_HEXADECIMAL || formato == FORMATO_BASE64 || formato == FORMATO_BRUTO;
}

// A signature (or any bytes) as text in `formato`: hexadecimal for 0,
// Base64 for 1 and 2.
std::string textoDadosMemoria(std::span<const std::uint8_t> bytes, int formato);

// True when every character of the Base64 text is of the alphabet, white
// space (which the decoder skips without changing the data) or the final
// padding. A text that fails holds characters the decoder would drop, or data
// after the padding that it would ignore: what it decodes to is not what the
// caller wrote.
bool base64Integro(std::string_view texto);

// The text's bytes up to its first zero byte (the raw format).
std::vector<std::uint8_t> bytesAteZero(std::string_view texto);

}  // namespace orv::signing
