#pragma once
// Runs an outside program (the openssl command line, the fixture script) for
// tests that check results with an independent tool. Programs are started
// with an argument vector, never through a shell.

#include <string>
#include <utility>
#include <vector>

namespace orv::testing {

class ToolRunner {
public:
    struct Result {
        int exitCode = -1;   // 128 + signal when the program was killed
        std::string output;  // stdout and stderr, interleaved as written
    };

    // Every run starts in `workDir`, so arguments may name files relative to it.
    explicit ToolRunner(std::string workDir) : workDir_(std::move(workDir)) {}

    // Runs argv (argv[0] looked up in PATH) to completion with `input` on its
    // standard input; a program that cannot be started exits with 127. Throws
    // std::system_error when no child process can be made.
    Result run(const std::vector<std::string>& argv, const std::string& input = {}) const;

private:
    std::string workDir_;
};

}  // namespace orv::testing
