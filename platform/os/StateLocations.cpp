#include "platform/os/StateLocations.h"
#include "platform/os/TempFolders.h"

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orv::os {

namespace {

// A variable counts only when set and non-empty; XDG also wants it absolute.
const char* envValue(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

fs::path homeDir() {
    if (const char* home = envValue("HOME")) return home;
    // No HOME (started by a service manager): ask the password database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
        result->pw_dir && *result->pw_dir)
        return result->pw_dir;
    throw std::system_error(ENOENT, std::generic_category(), "no home folder for the current user");
}

fs::path xdgDir(const char* variable, const char* fallbackUnderHome) {
    if (const char* v = envValue(variable); v && v[0] == '/') return v;
    return homeDir() / fallbackUnderHome;
}

}  // namespace

fs::path userDataDir() {
    if (const char* v = envValue("ORVSIGNER_USER_DIR")) return v;
    return xdgDir("XDG_DATA_HOME", ".local/share") / "orvsigner";
}

fs::path machineDataDir() {
    if (const char* v = envValue("ORVSIGNER_MACHINE_DIR")) return v;
    return "/var/lib/orvsigner";
}

fs::path settingsDir() {
    fs::path dir;
    if (const char* v = envValue("ORVSIGNER_CONFIG_DIR")) dir = v;
    else dir = xdgDir("XDG_CONFIG_HOME", ".config") / "OrvSigner";
    ensureDirectory(dir, 0700);
    return dir;
}

fs::path programDir() {
    if (const char* v = envValue("ORVSIGNER_PROGRAM_DIR")) return v;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw std::system_error(ec, "cannot find the running executable");
    return exe.parent_path();
}

fs::path userRegistryFile() { return userDataDir() / "registry" / "user.reg"; }
fs::path machineRegistryFile() { return machineDataDir() / "registry" / "machine.reg"; }
fs::path userStoreRoot() { return userDataDir() / "stores"; }
fs::path machineStoreRoot() { return machineDataDir() / "stores"; }

fs::path userKeyDir() {
    fs::path dir = userDataDir() / "keys";
    ensureDirectory(dir, 0700);
    return dir;
}

void ensureDirectory(const fs::path& dir, unsigned mode) {
    if (dir.empty()) throw std::system_error(EINVAL, std::generic_category(), "empty folder name");
    std::error_code ec;
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        fs::path parent = dir.parent_path();
        fs::create_directories(parent, ec);
        if (ec) throw std::system_error(ec, "cannot create " + parent.string());
    }
    if (::mkdir(dir.c_str(), static_cast<mode_t>(mode)) == 0) {
        // mkdir is filtered by the umask; the mode asked for is the one wanted.
        if (::chmod(dir.c_str(), static_cast<mode_t>(mode)) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot set the mode of " + dir.string());
        return;
    }
    int err = errno;
    struct stat st {};
    if (err == EEXIST && ::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        throw std::system_error(ENOTDIR, std::generic_category(), dir.string() + " is not a folder");
    }
    throw std::system_error(err, std::generic_category(), "cannot create " + dir.string());
}

namespace {
std::mutex privateTempMutex;
std::map<std::string, fs::path> privateTempMade;  // by TMPDIR value

// Every copy of this code in the process (the program's and each in-process
// server's, which keep their own state) shares one private folder: the
// first to make it names it here, with the process id, so that the folder
// the program removes at its end is the one the servers worked in. A child
// process (another id) makes its own.
constexpr char kPastaDoProcesso[] = "ORVSIGNER_PRIVATE_TMP";

std::string prefixoDoProcesso() { return std::to_string(::getpid()) + ":"; }

constexpr char kPrefixoPrivada[] = "orvsigner-";
constexpr std::size_t kSufixoMkdtemp = 6;

// "orvsigner-" and the six letters or digits mkdtemp puts in place of XXXXXX.
bool nomeDePastaPrivada(const std::string& nome) {
    const std::string_view prefixo = kPrefixoPrivada;
    if (nome.size() != prefixo.size() + kSufixoMkdtemp || nome.compare(0, prefixo.size(), prefixo) != 0) return false;
    for (std::size_t i = prefixo.size(); i < nome.size(); ++i) {
        const char c = nome[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// The folder a name made under `base` lies in, spelled as mkdtemp's result
// spells it ("/tmp/" and "/tmp" are one folder).
fs::path pastaBase(const std::string& base) { return (fs::path(base) / "x").parent_path(); }

// The folder another copy in this process made under `base`, when it is
// still this user's own private folder.
std::optional<fs::path> pastaDoProcesso(const std::string& base) {
    const char* v = std::getenv(kPastaDoProcesso);
    if (!v) return std::nullopt;
    const std::string valor = v;
    const std::string prefixo = prefixoDoProcesso();
    if (valor.rfind(prefixo, 0) != 0) return std::nullopt;
    const fs::path dir = valor.substr(prefixo.size());
    // Exactly a name mkdtemp made directly inside `base`: never "base/..",
    // "base/." or a path through another folder, which the clean-up at the
    // end would otherwise remove whole.
    if (!nomeDePastaPrivada(dir.filename().string()) || dir.parent_path() != pastaBase(base)) return std::nullopt;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return std::nullopt;
    return dir;
}
}  // namespace

fs::path privateTempDir() {
    auto& mutex = privateTempMutex;
    auto& made = privateTempMade;

    const char* t = envValue("TMPDIR");
    std::string base = t ? t : "/tmp";

    std::lock_guard lock(mutex);
    if (auto it = made.find(base); it != made.end()) {
        std::error_code ec;
        // Someone may have cleaned the temporary area since; make a new one then.
        if (fs::is_directory(it->second, ec)) return it->second;
        made.erase(it);
    }
    if (auto dir = pastaDoProcesso(base)) {
        made.emplace(base, *dir);
        return *dir;
    }
    std::string tmpl = (fs::path(base) / (std::string(kPrefixoPrivada) + "XXXXXX")).string();
    if (!::mkdtemp(tmpl.data()))
        throw std::system_error(errno, std::generic_category(), "cannot create a private folder under " + base);
    // mkdtemp already gives 0700.
    fs::path dir = tmpl;
    made.emplace(base, dir);
    ::setenv(kPastaDoProcesso, (prefixoDoProcesso() + dir.string()).c_str(), 1);
    return dir;
}

fs::path newPrivateSubfolder(const std::string& prefix) {
    if (prefix.find('/') != std::string::npos)
        throw std::system_error(EINVAL, std::generic_category(), "private folder prefix " + prefix);
    std::string tmpl = (privateTempDir() / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
    return fs::path(tmpl);
}

namespace {
constexpr char kPrefixoEntregues[] = "orvsigner-entregues-";
constexpr char kTravaEntregues[] = ".em-uso";
std::mutex entreguesMutex;
std::map<std::string, fs::path> entreguesFeitas;  // by TMPDIR value; each locked by this process

// The latest modification time of `dir` (whose own status is `st`) and of
// everything under it, links not followed. An entry that cannot be read
// counts as changed now, so that the folder stays.
std::time_t ultimaMudanca(const fs::path& dir, const struct stat& st) {
    std::time_t ultima = st.st_mtim.tv_sec;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), fim;
    for (; !ec && it != fim; it.increment(ec)) {
        struct stat e {};
        if (::lstat(it->path().c_str(), &e) != 0) return std::time(nullptr);
        ultima = std::max(ultima, e.st_mtim.tv_sec);
    }
    if (ec) return std::time(nullptr);
    return ultima;
}
}  // namespace

fs::path handedOverTempDir() {
    const char* t = envValue("TMPDIR");
    const std::string base = t ? t : "/tmp";
    std::lock_guard lock(entreguesMutex);
    if (auto it = entreguesFeitas.find(base); it != entreguesFeitas.end()) {
        std::error_code ec;
        if (fs::is_directory(it->second, ec)) return it->second;
        entreguesFeitas.erase(it);
    }
    std::string tmpl = (fs::path(base) / (std::string(kPrefixoEntregues) + "XXXXXX")).string();
    if (!::mkdtemp(tmpl.data()))
        throw std::system_error(errno, std::generic_category(), "cannot create a folder under " + base);
    const fs::path dir = tmpl;
    // Held until the process ends (the descriptor is never closed, and not
    // passed to the programs it starts): a later start leaves the folder be.
    const int fd = ::open((dir / kTravaEntregues).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        if (fd >= 0) ::close(fd);
        std::error_code ec;
        fs::remove_all(dir, ec);
        throw std::system_error(e, std::generic_category(), "cannot lock " + dir.string());
    }
    entreguesFeitas.emplace(base, dir);
    return dir;
}

void removeOldHandedOverDirs(std::chrono::seconds idade) {
    try {
        const char* t = envValue("TMPDIR");
        const fs::path base = t ? t : "/tmp";
        const auto agora = std::chrono::system_clock::now();
        std::error_code ec;
        for (fs::directory_iterator it(base, ec), fim; !ec && it != fim; it.increment(ec)) {
            const fs::path dir = it->path();
            if (dir.filename().string().rfind(kPrefixoEntregues, 0) != 0) continue;
            // Only the user's own folder, never a link another user put there.
            struct stat st {};
            if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
            // Old only when nothing inside changed either: a copy the other
            // program saved yesterday keeps the folder another day.
            const auto mudou = std::chrono::system_clock::time_point(std::chrono::seconds(ultimaMudanca(dir, st)));
            if (agora - mudou < idade) continue;
            const int pasta = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (pasta < 0) continue;
            const int fd = ::openat(pasta, kTravaEntregues, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            ::close(pasta);
            // No lock file: not a folder this code made, or one being made.
            if (fd < 0) continue;
            // Held while its process runs; ours while we remove it.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                std::error_code e;
                fs::remove_all(dir, e);
            }
            ::close(fd);
        }
    } catch (const std::exception&) {
    }
}

void removePrivateTempDirs() {
    std::lock_guard lock(privateTempMutex);
    // The folder the process shares, whichever copy made it, and any this
    // copy made under an earlier TMPDIR.
    if (const char* t = envValue("TMPDIR"); auto dir = pastaDoProcesso(t ? t : "/tmp")) {
        std::error_code ec;
        fs::remove_all(*dir, ec);
    }
    if (const char* v = std::getenv(kPastaDoProcesso); v && std::string(v).rfind(prefixoDoProcesso(), 0) == 0)
        ::unsetenv(kPastaDoProcesso);
    for (const auto& [base, dir] : privateTempMade) {
        std::error_code ec;
        fs::remove_all(dir, ec);  // best effort: a clean close must not fail here
    }
    privateTempMade.clear();
}

namespace {
volatile sig_atomic_t limpezaEscrita = -1;

extern "C" void limpezaAoSinal(int sinal) {
    const int erroSalvo = errno;
    const unsigned char byte = static_cast<unsigned char>(sinal);
    if (limpezaEscrita >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(limpezaEscrita, &byte, 1);
    }
    errno = erroSalvo;
}
}  // namespace

void removePrivateTempDirsAtExit() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        std::atexit([] { removePrivateTempDirs(); });
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;  // the exit's clean-up still runs
        limpezaEscrita = fds[1];
        std::thread([leitura = fds[0]] {
            unsigned char sinal = 0;
            for (;;) {
                const ssize_t n = ::read(leitura, &sinal, 1);
                if (n == 1) break;
                if (n < 0 && errno == EINTR) continue;
                return;
            }
            removePrivateTempDirs();
            ::_exit(128 + sinal);
        }).detach();
        struct sigaction acao {};
        acao.sa_handler = limpezaAoSinal;
        sigemptyset(&acao.sa_mask);
        acao.sa_flags = SA_RESTART | SA_RESETHAND;
        for (const int s : {SIGTERM, SIGHUP, SIGINT}) {
            struct sigaction anterior {};
            ::sigaction(s, nullptr, &anterior);
            if (anterior.sa_handler != SIG_IGN) ::sigaction(s, &acao, nullptr);
        }
    });
}

}  // namespace orv::os
