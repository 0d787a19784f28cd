// libFuzzer target: the certificate bundle reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "certificate-library/Codificacao.h"
#include "certificate-library/PacoteCertificados.h"

// The whole input is read as one bundle text. Nothing is caught here, so a throw from the reader
// or from the per-record calls escapes the target.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto leitura =
        orv::certlib::lerPacoteCertificados(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& r : leitura.registros) {
        (void)orv::certlib::armazenamentoDaPalavra(r.palavra);
        // A fresh buffer per record receives the hex decoding; both its result and the bytes are
        // dropped.
        std::vector<std::uint8_t> bytes;
        (void)orv::certlib::hexParaBinario(r.certificadoHex, bytes);
    }
    return 0;
}
