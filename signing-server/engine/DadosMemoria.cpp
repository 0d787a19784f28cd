/*
 * Encodes bytes as memory-data text, and checks or cuts incoming text for the Base64 and raw
 * formats.
 */
#include "signing-server/engine/DadosMemoria.h"

#include <algorithm>

#include "certificate-library/Codificacao.h"

namespace orv::signing {

std::string textoDadosMemoria(std::span<const std::uint8_t> bytes, int formato) {
    // Any formato other than 0, including values out of range, falls through to Base64.
    if (formato == FORMATO_HEXADECIMAL) return orv::certlib::binarioParaHex(bytes);
    return orv::certlib::codificarBase64(bytes);
}

namespace {
bool alfabetoBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
bool espaco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
}  // namespace

bool base64Integro(std::string_view texto) {
    // Once an '=' is seen, only '=' and white space may follow: "QQ==" passes and "QQ=A" fails;
    // empty text passes.
    bool noPreenchimento = false;
    for (char c : texto) {
        if (espaco(c)) continue;
        if (c == '=') {
            noPreenchimento = true;
            continue;
        }
        if (noPreenchimento || !alfabetoBase64(c)) return false;
    }
    return true;
}

std::vector<std::uint8_t> bytesAteZero(std::string_view texto) {
    // Without a zero byte the whole text is copied; a zero in first place gives an empty vector.
    const auto fim = std::find(texto.begin(), texto.end(), '\0');
    return std::vector<std::uint8_t>(texto.begin(), fim);
}

}  // namespace orv::signing
