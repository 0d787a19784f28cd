/*
 * Keeps the last signature either as shared bytes or as a path plus the file identity that stat
 * gave when it was stored. Each guardar call empties the other store, so at most one is in use.
 * texto turns the bytes, or a fresh read of the file, into text with textoDadosMemoria in the
 * recorded format. It gives empty text when nothing is stored or the file no longer matches.
 */
#include "signing-server/engine/AssinaturaGuardada.h"

#include <cerrno>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/RegularFile.h"
#include "signing-server/engine/DadosMemoria.h"

namespace orv::signing {

void AssinaturaGuardada::guardarBytes(std::vector<std::uint8_t> bytes, int formato) {
    bytes_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    arquivo_.clear();
    formato_ = formato;
}

void AssinaturaGuardada::guardarArquivo(const std::string& caminho, int formato) {
    const std::optional<Identidade> id = identidadeDe(caminho);
    // The identity is read before any field changes, so a failure here leaves the previous
    // signature intact.
    if (!id) throw std::system_error(errno, std::generic_category(), "cannot examine " + caminho);
    bytes_.reset();
    arquivo_ = caminho;
    identidade_ = *id;
    formato_ = formato;
}

// formato_ and identidade_ stay as they were; texto never reads them once both stores are empty.
void AssinaturaGuardada::limpar() {
    bytes_.reset();
    arquivo_.clear();
}

std::optional<AssinaturaGuardada::Identidade> AssinaturaGuardada::identidadeDe(const std::string& caminho) {
    struct stat st {};
    // A missing path, a directory or any other non-regular file gives no identity.
    if (::stat(caminho.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Identidade{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::string AssinaturaGuardada::texto() const {
    if (bytes_) return textoDadosMemoria(*bytes_, formato_);
    if (arquivo_.empty()) return {};
    // Read through one descriptor and compare its identity with the one
    // recorded, so that a file replaced in between is never read as ours.
    // No more than the size recorded: a file that grew is not ours.
    const orv::os::OpenedFile f = orv::os::openRegularFile(arquivo_, identidade_.tamanho);
    if (f.error != orv::os::FileReadError::None) return {};
    struct stat st {};
    if (::fstat(f.fd.get(), &st) != 0 ||
        Identidade{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec} != identidade_)
        return {};
    std::vector<std::uint8_t> bytes;
    // Any error or short read yields empty text rather than a partial signature.
    if (orv::os::readExactly(f.fd.get(), f.size, bytes) != orv::os::FileReadError::None) return {};
    return textoDadosMemoria(bytes, formato_);
}

}  // namespace orv::signing
