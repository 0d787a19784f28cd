#pragma once
// Starting other programs with an argument vector: never through a shell.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace orv::os {

class Process {
public:
    // Starts argv[0] (looked up in PATH when it has no "/") with argv. Throws
    // std::system_error when the program cannot be started.
    static Process start(const std::vector<std::string>& argv);

    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();  // does not kill; reaps the child if it already ended

    pid_t pid() const { return pid_; }
    // Waits up to `timeout`; gives the exit code (128 + signal for a signalled
    // child), or nullopt when it is still running.
    std::optional<int> waitFor(std::chrono::milliseconds timeout);
    int wait();
    void kill();

private:
    explicit Process(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

// Runs argv to completion, capturing stdout (out may be null); gives the exit
// code as waitFor does. Standard input is /dev/null. When `timeout` passes, or
// the output grows past `maxOutput` bytes, the program is killed and -1 is
// given. Throws std::system_error when the program cannot be started.
int runCapture(const std::vector<std::string>& argv, std::string* out,
               std::chrono::milliseconds timeout = std::chrono::seconds(60),
               std::size_t maxOutput = static_cast<std::size_t>(-1));

// Starts argv and lets it run on its own (a program the user asked for): it
// is not waited for, and is reaped by a later call once it has ended. False
// when it cannot be started.
bool startDetached(const std::vector<std::string>& argv);

// True when `path` may be handed to another program to be shown: it exists,
// is a regular file without an executable bit (or a folder), and neither its
// name nor a link's target names an executable type (the list below).
bool mayOpenDocument(const std::string& path);

// Opens a document with the desktop's handler (xdg-open), as Windows'
// ShellExecute "open" does. Executable types are refused (returns false):
// .exe .com .bat .cmd .sh .js .vbs .msi .scr .pif .jar .desktop, any file with an
// executable bit, and anything that is not a regular file or a folder; a link
// is judged by its own name and by its target. Also false when the path does
// not exist or xdg-open cannot be started. Does not wait for the handler.
bool openDocument(const std::string& path);

}  // namespace orv::os
