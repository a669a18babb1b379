#pragma once
// Starting programs directly (never through a command shell) and waiting for them.
// These calls block: the core runs them on a worker and awaits the result.

#include <filesystem>
#include <string>
#include <vector>

namespace cvn::platform {

struct ProcessResult {
    bool started = false;      // false: the program could not be started (see error)
    int exitCode = -1;         // valid when started
    std::string standardOutput;
    std::string error;         // why it could not be started
};

// Runs program (looked up on PATH when it has no folder) with the arguments as
// given, in the launcher's environment and working folder, and waits for it to end.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments);

// The fully resolved path of the running program.
std::filesystem::path currentExecutablePath();

} // namespace cvn::platform
