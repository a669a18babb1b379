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

struct DetachedStart {
    bool started = false;
    std::string error; // why it could not be started
};

// Starts program (a path; it is not looked up on PATH) with the arguments as given
// and does not wait for it: it gets no standard streams (all three are the null
// device), none of the launcher's other handles, and its own session (Linux) or
// process group without a console (Windows), so it lives on when the launcher ends.
// Answers once the program has been started, or could not be.
DetachedStart startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// The fully resolved path of the running program.
std::filesystem::path currentExecutablePath();

} // namespace cvn::platform
