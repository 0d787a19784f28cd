/*
 * Finds the OrvSigner program through the registry and starts it detached. localizarOrvSigner
 * reads InstallDir from the machine hive, then the user's, and checks it; caminhoAceitavel decides
 * whether a path can go as one argument. iniciarDesanexado spawns the program and keeps a
 * process-wide list of started children, guarded by a mutex, which each later call reaps.
 */
#include "explorer-menu/IniciarOrvSigner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "explorer-menu/interfaces/OrvSignerMenuContextIds.h"
#include "platform/com/RegistryKey.h"

namespace orv::menu {

namespace {

// Nothing when the key cannot be opened for reading or has no InstallDir string.
std::optional<std::string> lerInstallDir(orv::com::RootKey raiz) {
    orv::com::RegistryKey chave;
    if (chave.open(raiz, kChaveOrvSigner, orv::com::RegistryAccess::Read) != orv::com::ERROR_SUCCESS)
        return std::nullopt;
    std::string valor;
    if (chave.queryString(kValorInstallDir, valor) != orv::com::ERROR_SUCCESS) return std::nullopt;
    return valor;
}

}  // namespace

std::optional<std::string> localizarOrvSigner() {
    std::optional<std::string> valor = lerInstallDir(orv::com::RootKey::LocalMachine);
    // The user's hive is read only when the machine has no value; a machine value that exists but
    // fails the checks below is not replaced by the user's.
    if (!valor) valor = lerInstallDir(orv::com::RootKey::CurrentUser);
    if (!valor || valor->empty() || valor->size() >= kMaxCaminho || valor->front() != '/') return std::nullopt;
    // A value holding a NUL cannot pass whole as a C-string argument.
    if (valor->find('\0') != std::string::npos) return std::nullopt;
    std::error_code ec;
    // An error from is_directory counts as not a directory, and the value itself is returned as
    // the program path.
    if (std::filesystem::is_directory(*valor, ec)) {
        std::filesystem::path programa = std::filesystem::path(*valor) / kExecutavelOrvSigner;
        // The joined path must also stay under kMaxCaminho.
        if (programa.native().size() >= kMaxCaminho) return std::nullopt;
        return programa.string();
    }
    return valor;
}

bool caminhoAceitavel(const std::string& caminho) {
    if (caminho.empty() || caminho.size() >= kMaxCaminho) return false;
    for (const char c : caminho) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x20 and 0x7F are refused; bytes 0x80 and above, as in UTF-8 names, pass.
        if (u < 0x20 || u == 0x7F || c == '"') return false;
    }
    return true;
}

bool iniciarDesanexado(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty() || argv[0].front() != '/') return false;
    // Programs started earlier that have ended are reaped here, so that a
    // long-lived host keeps no finished child behind.
    static std::mutex trava;
    static std::vector<pid_t> iniciados;
    std::lock_guard<std::mutex> guarda(trava);
    // waitpid with WNOHANG returns 0 for a child still running; any other result, ended and reaped
    // or an error, drops the pid.
    std::erase_if(iniciados, [](pid_t p) { return ::waitpid(p, nullptr, WNOHANG) != 0; });

    std::vector<char*> args;
    // posix_spawn takes non-const pointers but does not write through them; argv outlives the
    // call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawnattr_t atributos;
    if (::posix_spawn_file_actions_init(&acoes) != 0) return false;
    if (::posix_spawnattr_init(&atributos) != 0) {
        ::posix_spawn_file_actions_destroy(&acoes);
        return false;
    }
    // Its own session (closing the file manager's terminal does not end it),
    // standard input from /dev/null, the caller's signal mask cleared.
    sigset_t vazio;
    sigemptyset(&vazio);
    ::posix_spawnattr_setsigmask(&atributos, &vazio);
    ::posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    ::posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    pid_t filho = -1;
    // The child inherits the caller's environment.
    const int erro = ::posix_spawn(&filho, args[0], &acoes, &atributos, args.data(), environ);
    ::posix_spawnattr_destroy(&atributos);
    ::posix_spawn_file_actions_destroy(&acoes);
    if (erro != 0) return false;
    // Recorded only after a successful spawn, for reaping by a later call.
    iniciados.push_back(filho);
    return true;
}

}  // namespace orv::menu
