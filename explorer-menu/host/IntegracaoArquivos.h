#pragma once
// The file managers' own menus, generated from the live context menu: what
// the handlers offer is read through HospedeiroMenu and each item becomes
// an entry that runs `orv-menu-host invoke <item> <files>`, so every
// choice still goes through the handler (and its checks of the paths).
//
//   <data>/kio/servicemenus/orvsigner-menu.desktop   Dolphin's service menu
//   <data>/nautilus/scripts/<submenu>/<item>          Nautilus scripts
//   <data>/applications/orvsigner.desktop             OrvSigner, opening .p7s files
//   <data>/mime/packages/orvsigner-p7s.xml            *.p7s as application/pkcs7-signature
//
// <data> is the user's XDG data folder (${XDG_DATA_HOME:-~/.local/share}).

#include <filesystem>
#include <string>
#include <vector>

#include "explorer-menu/host/HospedeiroMenu.h"

namespace orv::menu::host {

inline constexpr const char* kMimeP7s = "application/pkcs7-signature";

// One argument of a desktop entry's Exec key: quoted when it holds anything
// but plain characters, with ", `, $ and \ escaped inside the quotes, then
// "%" doubled and "\" doubled again for the key's own string escapes.
std::string argumentoExec(const std::string& argumento);
// One word for sh: in single quotes, a quote written '\''.
std::string argumentoSh(const std::string& argumento);

struct ArquivosGerados {
    std::vector<std::filesystem::path> escritos;
};

// Writes the files above under `dados` for `itens` (from a loaded host),
// with `hospedeiro` the path of orv-menu-host and `orvSigner` the program
// (empty: no OrvSigner entry). Folders are made as needed; each file is
// written to a temporary name and renamed, scripts and service menus 0755.
// Throws std::runtime_error when a file cannot be written.
ArquivosGerados gerarIntegracao(const std::vector<ItemMenu>& itens, const std::filesystem::path& dados,
                                const std::string& hospedeiro, const std::string& orvSigner);

}  // namespace orv::menu::host
