#include "desktop/core/settings/ArquivosConfiguracao.h"

#include <system_error>

#include "platform/os/StateLocations.h"

namespace orv::configuracao {

namespace fs = std::filesystem;

fs::path localizarOrvSignerIni() {
    const fs::path usuario = os::settingsDir() / kOrvSignerIni;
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

}  // namespace orv::configuracao
