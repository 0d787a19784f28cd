/*
 * Writes a file's bytes over a destination with `substituir`, which fills a hidden temporary file
 * in the same folder, gives it the old file's mode, syncs it and renames it over the destination.
 * On any failure it removes the temporary and returns ARQUIVO_NAO_ABRE. `copiarArquivo` reads the
 * source first, tries an exclusive write when the name is free, and only calls `substituir` when
 * overwriting is allowed.
 */
#include "timestamp-server/SaidaTspk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "timestamp-server/ArquivoSaida.h"
#include "timestamp-server/CodigosTSPK.h"

namespace orv::tspk {

int SaidaTspk::substituir(const std::string& caminho, std::span<const std::uint8_t> bytes) {
    if (caminho.empty()) return CodigosTSPK::ARQUIVO_NAO_ABRE;
    const std::filesystem::path destino(caminho);
    const std::filesystem::path pasta = destino.has_parent_path() ? destino.parent_path() : ".";
    // The temporary stays beside the destination so the rename never crosses filesystems;
    // "out/a.tsr" becomes "out/.a.tsr.XXXXXX".
    std::string modelo = (pasta / ("." + destino.filename().string() + ".XXXXXX")).string();
    std::vector<char> nome(modelo.begin(), modelo.end());
    nome.push_back('\0');
    const int fd = ::mkstemp(nome.data());
    if (fd < 0) return CodigosTSPK::ARQUIVO_NAO_ABRE;
    // Keep the mode the file had; a new file gets the usual one.
    struct stat st {};
    // Masking with 07777 keeps permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    const mode_t modo = ::stat(caminho.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, modo) == 0;
    std::size_t feito = 0;
    while (ok && feito < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else feito += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    // Any failed step leaves the old destination untouched.
    if (!ok || ::rename(nome.data(), caminho.c_str()) != 0) {
        ::unlink(nome.data());
        return CodigosTSPK::ARQUIVO_NAO_ABRE;
    }
    return CodigosTSPK::SUCESSO;
}

int SaidaTspk::copiarArquivo(const std::string& origem, const std::string& destino, bool sobrescrever,
                             int codigoExiste) {
    std::vector<std::uint8_t> bytes;
    const int lido = ArquivoSaida::lerArquivo(origem, bytes);
    if (lido != CodigosTSPK::SUCESSO) return lido;
    if (!ArquivoSaida::existeNome(destino)) {
        const int r = ArquivoSaida::gravarExclusivo(destino, bytes, codigoExiste);
        // Appeared meanwhile: treated as existing.
        if (r != codigoExiste || !sobrescrever) return r;
    }
    // Reached when the destination existed from the start or appeared before the exclusive write.
    if (!sobrescrever) return codigoExiste;
    return substituir(destino, bytes);
}

}  // namespace orv::tspk
