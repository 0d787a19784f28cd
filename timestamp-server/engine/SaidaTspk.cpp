#include "timestamp-server/engine/SaidaTspk.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/os/AtomicFile.h"
#include "timestamp-server/engine/ArquivoSaida.h"
#include "timestamp-server/engine/CodigosTSPK.h"

namespace orv::tspk {

int SaidaTspk::substituir(const std::string& caminho, std::span<const std::uint8_t> bytes) {
    if (caminho.empty()) return CodigosTSPK::ARQUIVO_NAO_ABRE;
    // Keep the mode the file had (a new file gets the usual one); through a
    // link, the signature the link leads to is the one stamped.
    const auto r = orv::os::replaceFile(caminho, bytes, {.mode = 0644, .keepMode = true, .followLink = true});
    return r.ok() ? CodigosTSPK::SUCESSO : CodigosTSPK::ARQUIVO_NAO_ABRE;
}

int SaidaTspk::copiarArquivo(const std::string& origem, const std::string& destino, bool sobrescrever,
                             int codigoExiste, bool* criado, const std::string& naoSobre) {
    if (criado) *criado = false;
    if (destino.empty()) return CodigosTSPK::ARQUIVO_NAO_ABRE;
    const bool existia = ArquivoSaida::existeNome(destino);
    if (existia && !sobrescrever) return codigoExiste;

    // Streamed through a small buffer into a temporary file beside the
    // target, whatever the size: memory stays bounded. The source must be
    // read whole, as it was when opened. A new target is created
    // exclusively: a file that appeared meanwhile is kept.
    const auto r = orv::os::replaceFileWithCopy(destino, origem, std::numeric_limits<std::uint64_t>::max(),
                                                {.mode = 0644,
                                                 .keepMode = existia,
                                                 .followLink = existia,
                                                 .mustNotExist = !existia,
                                                 .notOnto = naoSobre.empty() ? std::vector<std::string>{}
                                                                             : std::vector<std::string>{naoSobre}});
    if (!r.ok()) {
        if (!existia && r.failedAt == orv::os::ReplaceStep::Rename && r.systemError == EEXIST) return codigoExiste;
        return CodigosTSPK::ARQUIVO_NAO_ABRE;
    }
    if (criado) *criado = !existia;
    return CodigosTSPK::SUCESSO;
}

}  // namespace orv::tspk
