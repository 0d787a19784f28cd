#pragma once
// Writing the engine's output files. A response is written to a temporary
// file beside its name and then linked to the name, which fails when the name
// exists: an output never replaces an existing file (a token already kept is
// never lost to a second run), and a failure never leaves a partial file.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orv::tspk {

class ArquivoSaida {
public:
    // 50001; `codigoExiste` when the name exists (also when it appears while
    // writing); -50018 when the file cannot be written.
    static int gravarExclusivo(const std::string& caminho, std::span<const std::uint8_t> bytes, int codigoExiste);

    // The whole of a regular file: 50001, -50018 (cannot be opened or read,
    // or larger than a signed 32-bit length), -50101 (no memory).
    static int lerArquivo(const std::string& caminho, std::vector<std::uint8_t>& bytes);

    // True for a regular file (after links).
    static bool existeArquivo(const std::string& caminho);
    // True when anything stands at the name (a dangling link included).
    static bool existeNome(const std::string& caminho);
};

}  // namespace orv::tspk
