/*
 * Resolves where each settings file lives and where signed documents go by default. A copy in the
 * user's settings folder takes precedence over the one beside the program, and the signed-document
 * folder is built under the user's home.
 */
#include "desktop/core/settings/ArquivosConfiguracao.h"

#include <cstdlib>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "platform/os/StateLocations.h"

namespace orv::configuracao {

namespace fs = std::filesystem;

fs::path localizarOrvSignerIni() {
    const fs::path usuario = os::settingsDir() / kOrvSignerIni;
    // The error_code overload makes an unreadable or missing user copy count as absent, so the
    // lookup falls back instead of throwing.
    std::error_code ec;
    if (fs::is_regular_file(usuario, ec)) return usuario;
    return os::programDir() / kOrvSignerIni;
}

fs::path localizarOrvSincronizerIni(const fs::path& caminhoExecutavel) {
    const fs::path usuario = os::settingsDir() / kOrvSincronizerIni;
    std::error_code ec;
    if (fs::is_regular_file(usuario, ec)) return usuario;
    return caminhoExecutavel.parent_path() / kOrvSincronizerIni;
}

fs::path diretorioDocumentoPadrao() {
    fs::path casa;
    // An empty HOME is treated like an unset one.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        casa = home;
    } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        casa = pw->pw_dir;
    } else {
        // With no home found at all, the result is "/Repositorio".
        casa = "/";
    }
    return casa / "Repositorio";
}

}  // namespace orv::configuracao
