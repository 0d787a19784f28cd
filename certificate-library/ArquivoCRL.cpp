/*
 * Turns a CRL or signature file into DER bytes in a fixed chain driven by lerArquivoCRL. The whole
 * file is read, narrowed when it passes the UTF-16 test, then Base64-decoded by
 * decodificarTextoBase64. That function sends armoured text through isPEM and retirarMarcadoresCRL
 * and decodes anything else whole. Broken armour surfaces as the runtime_error raised by
 * erroCabecalho.
 */
#include "certificate-library/ArquivoCRL.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "certificate-library/Codificacao.h"
#include "certificate-library/LeituraArquivo.h"
#include "platform/cms/PemReader.h"
#include "platform/os/RegularFile.h"
#include "platform/os/StateLocations.h"

namespace orv::certlib {

namespace interno {

std::optional<std::vector<std::uint8_t>> lerArquivoInteiro(const std::string& caminho) {
    // The size must fit a signed 32-bit length, less the zero byte every block keeps.
    auto arquivo = orv::os::readRegularFile(caminho, static_cast<std::uint64_t>(INT32_MAX) - 1);
    if (!arquivo.ok()) return std::nullopt;
    return std::move(arquivo.bytes);
}

}  // namespace interno

namespace {

[[noreturn]] void erroCabecalho() { throw std::runtime_error(MENSAGEM_ERRO_CABECALHO_LCR); }

}  // namespace

BlocoDados lerArquivoBinario(const std::string& caminho) {
    auto bytes = interno::lerArquivoInteiro(caminho);
    // A failed read and a file with no bytes both give the default empty block, which
    // lerArquivoCRL returns unchanged.
    if (!bytes || bytes->empty()) return {};
    return BlocoDados(std::move(*bytes));
}

bool isTextoUnicode(std::span<const std::uint8_t> bytes) {
    // An odd count cannot be whole 16-bit units, so it is refused before any byte-order mark is
    // checked.
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
    if ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)) return true;
    std::size_t baixoPrimeiro = 0, altoPrimeiro = 0;
    const std::size_t unidades = bytes.size() / 2;
    for (std::size_t i = 0; i < unidades; ++i) {
        const std::uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
        if (a == 0 && b == 0) return false;  // a NUL unit: binary, not text
        if (a != 0 && b == 0) ++baixoPrimeiro;
        else if (a == 0 && b != 0) ++altoPrimeiro;
    }
    // Example: 8 units give (24 + 3) / 4 = 6. At least six units must be ASCII-shaped in one
    // order, with none in the other.
    const std::size_t limiar = (unidades * 3 + 3) / 4;  // three quarters, rounded up
    return (baixoPrimeiro >= limiar && altoPrimeiro == 0) || (altoPrimeiro >= limiar && baixoPrimeiro == 0);
}

std::string estreitarTextoUnicode(std::span<const std::uint8_t> bytes) {
    const std::size_t unidades = bytes.size() / 2;  // a lone last byte is not read
    std::size_t i = 0;
    bool altoPrimeiro = false;
    if (unidades >= 1 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        // Starting at unit 1 keeps the byte-order mark out of the narrowed text.
        i = 1;
    } else if (unidades >= 1 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        altoPrimeiro = true;
        i = 1;
    } else {
        std::size_t asciiBaixoPrimeiro = 0, asciiAltoPrimeiro = 0;
        for (std::size_t u = 0; u < unidades; ++u) {
            const std::uint8_t a = bytes[2 * u], b = bytes[2 * u + 1];
            if (a != 0 && b == 0) ++asciiBaixoPrimeiro;
            else if (a == 0 && b != 0) ++asciiAltoPrimeiro;
        }
        // A tie, including text with no ASCII-shaped unit at all, falls to little-endian.
        altoPrimeiro = asciiAltoPrimeiro > asciiBaixoPrimeiro;
    }
    std::string texto;
    texto.reserve(unidades - i);
    for (; i < unidades; ++i) {
        const std::uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
        const std::uint8_t alto = altoPrimeiro ? a : b;
        const std::uint8_t baixo = altoPrimeiro ? b : a;
        // Example: bytes 41 00 42 00 read little-endian give "AB". A unit with a non-zero high
        // byte, such as 20AC, gives '?'.
        texto.push_back(alto == 0 ? static_cast<char>(baixo) : '?');
    }
    return texto;
}

BlocoDados lerArquivoCRL(const std::string& caminho) {
    BlocoDados lido = lerArquivoBinario(caminho);
    if (lido.vazio()) return {};
    // The narrowed string is a temporary, and BlocoDados copies it before the statement ends.
    if (isTextoUnicode(lido.bytes())) lido = BlocoDados(std::string_view(estreitarTextoUnicode(lido.bytes())));
    return decodificarTextoBase64(lido);
}

bool isPEM(std::string_view texto) {
    const auto pos = texto.find(MARCADOR_ARMADURA);
    // Requiring pos > 0 means text that opens with "BEGIN" is not treated as armoured and goes
    // through the bare decode.
    return pos != std::string_view::npos && pos > 0;
}

std::string retirarMarcadoresCRL(std::string_view texto) {
    // The CRL block wherever its markers are found in the text; the
    // Base64 in it is decoded by the caller's lenient rule.
    orv::cms::PemOptions opcoes;
    opcoes.labels = {"X509 CRL"};
    opcoes.maxText = std::numeric_limits<std::size_t>::max();
    opcoes.maxBlocks = 1;
    opcoes.markersAnywhere = true;
    opcoes.decode = false;
    const orv::cms::PemResult lido = orv::cms::readPem(texto, opcoes);
    if (!lido.ok()) erroCabecalho();
    // What came before the begin marker stays, as it always did.
    const std::string_view corpo = lido.blocks.front().body;
    // The body is a view into texto, so its offset, less the begin marker's length, is where that
    // marker starts. The text before it is kept and the body appended.
    const std::size_t inicio = static_cast<std::size_t>(corpo.data() - texto.data()) - MARCADOR_INICIO_CRL.size();
    return std::string(texto.substr(0, inicio)).append(corpo);
}

BlocoDados decodificarTextoBase64(BlocoDados texto) {
    const std::string_view todo(reinterpret_cast<const char*>(texto.dados()), static_cast<std::size_t>(texto.tamanho()));
    // The content as zero-terminated text.
    const std::string_view comoTexto = todo.substr(0, std::min(todo.size(), todo.find('\0')));
    std::vector<std::uint8_t> decodificado;
    if (isPEM(comoTexto)) {
        const std::string semMarcadores = retirarMarcadoresCRL(comoTexto);
        decodificado = decodificarBase64(semMarcadores);
    } else {
        decodificado = decodificarBase64(todo);
    }
    if (decodificado.empty()) return {};
    return BlocoDados(std::move(decodificado));
}

std::string pastaTemporaria() {
    std::string pasta = orv::os::privateTempDir().string();
    // An empty path becomes "/", and one already ending in "/" is left alone, so a file name can
    // be appended directly.
    if (pasta.empty() || pasta.back() != '/') pasta.push_back('/');
    return pasta;
}

}  // namespace orv::certlib
