#pragma once
// Internal to the certificate library: reading a whole file safely. Only a
// regular file is read (a FIFO or a device would block or never end), it is
// opened without blocking and without becoming the controlling terminal, and
// a size that does not fit a signed 32-bit length (less the zero byte every
// block keeps) is refused, never wrapped; a file that changes while it is
// read is refused (platform/os RegularFile.h holds the one rule).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::certlib::interno {

// The file's bytes; nullopt when it cannot be opened, is not a regular file,
// its size cannot be read or is too large, reading fails, or it grew or
// shrank while read.
std::optional<std::vector<std::uint8_t>> lerArquivoInteiro(const std::string& caminho);

}  // namespace orv::certlib::interno
