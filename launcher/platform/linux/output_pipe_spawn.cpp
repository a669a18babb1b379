/*
 * Starts a child with posix_spawn and hands back its id and the read end of its output pipe. The
 * file actions prepare the child's descriptors and folder in the order they are added, then the
 * argument and environment arrays are built and the child is spawned. On failure both pipe ends
 * are closed and only the error is set.
 */
#include "platform/linux/output_pipe_spawn.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace cvn::platform {
namespace {

// The pointers lead into the given strings, so the vector must stay alive and unchanged until the
// spawn. The closing null marks the end of the array.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

SpawnedChild spawnWithOutputPipe(const OutputPipeSpawn& request)
{
    SpawnedChild result;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicate does not inherit close-on-exec, so it survives exec while the original pipe
    // ends close.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    if (request.errorsToOutput)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    if (request.workingFolder)
        posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder->c_str());
    // Added after the duplications, since it closes the pipe's original write end in the child
    // too.
    if (request.closeOtherDescriptors)
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    std::vector<std::string> argumentTexts{request.program};
    argumentTexts.insert(argumentTexts.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv = pointersTo(argumentTexts);
    std::vector<std::string> environmentTexts = request.environment.value_or(std::vector<std::string>{});
    std::vector<char*> envp = pointersTo(environmentTexts);
    char* const* environment = request.environment ? envp.data() : environ;

    const auto spawn = request.searchPath ? ::posix_spawnp : ::posix_spawn;
    const int spawned = spawn(&result.pid, request.program.c_str(), &actions, nullptr, argv.data(), environment);
    // The launcher's write end must close as well, or reading would never reach end-of-file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        result.pid = 0;
        // posix_spawn returns the error number instead of setting errno.
        result.error = std::strerror(spawned);
        return result;
    }
    result.output = pipeEnds[0];
    return result;
}

} // namespace cvn::platform
