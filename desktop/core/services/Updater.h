#pragma once
// TUpdater: starts the external updater ("updater" in the program folder)
// once to ask whether an update exists and once to perform it, and writes the
// user's language into the updater's own settings file. The updater is
// started with an argument vector, never through a shell.

#include <chrono>
#include <filesystem>
#include <string>

#include "desktop/core/services/ArquivoPerfil.h"
#include "desktop/core/services/Internet.h"

namespace orv::desktop {

inline constexpr char kArquivoUpdater[] = "updater";
inline constexpr char kArquivoIniUpdater[] = "settings.ini";
inline constexpr char kArquivoIniPrograma[] = "OrvSigner.ini";

struct OpcoesUpdater {
    std::filesystem::path pastaPrograma;
    std::filesystem::path pastaConfiguracao;  // the user's settings folder
    std::chrono::milliseconds esperaVerificacao{3000};
};

class TUpdater {
public:
    static constexpr int kUpdaterAusente = -200;
    // What a check still running after the wait gives (the platform's
    // still-active code): the caller treats it as no update.
    static constexpr int kAindaAtivo = 259;

    // Both settings files come from the settings folder when OrvSigner.ini and
    // settings.ini both exist there, else both from the program folder.
    // Reads [Atualizacao] tipo (empty or missing: 0); a value that is not a
    // whole number raises std::invalid_argument.
    TUpdater(OpcoesUpdater opcoes, ArquivoPerfil& perfil);

    int getUpdateType() const { return tipo_; }
    // The updater is in the program folder.
    bool isInstalado() const;
    const std::filesystem::path& getIniPrograma() const { return iniPrograma_; }
    const std::filesystem::path& getIniUpdater() const { return iniUpdater_; }

    // The check run's exit code (1 or 2: an update exists); 0 when not
    // connected or when starting fails; kUpdaterAusente when the updater is
    // not in the program folder; kAindaAtivo when it has not ended in time.
    int checkForUpdates();
    // Runs the update and waits until the updater ends, however long.
    void runUpdate();
    // 1 Portuguese, 2 English, 3 Spanish into [UPDATER] language; other
    // numbers write nothing.
    void setLanguage(int idioma);
    // 1 full, 2 silent: passed to the update run as "-mode full" or
    // "-mode silent" (two arguments); other values pass no mode.
    void setUpdateMode(int modo) { modo_ = modo; }

private:
    OpcoesUpdater opcoes_;
    ArquivoPerfil& perfil_;
    std::filesystem::path iniPrograma_;
    std::filesystem::path iniUpdater_;
    int tipo_ = 0;
    int modo_ = 0;
    TInternet internet_;
};

}  // namespace orv::desktop
