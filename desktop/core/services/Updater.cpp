/*
 * Works out once, at construction, which folder's OrvSigner.ini and settings.ini are used, then
 * runs the external updater as a child process. The check run is waited on for at most
 * esperaVerificacao; the update run is waited on with no limit. The settings file chosen in the
 * constructor (iniUpdater_) is the one both runs get as -settingsfile and the one setLanguage
 * writes, so all three act on the same file.
 */
#include "desktop/core/services/Updater.h"

#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/ini/Conversions.h"
#include "platform/os/Process.h"

namespace orv::desktop {

namespace fs = std::filesystem;

TUpdater::TUpdater(OpcoesUpdater opcoes, ArquivoPerfil& perfil) : opcoes_(std::move(opcoes)), perfil_(perfil) {
    std::error_code ec;
    const fs::path programaConf = opcoes_.pastaConfiguracao / kArquivoIniPrograma;
    const fs::path updaterConf = opcoes_.pastaConfiguracao / kArquivoIniUpdater;
    // The settings folder is used only when both files exist there; with just one of them, both
    // paths come from the program folder, so the pair never mixes folders. An error from exists
    // counts as absent.
    const bool naConfiguracao = !opcoes_.pastaConfiguracao.empty() && fs::exists(programaConf, ec) &&
                                fs::exists(updaterConf, ec);
    const fs::path& pasta = naConfiguracao ? opcoes_.pastaConfiguracao : opcoes_.pastaPrograma;
    iniPrograma_ = pasta / kArquivoIniPrograma;
    iniUpdater_ = pasta / kArquivoIniUpdater;
    const auto tipo = perfil_.ler(iniPrograma_, "Atualizacao", "tipo");
    // A missing or empty value leaves tipo_ at 0.
    if (!tipo || tipo->empty()) return;
    // Delphi's StrToInt as the settings use it, blanks around the number allowed.
    try {
        tipo_ = ini::strToInt(ini::trim(*tipo));
    } catch (const ini::ConvertError& e) {
        // Callers see only the standard exception; a value such as "dois" makes construction
        // throw.
        throw std::invalid_argument(e.what());
    }
}

int TUpdater::checkForUpdates() {
    // Offline gives 0 before the updater is even looked for, so a missing updater while not
    // connected also gives 0, not kUpdaterAusente.
    if (!internet_.isConectado()) return 0;
    const fs::path updater = opcoes_.pastaPrograma / kArquivoUpdater;
    std::error_code ec;
    if (!fs::exists(updater, ec)) return kUpdaterAusente;
    try {
        os::Process p = os::Process::start({updater.string(), "-checkforupdates", "-settingsfile", iniUpdater_.string()});
        const auto codigo = p.waitFor(opcoes_.esperaVerificacao);
        // An empty result means the check was still running when the wait ended; that becomes
        // kAindaAtivo (259).
        return codigo ? *codigo : kAindaAtivo;
    } catch (...) {
        return 0;
    }
}

bool TUpdater::isInstalado() const {
    std::error_code ec;
    return fs::exists(opcoes_.pastaPrograma / kArquivoUpdater, ec);
}

void TUpdater::runUpdate() {
    std::vector<std::string> argv{(opcoes_.pastaPrograma / kArquivoUpdater).string(), "-settingsfile",
                                  iniUpdater_.string()};
    // The mode pair goes after the settings file: modo 1 gives "-settingsfile <ini> -mode full".
    if (modo_ == 1) argv.insert(argv.end(), {"-mode", "full"});
    else if (modo_ == 2) argv.insert(argv.end(), {"-mode", "silent"});
    try {
        os::Process::start(argv).wait();
    } catch (...) {
        // The update run has no failure report.
    }
}

void TUpdater::setLanguage(int idioma) {
    // Any number other than 1, 2 or 3 maps to nullptr, and nothing is written.
    const char* nome = idioma == 1 ? "portuguese" : idioma == 2 ? "english" : idioma == 3 ? "spanish" : nullptr;
    if (nome) perfil_.gravar(iniUpdater_, "UPDATER", "language", nome);
}

}  // namespace orv::desktop
