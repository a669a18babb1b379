#pragma once
// Finding and ending running copies of a game before an update replaces its files.
// A process counts only when its executable is exactly the given file: a program
// with the same name started from another folder is never touched. The image path
// is compared the way each system names files: on Windows with backslashes and
// without letter case, on Linux as the resolved path of /proc/<pid>/exe against the
// resolved given path. These calls block (the ending waits for the process to go):
// the core runs them on a worker.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace cvn::platform {

using ProcessId = std::uint32_t;

// One running process started from exactly imagePath (a full path, UTF-8), or none.
std::optional<ProcessId> findProcess(const std::string& imagePath);

struct TerminationLimits {
    // Up to this many copies are ended, one after the other.
    int maxProcesses = 5;
    // How long to wait for one ended process to be gone before looking again.
    std::chrono::milliseconds exitWait{10'000};
    // How often the wait checks for it (Windows polls; Linux waits on the process).
    std::chrono::milliseconds pollStep{100};
};

// Ends running copies of imagePath, one at a time: find one, end it hard (exit code
// 1 on Windows, SIGKILL on Linux), wait for it to go. Stops when none is found any
// more, one cannot be opened for ending, or after maxProcesses. A copy that does not
// go within exitWait is found again by the next pass. Answers how many were ended.
int terminateAll(const std::string& imagePath, const TerminationLimits& limits = {});

} // namespace cvn::platform
