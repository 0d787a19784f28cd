#pragma once
// The file version of a program or library of the suite: four 16-bit numbers
// (major.minor.release.build) that the build writes into every binary as an
// ELF note (section ".note.orvsigner.versao", owner "Orv", type 1, the four
// numbers little-endian), read back from the file without loading it. A
// missing file, a file that is not ELF or one without the note has none and
// reads "0.0.0.0".

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orv::desktop::ui {

using VersaoArquivo = std::array<std::uint16_t, 4>;

inline constexpr char kSecaoNotaVersao[] = ".note.orvsigner.versao";

std::optional<VersaoArquivo> lerVersaoArquivo(const std::filesystem::path& arquivo);
// "major.minor.release.build"; "0.0.0.0" without a version.
std::string textoVersaoArquivo(const std::filesystem::path& arquivo);

}  // namespace orv::desktop::ui
