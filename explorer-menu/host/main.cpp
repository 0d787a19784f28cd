// orv-menu-host: plays the file manager for the context-menu handlers
// registered in the user's registry, and writes the file managers' own
// menus from what they offer.
//
//   orv-menu-host list [--] FILE...           every item: id, path of captions, help text
//   orv-menu-host invoke ITEM [--] FILE...    run ITEM ("Orv Signer/Assinar" or its id)
//   orv-menu-host popup [--] FILE...          show the menu; run what is chosen
//   orv-menu-host integration [DATA_DIR]      Dolphin, Nautilus and OrvSigner entries
//                                             (DATA_DIR: ${XDG_DATA_HOME:-~/.local/share})
//   orv-menu-host set-install-dir PROGRAM     record where OrvSigner is installed
//
// Relative FILE names are taken from the current folder, as Nautilus passes
// them. Exit status: 0 done, 1 nothing to show or the item failed, 2 bad usage.

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "explorer-menu/IniciarOrvSigner.h"
#include "explorer-menu/host/HospedeiroMenu.h"
#include "explorer-menu/host/IntegracaoArquivos.h"
#include "explorer-menu/interfaces/OrvSignerMenuContextIds.h"
#include "platform/com/RegistryKey.h"
#include "platform/com/Runtime.h"

namespace fs = std::filesystem;
using orv::menu::host::HospedeiroMenu;

namespace {

// Prints the synopsis and returns 2, the status for bad usage.
int uso() {
    std::fputs(
        "usage: orv-menu-host list [--] FILE...\n"
        "       orv-menu-host invoke ITEM [--] FILE...\n"
        "       orv-menu-host popup [--] FILE...\n"
        "       orv-menu-host integration [DATA_DIR]\n"
        "       orv-menu-host set-install-dir PROGRAM\n",
        stderr);
    return 2;
}

// Every argument from inicio on is a file; a single "--" right at inicio is dropped so that names
// starting with "-" can follow. Relative names are made absolute against the current folder, and
// if that fails the argument is kept as given.
std::vector<std::string> arquivosDe(int argc, char** argv, int inicio) {
    std::vector<std::string> v;
    if (inicio < argc && std::string(argv[inicio]) == "--") ++inicio;
    for (int i = inicio; i < argc; ++i) {
        std::error_code ec;
        const fs::path p = fs::absolute(argv[i], ec);
        v.push_back(ec ? std::string(argv[i]) : p.string());
    }
    return v;
}

void mostrarAvisos(const HospedeiroMenu& h) {
    for (const std::string& a : h.avisos()) std::fprintf(stderr, "orv-menu-host: %s\n", a.c_str());
}

// Gives the host's own path for the generated entries, read from /proc/self/exe, or the bare
// program name when the link cannot be read.
std::string esteExecutavel() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("orv-menu-host") : p.string();
}

// XDG_DATA_HOME counts only when it is an absolute path; otherwise $HOME/.local/share is used, or
// /.local/share when HOME is unset.
fs::path pastaDados() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return x;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/") / ".local" / "share";
}

// Prints one tab-separated line per item: id, caption path and help text. The status is 1 when no
// handler offered anything.
int listar(const std::vector<std::string>& arquivos) {
    HospedeiroMenu h(arquivos);
    h.carregar();
    mostrarAvisos(h);
    for (const auto& item : h.itens()) std::printf("%u\t%s\t%s\n", item.id, item.caminho.c_str(), item.ajuda.c_str());
    return h.itens().empty() ? 1 : 0;
}

// Returns status 1 both when no item matches the name or id and when the handler's InvokeCommand
// fails.
int invocar(const std::string& item, const std::vector<std::string>& arquivos) {
    HospedeiroMenu h(arquivos);
    h.carregar();
    mostrarAvisos(h);
    const auto id = h.localizar(item);
    if (!id) {
        std::fprintf(stderr, "orv-menu-host: no item \"%s\" in the menu for these files\n", item.c_str());
        return 1;
    }
    const orv::com::HRESULT hr = h.invocar(*id);
    if (orv::com::FAILED(hr)) {
        std::fprintf(stderr, "orv-menu-host: \"%s\" failed (0x%08X)\n", item.c_str(), static_cast<unsigned>(hr));
        return 1;
    }
    return 0;
}

