/*
 * Reads the synchronisation parameters through IniManipulador for the executable's path, turning
 * the type, period and attempt texts into integers with strToInt and taking servers and locations
 * as given.
 */
#include "desktop/core/services/FonteParametrosSincronismoIni.h"

#include "desktop/core/settings/IniManipulador.h"
#include "platform/ini/Conversions.h"

namespace orv::desktop {

FonteParametrosSincronismoIni::FonteParametrosSincronismoIni(std::filesystem::path caminhoExecutavel)
    : caminhoExecutavel_(std::move(caminhoExecutavel)) {}

ParametrosSincronismo FonteParametrosSincronismoIni::ler() {
    // A fresh IniManipulador on each call, so every ler sees the file as it is at that moment.
    const configuracao::IniManipulador ini(caminhoExecutavel_);
    ParametrosSincronismo p;
    p.tipo = ini::strToInt(ini.getTipoSincronismo());
    p.periodoMinutos = ini::strToInt(ini.getPeriodo());
    p.tentativaMinutos = ini::strToInt(ini.getTentativa());
    p.servidores = ini.getServidores();
    p.localizacoes = ini.getLocalizacoes();
    return p;
}

}  // namespace orv::desktop
