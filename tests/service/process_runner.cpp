/*
 * Starts child processes with fork and exec, either running one to its end with its output
 * captured or leaving it in the background. A background child is ended with stopProcess, which
 * also reaps it through the same wait that runProcess uses. A child whose program cannot be
 * executed exits with 127, so that failure shows up as an exit code and not as an exception.
 */
#include "process_runner.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cvn::test {
namespace {

// The pointers refer to the caller's strings, which must outlive the result; execv needs the
// closing null.
std::vector<char*> argv(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> out{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        out.push_back(const_cast<char*>(argument.c_str()));
    out.push_back(nullptr);
    return out;
}

int exitCodeOf(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& input)
{
    // Close-on-exec keeps the original pipe ends out of the new program; otherwise it would hold
    // its own input open and never see its end.
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    auto args = argv(program, arguments);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        ::dup2(fromChild[1], STDERR_FILENO);
        ::execv(program.c_str(), args.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // A child may exit without reading its input; the write then fails instead of killing the test
    // process. The setting is process-wide.
    std::signal(SIGPIPE, SIG_IGN);
    (void)!::write(toChild[1], input.data(), input.size());
    ::close(toChild[1]);
    ProcessResult result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fromChild[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, std::size_t(n));
    ::close(fromChild[0]);
    result.exitCode = exitCodeOf(pid);
    return result;
}

pid_t startProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    auto args = argv(program, arguments);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::execv(program.c_str(), args.data());
        ::_exit(127);
    }
    return pid;
}

int stopProcess(pid_t pid)
{
    ::kill(pid, SIGTERM);
    return exitCodeOf(pid);
}

nlohmann::ordered_json waitForServiceJson(const std::filesystem::path& dataDir)
{
    // A readiness wait for a process starting up, not a timing rule.
    for (int i = 0; i < 500; ++i) {
        // A missing or half-written file parses as discarded without an exception and is tried
        // again.
        std::ifstream in(dataDir / "service.json");
        auto description = nlohmann::ordered_json::parse(in, nullptr, false);
        if (!description.is_discarded() && description.is_object())
            return description;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

} // namespace cvn::test
