#pragma once
// Test helper: gives the test its own state tree. Creates a fresh temporary
// folder and points every state location (user and machine data, settings,
// temporary folder) into it through the environment; restores the previous
// environment and removes the folder when destroyed.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace orv::testing {

class TempStateTree {
public:
    TempStateTree() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvtest-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
        set("ORVSIGNER_USER_DIR", root_ / "user");
        set("ORVSIGNER_MACHINE_DIR", root_ / "machine");
        set("ORVSIGNER_CONFIG_DIR", root_ / "config");
        std::filesystem::create_directories(root_ / "tmp");
        set("TMPDIR", root_ / "tmp");
        // No real pinentry is ever started by a test (the machine's one would
        // wait on a user); a test that wants one puts its stand-in on PATH
        // and sets the variable again.
        set("ORVSIGNER_PINENTRY", "");
    }
    TempStateTree(const TempStateTree&) = delete;
    TempStateTree& operator=(const TempStateTree&) = delete;
    ~TempStateTree() {
        for (auto& [name, old] : saved_) {
            if (old) setenv(name.c_str(), old->c_str(), 1);
            else unsetenv(name.c_str());
        }
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path userDir() const { return root_ / "user"; }
    std::filesystem::path machineDir() const { return root_ / "machine"; }
    std::filesystem::path configDir() const { return root_ / "config"; }

    // Network transfers go straight to their hosts, never through a proxy the
    // machine names.
    void semProxy() {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            set(v, "");
        set("no_proxy", "*");
        set("NO_PROXY", "*");
    }

    // Sets another variable for the lifetime of this tree.
    void set(const std::string& name, const std::filesystem::path& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace orv::testing
