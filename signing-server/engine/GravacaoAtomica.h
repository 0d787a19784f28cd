#pragma once
// Writing a file whole or not at all: the bytes go to a new temporary file
// beside the target (created exclusively), which is then renamed over it. A
// failure leaves the target as it was and removes the temporary file.

#include <cstdint>
#include <span>
#include <string>

namespace orv::signing {

// Throws std::system_error when the file cannot be written.
void gravarArquivoAtomico(const std::string& caminho, std::span<const std::uint8_t> bytes);

}  // namespace orv::signing
