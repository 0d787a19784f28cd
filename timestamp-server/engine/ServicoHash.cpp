/*
 * Maps the server's digest codes onto Crypto++ algorithms, digest lengths and request prefixes,
 * and computes digests of memory or of a whole file. Each mapping goes through algoritmoEfetivo
 * first, so an unknown code means SHA-1 in all of them alike. The length checked against a request
 * therefore always matches the digest computed. File digests stream through readChunks into an
 * incremental digest, so memory use does not grow with the file.
 */
#include "timestamp-server/engine/ServicoHash.h"

#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "timestamp-server/engine/CodigosTSPK.h"
#include "platform/crypt/CryptoppDigest.h"
#include "platform/os/RegularFile.h"
#include "timestamp-server/engine/ConstantesTSPK.h"

namespace orv::tspk {

namespace {

using orv::crypt::CryptoppDigest;

CryptoppDigest::Algorithm algoritmoCryptopp(int codigo) {
    // Codes such as 0 or 384 give SHA-1.
    switch (ServicoHash::algoritmoEfetivo(codigo)) {
    case ServicoHash::SHA224: return CryptoppDigest::Algorithm::Sha224;
    case ServicoHash::SHA256: return CryptoppDigest::Algorithm::Sha256;
    case ServicoHash::SHA512: return CryptoppDigest::Algorithm::Sha512;
    default: return CryptoppDigest::Algorithm::Sha1;
    }
}

struct Descritor {
    int fd = -1;
    ~Descritor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

int ServicoHash::algoritmoEfetivo(int codigo) {
    return (codigo == SHA224 || codigo == SHA256 || codigo == SHA512) ? codigo : SHA1;
}

std::size_t ServicoHash::tamanhoHash(int codigo) {
    switch (algoritmoEfetivo(codigo)) {
    // Lengths in bytes are the bit sizes over 8: 224, 256 and 512 bits, and SHA-1's 160 bits give
    // 20.
    case SHA224: return 28;
    case SHA256: return 32;
    case SHA512: return 64;
    default: return 20;
    }
}

std::string_view ServicoHash::prefixoRequisicao(int codigo) {
    switch (algoritmoEfetivo(codigo)) {
    case SHA224: return DER_PREFIXO_REQUISICAO_SHA224;
    case SHA256: return DER_PREFIXO_REQUISICAO_SHA256;
    case SHA512: return DER_PREFIXO_REQUISICAO_SHA512;
    default: return DER_PREFIXO_REQUISICAO_SHA1;
    }
}

int ServicoHash::criarHashAlgoritmo(std::span<const std::uint8_t> dados, std::vector<std::uint8_t>& hash,
                                    int codigo) {
    // The result replaces any previous content of hash; the digest itself has no failing case
    // here.
    hash = CryptoppDigest::digest(algoritmoCryptopp(codigo), dados);
    return CodigosTSPK::SUCESSO;
}

int ServicoHash::calcularHashArquivo(const std::string& caminho, std::vector<std::uint8_t>& hash, int codigo) {
    // Cleared first so that every failure returns an empty hash.
    hash.clear();
    // A FIFO or a device would block or never end: only regular files are digested.
    auto arquivo = orv::os::openRegularFile(caminho, std::numeric_limits<std::uint64_t>::max());
    // No size limit is set; any open error, such as a missing file or a non-regular one, gives
    // -50119.
    if (arquivo.error != orv::os::FileReadError::None) return CodigosTSPK::HASH_ARQUIVO_FALHOU;
    CryptoppDigest h(algoritmoCryptopp(codigo));
    // The same rule as every reader: a file that changes while read is refused.
    if (orv::os::readChunks(arquivo.fd.get(), arquivo.size, [&h](std::span<const std::uint8_t> bloco) { h.update(bloco); }) !=
        orv::os::FileReadError::None)
        return CodigosTSPK::HASH_ARQUIVO_FALHOU;
    // Finalised only once every chunk was read without error.
    hash = h.final();
    return CodigosTSPK::SUCESSO;
}

}  // namespace orv::tspk