// Copies the shell menu into a Qt menu with the same nesting. Each action writes its command id
// into escolhido when triggered; the captured reference stays valid because popup keeps escolhido
// alive until exec returns. The status tip comes from searching the host's items for the same id.
void preencher(QMenu& destino, orv::shell::IMenu* origem, const HospedeiroMenu& h, int& escolhido) {
    for (orv::shell::UINT i = 0; i < origem->GetItemCount(); ++i) {
        orv::shell::MenuItem item;
        if (orv::com::FAILED(origem->GetItem(i, &item))) continue;
        const QString texto = QString::fromUtf8(item.text ? item.text : "");
        if (item.popup) {
            preencher(*destino.addMenu(texto), item.popup, h, escolhido);
        } else {
            QAction* a = destino.addAction(texto);
            const int id = static_cast<int>(item.commandId);
            for (const auto& i2 : h.itens())
                if (i2.id == item.commandId) a->setStatusTip(QString::fromStdString(i2.ajuda));
            QObject::connect(a, &QAction::triggered, [&escolhido, id] { escolhido = id; });
        }
    }
}

// Handlers are loaded before QApplication is built, so an empty menu exits with 1 without starting
// any GUI.
int popup(int argc, char** argv, const std::vector<std::string>& arquivos) {
    HospedeiroMenu h(arquivos);
    h.carregar();
    mostrarAvisos(h);
    if (h.itens().empty()) return 1;
    QApplication app(argc, argv);
    QMenu menu;
    menu.setObjectName(QStringLiteral("menuContexto"));
    int escolhido = 0;
    preencher(menu, h.menu(), h, escolhido);
    // Blocks until an item is triggered or the menu is dismissed. Dismissal leaves escolhido at 0,
    // which no handler id uses because ids start at kPrimeiroId, and the program exits with 0.
    menu.exec(QCursor::pos());
    if (escolhido == 0) return 0;
    return orv::com::FAILED(h.invocar(static_cast<orv::shell::UINT>(escolhido))) ? 1 : 0;
}

int integracao(const fs::path& dados) {
    // The menu is the same for every path: it is read for the data folder.
    fs::create_directories(dados);
    // The folder is made first so the selection handed to the handlers names an existing path. A
    // failure throws and main reports status 1.
    HospedeiroMenu h({dados.string()});
    h.carregar();
    mostrarAvisos(h);
    if (h.itens().empty()) {
        std::fputs("orv-menu-host: no registered handler offers a menu\n", stderr);
        return 1;
    }
    // When OrvSigner is not found, the empty string tells gerarIntegracao to write no OrvSigner
    // entry.
    const auto orvSigner = orv::menu::localizarOrvSigner();
    const auto gerados =
        orv::menu::host::gerarIntegracao(h.itens(), dados, esteExecutavel(), orvSigner.value_or(std::string()));
    for (const auto& p : gerados.escritos) std::printf("%s\n", p.c_str());
    return 0;
}

// Into the machine's hive when it can be written, else the user's.
int gravarInstallDir(const std::string& programa) {
    // Only an absolute path shorter than kMaxCaminho is stored; anything else counts as bad usage
    // and returns status 2.
    if (programa.empty() || programa.front() != '/' || programa.size() >= orv::menu::kMaxCaminho) {
        std::fputs("orv-menu-host: the program must be an absolute path\n", stderr);
        return 2;
    }
    // The machine's hive is tried first; if creating the key or writing the value fails there, the
    // user's hive is tried next.
    for (const auto raiz : {orv::com::RootKey::LocalMachine, orv::com::RootKey::CurrentUser}) {
        orv::com::RegistryKey chave;
        if (chave.create(raiz, orv::menu::kChaveOrvSigner) == orv::com::ERROR_SUCCESS &&
            chave.setString(orv::menu::kValorInstallDir, programa) == orv::com::ERROR_SUCCESS)
            return 0;
    }
    std::fputs("orv-menu-host: InstallDir could not be written\n", stderr);
    return 1;
}

}  // namespace

// Argument counts: list and popup need at least one argument after the command, invoke needs an
// item and at least one more, integration takes at most one folder, and set-install-dir takes
// exactly one program.
int main(int argc, char** argv) {
    if (argc < 2) return uso();
    const std::string comando = argv[1];
    // COM is set up before any command and released after the try block. Because exceptions are
    // caught and turned into status 1, cleanup runs on every path.
    orv::com::CoInitialize(nullptr);
    int resultado = 2;
    try {
        if (comando == "list" && argc >= 3) {
            resultado = listar(arquivosDe(argc, argv, 2));
        } else if (comando == "invoke" && argc >= 4) {
            resultado = invocar(argv[2], arquivosDe(argc, argv, 3));
        } else if (comando == "popup" && argc >= 3) {
            resultado = popup(argc, argv, arquivosDe(argc, argv, 2));
        } else if (comando == "integration" && argc <= 3) {
            resultado = integracao(argc == 3 ? fs::path(argv[2]) : pastaDados());
        } else if (comando == "set-install-dir" && argc == 3) {
            resultado = gravarInstallDir(argv[2]);
        } else {
            resultado = uso();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orv-menu-host: %s\n", e.what());
        resultado = 1;
    }
    orv::com::CoFreeUnusedLibraries();
    orv::com::CoUninitialize();
    return resultado;
}
