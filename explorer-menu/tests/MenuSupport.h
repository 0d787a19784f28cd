/*
 * Test fixture for the explorer-menu tests. Construction registers the menu module with orv-regsvr
 * and points InstallDir at the fake OrvSigner. It also gives the fake an output path through the
 * temporary state tree, creates the documents folder and initialises COM for the fixture's
 * lifetime. argumentosRecebidos then polls for the file the fake writes, splits it into arguments
 * and deletes it. definirInstallDir and removerInstallDir are static, so tests can change the
 * InstallDir value apart from any fixture.
 */
#pragma once
// The menu tests' state tree: OrvSignerMenuContext registered, InstallDir
// naming the fake OrvSigner, and a way to read what the fake received.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "explorer-menu/interfaces/OrvSignerMenuContextIds.h"
#include "platform/com/RegistryKey.h"
#include "platform/com/Runtime.h"
#include "platform/os/testing/Executar.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::menu::testes {

namespace fs = std::filesystem;

class ArvoreMenu {
public:
    ArvoreMenu() {
        // Registration runs silently (/s); a non-zero exit code aborts construction, and the
        // tool's output is kept in the exception message.
        const auto r = orv::testing::executarProcesso({ORV_REGSVR, "/s", ORV_MENU_MODULE});
        if (r.codigo != 0) throw std::runtime_error("orv-regsvr failed: " + r.saida);
        // The fake learns where to write through the ORV_FAKE_SAIDA entry of the state tree.
        // argumentosRecebidos reads the same path.
        saida_ = tree_.root() / "argumentos";
        tree_.set("ORV_FAKE_SAIDA", saida_);
        definirInstallDir(ORV_FAKE_ORVSIGNER);
        fs::create_directories(documentos());
        // COM is initialised last, after every step that can throw. A throwing constructor
        // therefore leaves no initialisation that the destructor's CoUninitialize would not
        // balance.
        orv::com::CoInitialize(nullptr);
    }
    ~ArvoreMenu() { orv::com::CoUninitialize(); }
    ArvoreMenu(const ArvoreMenu&) = delete;
    ArvoreMenu& operator=(const ArvoreMenu&) = delete;

    // Creates the OrvSigner key under LocalMachine if needed. Failure to create the key or to
    // write the string throws, so a test never runs against a stale InstallDir.
    static void definirInstallDir(const std::string& valor) {
        orv::com::RegistryKey chave;
        if (chave.create(orv::com::RootKey::LocalMachine, kChaveOrvSigner) != orv::com::ERROR_SUCCESS ||
            chave.setString(kValorInstallDir, valor) != orv::com::ERROR_SUCCESS)
            throw std::runtime_error("cannot write InstallDir");
    }
    // When the key cannot be opened there is nothing to delete, and the call returns quietly.
    static void removerInstallDir() {
        orv::com::RegistryKey chave;
        if (chave.open(orv::com::RootKey::LocalMachine, kChaveOrvSigner, orv::com::RegistryAccess::ReadWrite) ==
            orv::com::ERROR_SUCCESS)
            chave.deleteValue(kValorInstallDir);
    }

    fs::path documentos() const { return tree_.root() / "documentos"; }
    orv::testing::TempStateTree& arvore() { return tree_; }

    // The arguments the fake OrvSigner received, once it wrote them (waits
    // up to 30 s); nothing when it was not started in that time.
    std::optional<std::vector<std::string>> argumentosRecebidos(
        std::chrono::milliseconds limite = std::chrono::seconds(30)) const {
        // Polls for the file every 20 ms against a steady clock until the deadline. A wall-clock
        // change cannot shorten or stretch the wait.
        const auto fim = std::chrono::steady_clock::now() + limite;
        while (!fs::exists(saida_)) {
            if (std::chrono::steady_clock::now() >= fim) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream in(saida_, std::ios::binary);
        const std::string tudo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::string> v;
        std::string atual;
        // Each argument ends with a NUL byte; for example, "a\0bc\0" gives {"a", "bc"}. Bytes
        // after the last NUL are not returned.
        for (const char c : tudo) {
            if (c == '\0') {
                v.push_back(atual);
                atual.clear();
            } else {
                atual += c;
            }
        }
        // The file is removed once it has been read. A later call then waits for the fake's next
        // run instead of reading the same arguments again.
        fs::remove(saida_);
        return v;
    }

private:
    orv::testing::TempStateTree tree_;
    fs::path saida_;
};

}  // namespace orv::menu::testes
