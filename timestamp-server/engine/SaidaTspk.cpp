#include "timestamp-server/engine/SaidaTspk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <vector>

#include "timestamp-server/engine/ArquivoSaida.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "platform/os/RegularFile.h"

namespace orv::tspk {

int SaidaTspk::substituir(const std::string& caminho, std::span<const std::uint8_t> bytes) {
    if (caminho.empty()) return CodigosTSPK::ARQUIVO_NAO_ABRE;
    const std::filesystem::path destino(caminho);
    const std::filesystem::path pasta = destino.has_parent_path() ? destino.parent_path() : ".";
    std::string modelo = (pasta / ("." + destino.filename().string() + ".XXXXXX")).string();
    std::vector<char> nome(modelo.begin(), modelo.end());
    nome.push_back('\0');
    const int fd = ::mkstemp(nome.data());
    if (fd < 0) return CodigosTSPK::ARQUIVO_NAO_ABRE;
    // Keep the mode the file had; a new file gets the usual one.
    struct stat st {};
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
    if (!ok || ::rename(nome.data(), caminho.c_str()) != 0) {
        ::unlink(nome.data());
        return CodigosTSPK::ARQUIVO_NAO_ABRE;
    }
    return CodigosTSPK::SUCESSO;
}

int SaidaTspk::copiarArquivo(const std::string& origem, const std::string& destino, bool sobrescrever,
                             int codigoExiste, bool* criado) {
    if (criado) *criado = false;
    if (destino.empty()) return CodigosTSPK::ARQUIVO_NAO_ABRE;
    const bool existia = ArquivoSaida::existeNome(destino);
    if (existia && !sobrescrever) return codigoExiste;

    // Streamed through a small buffer into a temporary file beside the
    // target, whatever the size: memory stays bounded.
    auto fonte = orv::os::openRegularFile(origem, std::numeric_limits<std::uint64_t>::max());
    if (fonte.error != orv::os::FileReadError::None) return CodigosTSPK::ARQUIVO_NAO_ABRE;
    const std::filesystem::path alvo(destino);
    const std::filesystem::path pasta = alvo.has_parent_path() ? alvo.parent_path() : ".";
    std::string modelo = (pasta / ("." + alvo.filename().string() + ".XXXXXX")).string();
    std::vector<char> nome(modelo.begin(), modelo.end());
    nome.push_back('\0');
    const int fd = ::mkstemp(nome.data());
    if (fd < 0) return CodigosTSPK::ARQUIVO_NAO_ABRE;
    struct stat st {};
    const mode_t modo = existia && ::stat(destino.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, modo) == 0;
    std::vector<std::uint8_t> bloco(1 << 16);
    std::uint64_t total = 0;
    while (ok) {
        const ssize_t n = ::read(fonte.fd.get(), bloco.data(), bloco.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        std::size_t feito = 0;
        while (ok && feito < static_cast<std::size_t>(n)) {
            const ssize_t w = ::write(fd, bloco.data() + feito, static_cast<std::size_t>(n) - feito);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            else feito += static_cast<std::size_t>(w);
        }
    }
    // The source must be read whole, as it was when opened.
    ok = ok && total == fonte.size && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(nome.data());
        return CodigosTSPK::ARQUIVO_NAO_ABRE;
    }
    if (existia) {
        if (::rename(nome.data(), destino.c_str()) != 0) {
            ::unlink(nome.data());
            return CodigosTSPK::ARQUIVO_NAO_ABRE;
        }
        return CodigosTSPK::SUCESSO;
    }
    // A new target is created exclusively: a file that appeared meanwhile is kept.
    if (::renameat2(AT_FDCWD, nome.data(), AT_FDCWD, destino.c_str(), RENAME_NOREPLACE) != 0) {
        const int erro = errno;
        ::unlink(nome.data());
        if (erro == EEXIST) return codigoExiste;
        return CodigosTSPK::ARQUIVO_NAO_ABRE;
    }
    if (criado) *criado = true;
    return CodigosTSPK::SUCESSO;
}

}  // namespace orv::tspk
