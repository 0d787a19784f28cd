#pragma once
// Where the suite keeps its state. Every location comes from here and can be
// moved by an environment variable, so that each test runs in its own tree and
// never touches a user's real stores, registry or settings.
//
// Each function reads the environment on every call (tests change it).
//
//   user data (registry user hive, current-user stores, keys)
//       $ORVSIGNER_USER_DIR, else ${XDG_DATA_HOME:-~/.local/share}/orvsigner
//   machine data (registry machine hive, local-machine stores)
//       $ORVSIGNER_MACHINE_DIR, else /var/lib/orvsigner
//   settings (OrvSigner.ini, logs, spare copies of the servers)
//       $ORVSIGNER_CONFIG_DIR, else ${XDG_CONFIG_HOME:-~/.config}/OrvSigner
//   program folder
//       $ORVSIGNER_PROGRAM_DIR, else the folder of the running executable
//   private temporary folder: see privateTempDir()

#include <filesystem>
#include <string>

namespace orv::os {

std::filesystem::path userDataDir();
std::filesystem::path machineDataDir();
// Created on first use with mode 0700.
std::filesystem::path settingsDir();
std::filesystem::path programDir();

// The registry hive files and the certificate store roots.
std::filesystem::path userRegistryFile();     // userDataDir()/registry/user.reg
std::filesystem::path machineRegistryFile();  // machineDataDir()/registry/machine.reg
std::filesystem::path userStoreRoot();        // userDataDir()/stores
std::filesystem::path machineStoreRoot();     // machineDataDir()/stores
std::filesystem::path userKeyDir();           // userDataDir()/keys (0700)

// A per-process private folder (mkdtemp, 0700) under ${TMPDIR:-/tmp}, made on
// first use and reused by later calls while TMPDIR stays the same. Stands in
// for the Windows user's TEMP folder.
std::filesystem::path privateTempDir();
// A new folder of its own (0700) inside privateTempDir(), named `prefix`
// followed by six random characters: one piece of work's files, apart from
// every other's. Throws std::system_error when it cannot be made.
std::filesystem::path newPrivateSubfolder(const std::string& prefix);
// Removes, with everything left in them, the private folders privateTempDir()
// made in this process, so that a program that closes cleanly leaves nothing
// behind in TMPDIR. A later privateTempDir() makes a new folder.
void removePrivateTempDirs();

// Creates `dir` and its parents; the last component gets `mode`. Throws
// std::system_error on failure or when `dir` exists but is not a directory.
void ensureDirectory(const std::filesystem::path& dir, unsigned mode = 0700);

}  // namespace orv::os
