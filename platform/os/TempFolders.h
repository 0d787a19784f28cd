#pragma once
// What becomes of the temporary folders when a program ends (the folders
// themselves: StateLocations.h).

#include <chrono>
#include <filesystem>

namespace orv::os {

// For a program without an event loop of its own (a command-line tool):
// removePrivateTempDirs when the program exits, and when SIGTERM, SIGHUP or
// SIGINT ends it. The signal handler only writes to a pipe; a thread of its
// own removes the folders and ends the process with 128 + the signal. A
// signal the program was started to ignore stays ignored. Once per process.
void removePrivateTempDirsAtExit();

// The folder of the copies handed to other programs (a document opened in
// the program the desktop associates with its type): those programs may read
// them after this process has ended, so removePrivateTempDirs leaves it. One
// per process, `orvsigner-entregues-` + six random characters under
// ${TMPDIR:-/tmp} (mkdtemp, 0700), made on first use; this process holds a lock
// on it while it runs. Throws std::system_error when it cannot be made.
std::filesystem::path handedOverTempDir();

// Removes from ${TMPDIR:-/tmp} the folders of handed-over copies whose process
// has ended (nobody holds their lock) and that nothing has changed for
// `idade`; never one another running process still uses, nor anything not the
// user's own folder. Best effort: never throws.
void removeOldHandedOverDirs(std::chrono::seconds idade);

}  // namespace orv::os
