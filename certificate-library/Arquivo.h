#pragma once
// Small file and memory utilities, and the splitting of a file path into
// folder, name and extension.
//
// Paths are split as the Windows C library does it (_splitpath), whatever the
// platform: "\" and "/" both separate folders, a leading drive letter with its
// colon is the drive, and the extension starts at the last dot of the last
// component (so ".profile" is all extension). Paths arrive from Windows-made
// files and settings as well as from this system, so both forms are honoured.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orv::certlib {

// The size the C library's file status call (stat) gives for the path, or -1
// when the call fails. A size that does not fit a signed 32-bit length also
// gives -1: callers size their buffers from it.
std::int32_t tamanhoArquivo(const std::string& caminho);

// Fills the buffer with zero bytes when it is set and `tamanho` is at least 1;
// gives 1 in every case. The writing is not optimised away, so it may clear
// secrets before release.
int zerarMemoria(void* buffer, std::int32_t tamanho);
int zerarMemoria(std::span<std::uint8_t> buffer);

// The last component without its extension: "C:\docs\relatorio.pdf.p7s" gives
// "relatorio.pdf"; a path ending in a separator gives an empty text.
std::string nomeDoArquivo(std::string_view caminho);
// The extension with its dot: ".p7s" for the path above; none gives an empty text.
std::string extensaoDoArquivo(std::string_view caminho);
// Drive and folders with the trailing separator: "C:\docs\" for the path above.
std::string pastaDoArquivo(std::string_view caminho);

}  // namespace orv::certlib
