// libFuzzer target: the CRL and signature file readers (8-bit and UTF-16
// text, armour, bare Base64, DER) and the file constructor of the CRL object,
// over a memory file.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "certificate-library/ArquivoCRL.h"
#include "certificate-library/OrvX509CRL.h"

namespace {

std::string arquivoEmMemoria(const std::uint8_t* data, std::size_t size) {
    static int fd = -1;
    if (fd < 0) fd = ::memfd_create("fuzz-crl", MFD_CLOEXEC);
    if (fd < 0) return {};
    if (::ftruncate(fd, 0) != 0) return {};
    std::size_t escritos = 0;
    while (escritos < size) {
        const ssize_t n = ::pwrite(fd, data + escritos, size - escritos, static_cast<off_t>(escritos));
        if (n <= 0) return {};
        escritos += static_cast<std::size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv::certlib;
    (void)isTextoUnicode({data, size});
    (void)isPEM(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        (void)decodificarTextoBase64(BlocoDados(std::span<const std::uint8_t>(data, size)));
    } catch (const std::runtime_error&) {
    }
    const std::string caminho = arquivoEmMemoria(data, size);
    if (caminho.empty()) return 0;
    try {
        (void)lerArquivoCRL(caminho);
    } catch (const std::runtime_error&) {
    }
    try {
        OrvX509CRL crl(caminho);
        (void)crl.getEmissorNome();
    } catch (const std::runtime_error&) {
        // the creation error, the date error and broken armour all end here
    }
    return 0;
}
