#pragma once
// Writing a file whole or not at all: the bytes go to a new temporary file
// beside the target (created exclusively), which is then renamed over it. A
// failure leaves the target as it was and removes the temporary file.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace orv::signing {

// Throws std::system_error when the file cannot be written.
void gravarArquivoAtomico(const std::string& caminho, std::span<const std::uint8_t> bytes);

// The same for bytes produced in pieces: `produzir` calls the writer it is
// given once per piece, in order (a large document is never held whole). An
// exception from `produzir` removes the temporary file and passes on.
using EscritorPartes = std::function<void(std::span<const std::uint8_t>)>;
// `naoSobre`: the files the output is made from; the file `caminho` leads
// to must be none of them (checked again just before the rename), else
// nothing is written and std::system_error is thrown.
void gravarArquivoAtomico(const std::string& caminho, const std::function<void(const EscritorPartes&)>& produzir,
                          const std::vector<std::string>& naoSobre = {});

}  // namespace orv::signing
