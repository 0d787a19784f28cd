#include "signing-server/engine/GravacaoAtomica.h"

#include <cerrno>
#include <system_error>

#include "platform/os/AtomicFile.h"

namespace orv::signing {

void gravarArquivoAtomico(const std::string& caminho, std::span<const std::uint8_t> bytes) {
    gravarArquivoAtomico(caminho, [bytes](const EscritorPartes& escrever) { escrever(bytes); });
}

void gravarArquivoAtomico(const std::string& caminho, const std::function<void(const EscritorPartes&)>& produzir,
                          const std::vector<std::string>& naoSobre) {
    // The user's document: 0666 less the umask, like any file the user
    // creates; a file replaced keeps its mode, and through a link the file
    // the link leads to is rewritten.
    const orv::os::ReplaceResult r = orv::os::replaceFileWith(
        caminho,
        [&](const orv::os::ChunkWriter& gravar) {
            const EscritorPartes escrever = [&](std::span<const std::uint8_t> bytes) {
                if (!gravar(bytes)) throw std::system_error(errno, std::generic_category(), "cannot write " + caminho);
            };
            produzir(escrever);
            return true;
        },
        {.mode = 0666, .applyUmask = true, .keepMode = true, .followLink = true, .notOnto = naoSobre});
    if (!r.ok()) throw std::system_error(r.systemError, std::generic_category(), r.describe(caminho));
}

}  // namespace orv::signing
