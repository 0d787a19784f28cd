#pragma once
// The names of the settings files and where each is found. Each name has one
// spelling, kept here (Linux file names keep their case).
//
// A file is taken from the user's settings folder when it exists there,
// else from the program folder.

#include <filesystem>
#include <string_view>

namespace orv::configuracao {

inline constexpr std::string_view kOrvSignerIni = "OrvSigner.ini";
inline constexpr std::string_view kOrvSincronizerIni = "OrvSincronizer.ini";
// The external updater's own settings, copied with the other two.
inline constexpr std::string_view kSettingsIni = "settings.ini";

// settingsDir()/OrvSigner.ini when it exists, else programDir()/OrvSigner.ini.
std::filesystem::path localizarOrvSignerIni();
// settingsDir()/OrvSincronizer.ini when it exists, else OrvSincronizer.ini in
// the folder of `caminhoExecutavel`.
std::filesystem::path localizarOrvSincronizerIni(const std::filesystem::path& caminhoExecutavel);

// The folder signature files go to when the user asked for a folder and
// named none: "Repositorio" under the user's home ($HOME, else the password
// database's home), never a path of another system.
std::filesystem::path diretorioDocumentoPadrao();

}  // namespace orv::configuracao
