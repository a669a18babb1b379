/*
 * Finds running processes by the executable they were started from and kills them. findProcess
 * compares the resolved image path with the exe link of the numeric entries in /proc and returns
 * the first match. terminateAll repeats that search, killing one match per pass, until none is
 * found, a step fails or the pass limit is reached.
 */
#include "platform/game_processes.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <system_error>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace cvn::platform {
namespace {

// The file a process was started from; none for processes of other users, kernel
// threads and processes that have already exited (zombies included).
std::optional<std::string> executableOf(const std::filesystem::path& processFolder)
{
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(processFolder / "exe", error);
    if (error)
        return std::nullopt;
    return target.string();
}

std::optional<std::string> resolvedTarget(const std::string& imagePath)
{
    std::error_code error;
    // Links and dots in the existing part of the path are resolved, because the exe link holds a
    // resolved path and the two are compared as plain text.
    const std::filesystem::path target = std::filesystem::weakly_canonical(imagePath, error);
    if (error || imagePath.empty())
        return std::nullopt;
    return target.string();
}

bool startedFrom(ProcessId id, const std::string& target)
{
    const std::optional<std::string> executable = executableOf("/proc/" + std::to_string(id));
    return executable && *executable == target;
}

std::optional<ProcessId> processIdOf(const std::string& name)
{
    // Nine digits at most keep the value within 999999999, so stoul cannot throw and the id fits a
    // 32-bit number. "4321" gives 4321, "self" gives none.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9)
        return std::nullopt;
    return static_cast<ProcessId>(std::stoul(name));
}

// Owns one process descriptor, which keeps referring to the same process even after its id is
// reused. Copying is off so that it is closed once.
class PidFd {
public:
    explicit PidFd(ProcessId id) : m_fd(static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0))) {}
    ~PidFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PidFd(const PidFd&) = delete;
    PidFd& operator=(const PidFd&) = delete;

    bool valid() const { return m_fd >= 0; }
    bool kill() const { return ::syscall(SYS_pidfd_send_signal, m_fd, SIGKILL, nullptr, 0) == 0; }

    // Waits in steps until the process has exited or the limit has passed.
    bool waitExited(std::chrono::milliseconds limit, std::chrono::milliseconds step) const
    {
        pollfd entry{m_fd, POLLIN, 0};
        // Time is counted in whole steps, not by a clock: a limit of 1000 ms with a step of 300
        // allows four polls, up to 1200 ms. An interrupted poll counts as a full step. The step
        // must be above zero for the count to advance.
        for (std::chrono::milliseconds waited{0}; waited < limit; waited += step) {
            const int ready = ::poll(&entry, 1, static_cast<int>(step.count()));
            // A process descriptor becomes readable when its process exits.
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
        return false;
    }

private:
    int m_fd;
};

} // namespace

std::optional<ProcessId> findProcess(const std::string& imagePath)
{
    const std::optional<std::string> target = resolvedTarget(imagePath);
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc", error);
    if (!target || error)
        return std::nullopt;
    for (const auto& entry : entries) {
        const std::optional<ProcessId> id = processIdOf(entry.path().filename().string());
        if (id && startedFrom(*id, *target))
            return id;
    }
    return std::nullopt;
}

int terminateAll(const std::string& imagePath, const TerminationLimits& limits)
{
    int ended = 0;
    for (int pass = 0; pass < limits.maxProcesses; ++pass) {
        const std::optional<ProcessId> id = findProcess(imagePath);
        if (!id)
            break;
        // A descriptor of the process itself, checked once more after opening: the
        // signal cannot reach a newer process that reused the id after this one went.
        const PidFd process(*id);
        const std::optional<std::string> target = resolvedTarget(imagePath);
        // A failure ends the loop, since another search could return the same process again.
        if (!process.valid() || !target || !startedFrom(*id, *target) || !process.kill())
            break;
        process.waitExited(limits.exitWait, limits.pollStep);
        ++ended;
    }
    return ended;
}

} // namespace cvn::platform
