#include "platform/process.h"

#include "platform/linux/output_pipe_spawn.h"

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cvn::platform {

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    ProcessResult result;
    OutputPipeSpawn request;
    request.program = program;
    request.arguments = arguments;
    request.searchPath = true;
    const SpawnedChild child = spawnWithOutputPipe(request);
    if (child.output < 0) {
        result.error = child.error;
        return result;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(child.output, buffer, sizeof buffer);
        if (n > 0)
            result.standardOutput.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(child.output);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // glibc's posix_spawnp reports a program it cannot execute through its return
    // value, so a child that ran is a started program whatever its exit code.
    result.started = true;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

DetachedStart startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    DetachedStart result;
    // Everything the children need is made before fork: between fork and exec only
    // async-signal-safe calls may run (other threads may hold the allocator's lock).
    const std::string programText = program.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programText.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The grandchild writes its errno here when exec fails; a successful exec closes
    // the pipe, so end-of-file means "started".
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        result.error = std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return result;
    }
    if (child == 0) {
        // The intermediate child starts the program and ends at once, so the program
        // is nobody's child and leaves no zombie behind.
        ::close(report[0]);
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        // No descriptor of the launcher's (sockets, files) reaches the program.
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execv(argv[0], argv.data());
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int execError = 0;
    ssize_t n = 0;
    do {
        n = ::read(report[0], &execError, sizeof execError);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof execError)) {
        result.error = std::strerror(execError);
        return result;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.error = "the program could not be started";
        return result;
    }
    result.started = true;
    return result;
}

std::filesystem::path currentExecutablePath()
{
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

} // namespace cvn::platform
