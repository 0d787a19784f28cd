#pragma once
// How the menu finds and starts OrvSigner.
//
// The program is named by the value InstallDir of
// HKEY_LOCAL_MACHINE\Software\Classes\OrvSigner (written by the installer);
// an installation for one user, which cannot write the machine's hive, keeps
// it under HKEY_CURRENT_USER\Software\Classes\OrvSigner, read when the
// machine has none. The value is the program file's full path; a value
// naming a folder means the OrvSigner program inside it.
//
// OrvSigner is started with an argument vector (never through a shell), so
// no character of a path can end an argument or start another command.

#include <optional>
#include <string>
#include <vector>

namespace orv::menu {

// The longest path the menu takes (Linux's PATH_MAX, terminator included):
// a longer one is refused, never cut.
inline constexpr std::size_t kMaxCaminho = 4096;

// The program to start, from InstallDir; nothing when the value is missing,
// empty, not an absolute path, or as long as kMaxCaminho.
std::optional<std::string> localizarOrvSigner();

// True when `caminho` can be handed to OrvSigner as one argument: not empty,
// shorter than kMaxCaminho, and free of double quotes and control characters
// (CR, LF and every other byte below 0x20, and DEL). A quote is refused even
// though no shell reads it: OrvSigner's hand-over to a running window and
// older callers quote paths, where a quote would end the argument.
bool caminhoAceitavel(const std::string& caminho);

// Starts argv[0] (an absolute path) with `argv` (posix_spawn: no shell, no
// copy of the caller's threads), in its own session, standard input from
// /dev/null. The caller does not wait for it; programs started earlier that
// have ended are reaped at the next start. False when it could not be
// started; a program that fails later is not reported, as a file manager's
// start is not.
bool iniciarDesanexado(const std::vector<std::string>& argv);

}  // namespace orv::menu
