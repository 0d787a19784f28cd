#include "timestamp-server/engine/ArquivoSaida.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <filesystem>
#include <new>

#include "platform/os/AtomicFile.h"
#include "platform/os/RegularFile.h"
#include "timestamp-server/engine/CodigosTSPK.h"

namespace orv::tspk {

namespace {

bool escreverTudo(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t feito = 0;
    while (feito < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        feito += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool ArquivoSaida::existeArquivo(const std::string& caminho) {
    struct stat st {};
    return !caminho.empty() && ::stat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ArquivoSaida::existeNome(const std::string& caminho) {
    struct stat st {};
    return !caminho.empty() && ::lstat(caminho.c_str(), &st) == 0;
}

int ArquivoSaida::gravarExclusivo(const std::string& caminho, std::span<const std::uint8_t> bytes, int codigoExiste) {
    if (caminho.empty()) return CodigosTSPK::ARQUIVO_NAO_ABRE;
    if (existeNome(caminho)) return codigoExiste;
    // Whole or not at all, and never over a file that appeared meanwhile:
    // 0666 less the umask, like any file the user creates.
    const auto r = orv::os::replaceFile(caminho, bytes, {.mode = 0666, .applyUmask = true, .mustNotExist = true});
    if (r.ok()) return CodigosTSPK::SUCESSO;
    if (r.failedAt == orv::os::ReplaceStep::Rename && r.systemError == EEXIST) return codigoExiste;
    const bool semRenomearExclusivo =
        r.failedAt == orv::os::ReplaceStep::Rename &&
        (r.systemError == EINVAL || r.systemError == ENOSYS || r.systemError == ENOTSUP || r.systemError == EOPNOTSUPP);
    if (r.failedAt != orv::os::ReplaceStep::CreateTemporary && !semRenomearExclusivo) return CodigosTSPK::ARQUIVO_NAO_ABRE;

    // Some file systems refuse the hidden temporary name or an exclusive
    // rename: write in place, still never over an existing file.
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return errno == EEXIST ? codigoExiste : CodigosTSPK::ARQUIVO_NAO_ABRE;
    const bool ok = escreverTudo(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok) {
        ::unlink(caminho.c_str());
        return CodigosTSPK::ARQUIVO_NAO_ABRE;
    }
    return CodigosTSPK::SUCESSO;
}

int ArquivoSaida::lerArquivo(const std::string& caminho, std::vector<std::uint8_t>& bytes) {
    auto arquivo = orv::os::readRegularFile(caminho, INT_MAX);
    bytes.clear();
    if (arquivo.error == orv::os::FileReadError::NoMemory) return CodigosTSPK::SEM_MEMORIA;
    // A FIFO, a device, a file too large or one that changed while read is
    // not what was asked for.
    if (!arquivo.ok()) return CodigosTSPK::ARQUIVO_NAO_ABRE;
    bytes = std::move(arquivo.bytes);
    return CodigosTSPK::SUCESSO;
}

}  // namespace orv::tspk
