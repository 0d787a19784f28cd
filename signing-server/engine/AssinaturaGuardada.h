#pragma once
// The last signature an object produced, which its callers read back as text
// in the memory data format of the moment it was made. Signatures of memory
// data and small signature files are kept as bytes. A large signature file
// (an attached signature of a big document) is not copied into memory: the
// object remembers the file it wrote, and the text is made from it when asked,
// as long as that file is still the one written (same device, inode, size and
// modification time); otherwise the text is empty. So signing a 100 MB
// document costs no 100 MB of memory, let alone 200 MB of hexadecimal text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::signing {

class AssinaturaGuardada {
public:
    // Signatures up to this size are kept in memory.
    static constexpr std::uint64_t LIMITE_EM_MEMORIA = 16u << 20;

    void guardarBytes(std::vector<std::uint8_t> bytes, int formato);
    // Remembers the file just written; throws std::system_error when it cannot be examined.
    void guardarArquivo(const std::string& caminho, int formato);
    void limpar();

    // The text in the format recorded with it; empty when there is none.
    std::string texto() const;

private:
    struct Identidade {
        std::uint64_t dispositivo = 0, inode = 0, tamanho = 0;
        std::int64_t segundos = 0, nanossegundos = 0;
        bool operator==(const Identidade&) const = default;
    };
    static std::optional<Identidade> identidadeDe(const std::string& caminho);

    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::string arquivo_;
    Identidade identidade_;
    int formato_ = 0;
};

}  // namespace orv::signing
