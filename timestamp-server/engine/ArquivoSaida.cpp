#include "timestamp-server/engine/ArquivoSaida.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <filesystem>
#include <new>

#include <openssl/rand.h>

#include "certificate-library/Codificacao.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "platform/os/RegularFile.h"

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
    const std::filesystem::path destino(caminho);
    const std::filesystem::path pasta = destino.has_parent_path() ? destino.parent_path() : ".";

    std::string temporario;
    int fd = -1;
    for (int tentativa = 0; tentativa < 16 && fd < 0; ++tentativa) {
        unsigned char sorteio[8];
        if (RAND_bytes(sorteio, sizeof sorteio) != 1) return CodigosTSPK::ARQUIVO_NAO_ABRE;
        temporario = (pasta / ("." + destino.filename().string() + "." + orv::certlib::binarioParaHex(sorteio) + ".tmp"))
                         .string();
        fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        // Some file systems refuse the hidden temporary name: write in place,
        // still never over an existing file.
        fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) return errno == EEXIST ? codigoExiste : CodigosTSPK::ARQUIVO_NAO_ABRE;
        const bool ok = escreverTudo(fd, bytes) && ::fsync(fd) == 0;
        if (::close(fd) != 0 || !ok) {
            ::unlink(caminho.c_str());
            return CodigosTSPK::ARQUIVO_NAO_ABRE;
        }
        return CodigosTSPK::SUCESSO;
    }

    const bool ok = escreverTudo(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok) {
        ::unlink(temporario.c_str());
        return CodigosTSPK::ARQUIVO_NAO_ABRE;
    }
    if (::link(temporario.c_str(), caminho.c_str()) != 0) {
        const int erro = errno;
        if (erro == EPERM || erro == ENOTSUP || erro == EOPNOTSUPP || erro == EXDEV) {
            // No hard links here: a rename that refuses to replace does the same.
            if (::renameat2(AT_FDCWD, temporario.c_str(), AT_FDCWD, caminho.c_str(), RENAME_NOREPLACE) == 0)
                return CodigosTSPK::SUCESSO;
            const int erroRename = errno;
            ::unlink(temporario.c_str());
            return erroRename == EEXIST ? codigoExiste : CodigosTSPK::ARQUIVO_NAO_ABRE;
        }
        ::unlink(temporario.c_str());
        return erro == EEXIST ? codigoExiste : CodigosTSPK::ARQUIVO_NAO_ABRE;
    }
    ::unlink(temporario.c_str());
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
