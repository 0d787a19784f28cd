#pragma once
// The digest service of the time-stamp server: document and memory digests by
// the server's digest codes (1 SHA-1, 224 SHA-224, 256 SHA-256, 512 SHA-512;
// any other code is SHA-1 everywhere), computed with Crypto++.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::tspk {

class ServicoHash {
public:
    static constexpr int SHA1 = 1;
    static constexpr int SHA224 = 224;
    static constexpr int SHA256 = 256;
    static constexpr int SHA512 = 512;

    // The code actually used: 224, 256 or 512 as given, 1 for anything else.
    static int algoritmoEfetivo(int codigo);
    // 20, 28, 32 or 64.
    static std::size_t tamanhoHash(int codigo);
    // The TimeStampReq prefix of the code (DER_PREFIXO_REQUISICAO_*), hexadecimal.
    static std::string_view prefixoRequisicao(int codigo);

    // The digest of `dados` into `hash` (exactly the digest's bytes). Always 50001.
    static int criarHashAlgoritmo(std::span<const std::uint8_t> dados, std::vector<std::uint8_t>& hash, int codigo);
    // The digest of a whole file, read in chunks: 50001, or -50119 when the
    // path is not a readable regular file or a read fails.
    static int calcularHashArquivo(const std::string& caminho, std::vector<std::uint8_t>& hash, int codigo);
};

}  // namespace orv::tspk
