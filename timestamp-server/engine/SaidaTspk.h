#pragma once
// SaidaTspk: the rewrites and copies of the engine's outputs that may replace
// an existing file. A replacement is written to a temporary file in the
// target's folder, flushed, and renamed over the target: a reader sees the
// old file or the new one, never a part, and a failure leaves the old file.

#include <cstdint>
#include <span>
#include <string>

namespace orv::tspk {

class SaidaTspk {
public:
    // Replaces (or creates) `caminho` with `bytes`. 50001; -50018.
    static int substituir(const std::string& caminho, std::span<const std::uint8_t> bytes);

    // Copies `origem` (a regular file) to `destino`, streamed through a small
    // buffer and a temporary file whatever its size. When `destino` exists it
    // is replaced only with `sobrescrever`, else `codigoExiste`; without it
    // the copy is created exclusively and `*criado` says so. 50001;
    // `codigoExiste`; -50018 (either file cannot be opened, read or written,
    // or the source changed while copied, or `destino` leads to `naoSobre`,
    // the file the copy comes from, which is never replaced).
    static int copiarArquivo(const std::string& origem, const std::string& destino, bool sobrescrever,
                             int codigoExiste, bool* criado = nullptr, const std::string& naoSobre = {});
};

}  // namespace orv::tspk
