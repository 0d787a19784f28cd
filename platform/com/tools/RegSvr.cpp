// orv-regsvr: registers or unregisters an in-process server, as regsvr32 does.
//
//   orv-regsvr [/s] [/u] <server.so>
//
// Loads the library, calls its DllRegisterServer (or DllUnregisterServer with
// /u) and reports the outcome; /s keeps quiet. The exit status is regsvr32's:
// 0 success, 1 bad arguments, 3 the library cannot be loaded, 4 it has no such
// entry point, 5 the entry point failed.

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/com/HResult.h"
#include "platform/com/RegistryTransaction.h"
#include "platform/com/ServerExports.h"
#include "platform/os/SharedLibrary.h"

namespace {

constexpr int kFailArgs = 1;
constexpr int kFailLoad = 3;
constexpr int kFailEntry = 4;
constexpr int kFailRegistration = 5;

void usage(std::FILE* out) {
    std::fputs(
        "usage: orv-regsvr [/s] [/u] <server.so>\n"
        "  Registers an in-process COM server (calls its DllRegisterServer).\n"
        "  /u  unregister instead (DllUnregisterServer)\n"
        "  /s  silent: no messages\n"
        "  (-s, -u, --silent and --unregister are accepted too)\n"
        "Exit status: 0 success, 1 bad arguments, 3 cannot load the library,\n"
        "4 entry point missing, 5 the entry point failed.\n",
        out);
}

bool isOption(std::string_view arg, std::string_view letter, std::string_view word) {
    if (arg.size() == 2 && (arg[0] == '/' || arg[0] == '-'))
        return std::tolower(static_cast<unsigned char>(arg[1])) == letter[0];
    return arg == word;
}

}  // namespace

int main(int argc, char** argv) {
    bool silent = false, unregister = false;
    std::string library;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "/?") {
            usage(stdout);
            return 0;
        }
        if (isOption(arg, "s", "--silent")) silent = true;
        else if (isOption(arg, "u", "--unregister")) unregister = true;
        else if (library.empty()) library = arg;
        else {
            if (!silent) usage(stderr);
            return kFailArgs;
        }
    }
    if (library.empty()) {
        if (!silent) usage(stderr);
        return kFailArgs;
    }
    // A bare file name means the file here, not a search of the library path.
    std::error_code ec;
    if (library.find('/') == std::string::npos) library = (std::filesystem::current_path(ec) / library).string();

    orv::os::SharedLibrary server(library.c_str());
    if (!server) {
        if (!silent) std::fprintf(stderr, "orv-regsvr: cannot load %s: %s\n", library.c_str(), ::dlerror());
        return kFailLoad;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    orv::com::DllRegisterServerFunction function = nullptr;
    if (!server.bind(entry, function)) {
        if (!silent) std::fprintf(stderr, "orv-regsvr: %s has no entry point %s\n", library.c_str(), entry);
        return kFailEntry;
    }
    const orv::com::HRESULT hr = function();
    server.reset();
    if (orv::com::FAILED(hr)) {
        if (!silent) {
            std::fprintf(stderr, "orv-regsvr: %s in %s failed: %s\n", entry, library.c_str(),
                         orv::com::describeHResult(hr).c_str());
            // The server's own copy of the runtime holds the details; ask the
            // registry again from here to say what is wrong with a hive file.
            orv::com::RegistryTransaction::read([](orv::com::RegistryTransaction& t) {
                t.checkKey(orv::com::RootKey::LocalMachine, "");
                t.checkKey(orv::com::RootKey::CurrentUser, "");
                return orv::com::ERROR_SUCCESS;
            });
            if (std::string detail = orv::com::lastRegistryError(); !detail.empty())
                std::fprintf(stderr, "orv-regsvr: %s\n", detail.c_str());
        }
        return kFailRegistration;
    }
    if (!silent) std::printf("%s in %s succeeded.\n", entry, library.c_str());
    return 0;
}
