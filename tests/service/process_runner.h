#pragma once
// Runs the service's and the publisher's executables as child processes for the tests
// that exercise them whole (standard input, exit codes, signals).

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace cvn::test {

struct ProcessResult {
    int exitCode = -1;
    std::string output; // standard output and standard error together
};

// Runs program with arguments, writes input to its standard input, waits for it.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input = "");

// Starts program in the background; answers its process id.
pid_t startProcess(const std::string& program, const std::vector<std::string>& arguments);

// Sends SIGTERM and answers the exit code (-1 when it did not exit normally).
int stopProcess(pid_t pid);

// Waits for a service started on dataDir to announce itself and answers its
// service.json (null when it does not within about ten seconds).
nlohmann::ordered_json waitForServiceJson(const std::filesystem::path& dataDir);

} // namespace cvn::test
