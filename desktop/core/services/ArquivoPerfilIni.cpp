/*
 * Each call opens the file afresh through the platform's ProfileFile, so nothing is cached between
 * reads and writes.
 */
#include "desktop/core/services/ArquivoPerfilIni.h"

#include "platform/ini/ProfileFile.h"

namespace orv::desktop {

std::optional<std::string> ArquivoPerfilIni::ler(const std::filesystem::path& arquivo, const std::string& secao,
                                                 const std::string& chave) {
    const ini::ProfileFile f(arquivo);
    // Existence is checked first, so a missing key gives none while a present empty key reaches
    // readString and gives an empty text.
    if (!f.valueExists(secao, chave)) return std::nullopt;
    return f.readString(secao, chave, "");
}

void ArquivoPerfilIni::gravar(const std::filesystem::path& arquivo, const std::string& secao, const std::string& chave,
                              const std::string& valor) {
    ini::ProfileFile(arquivo).writeString(secao, chave, valor);
}

}  // namespace orv::desktop
