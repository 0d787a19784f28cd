#include "platform/os/StateLocations.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <pwd.h>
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
    std::string tmpl = (fs::path(base) / "orvsigner-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::system_error(errno, std::generic_category(), "cannot create a private folder under " + base);
    // mkdtemp already gives 0700.
    fs::path dir = tmpl;
    made.emplace(base, dir);
    return dir;
}

fs::path newPrivateSubfolder(const std::string& prefix) {
    if (prefix.find('/') != std::string::npos)
        throw std::system_error(EINVAL, std::generic_category(), "private folder prefix " + prefix);
    std::string tmpl = (privateTempDir() / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
    return fs::path(tmpl);
}

void removePrivateTempDirs() {
    std::lock_guard lock(privateTempMutex);
    for (const auto& [base, dir] : privateTempMade) {
        std::error_code ec;
        fs::remove_all(dir, ec);  // best effort: a clean close must not fail here
    }
    privateTempMade.clear();
}

}  // namespace orv::os
