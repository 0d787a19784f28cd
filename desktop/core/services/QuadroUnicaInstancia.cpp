/*
 * Builds and parses the single-instance frames: integers are written and read byte by byte, least
 * significant first, so the layout does not depend on the host's byte order. The data block is the
 * arguments, each ended by a NUL, and lerArgumentos walks it back without ever reading past its
 * size.
 */
#include "desktop/core/services/QuadroUnicaInstancia.h"

#include <cstring>

namespace orv::desktop {

namespace {

void anexarU32(std::string& s, std::uint32_t v) {
    // Least significant byte first: 74 (0x4A) becomes the bytes 4A 00 00 00.
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint32_t lerU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::string montarDados(const std::vector<std::string>& argumentos) {
    std::string dados;
    for (const std::string& a : argumentos) {
        dados.append(a);
        dados.push_back('\0');
    }
    // The extra NUL ends the block: "a" and "b" give a, NUL, b, NUL, NUL, and no arguments give a
    // single NUL.
    dados.push_back('\0');
    return dados;
}

std::string montarQuadro(std::uint32_t mensagem, std::int32_t identificador, const std::string& dados) {
    std::string q;
    anexarU32(q, mensagem);
    anexarU32(q, static_cast<std::uint32_t>(identificador));
    anexarU32(q, static_cast<std::uint32_t>(dados.size()));
    q.append(dados);
    return q;
}

CabecalhoQuadro lerCabecalho(const unsigned char* bytes) {
    CabecalhoQuadro c;
    c.mensagem = lerU32(bytes);
    c.identificador = static_cast<std::int32_t>(lerU32(bytes + 4));
    c.tamanho = lerU32(bytes + 8);
    return c;
}

std::string montarResposta(std::int32_t resposta) {
    std::string s;
    anexarU32(s, static_cast<std::uint32_t>(resposta));
    return s;
}

std::int32_t lerResposta(const unsigned char* bytes) { return static_cast<std::int32_t>(lerU32(bytes)); }

std::optional<std::vector<std::string>> lerArgumentos(const char* dados, std::size_t tamanho) {
    std::vector<std::string> argumentos;
    std::size_t pos = 0;
    for (;;) {
        // Running out of bytes before the closing NUL gives nullopt, and so does an empty block.
        if (pos >= tamanho) return std::nullopt;
        // An empty argument ends the walk, so anything after it is dropped: a, NUL, NUL, b, NUL
        // gives just "a".
        if (dados[pos] == '\0') return argumentos;
        const void* fim = std::memchr(dados + pos, '\0', tamanho - pos);
        if (!fim) return std::nullopt;
        const std::size_t n = static_cast<const char*>(fim) - (dados + pos);
        argumentos.emplace_back(dados + pos, n);
        pos += n + 1;
    }
}

}  // namespace orv::desktop
