#include "platform/game_process.h"

#include "platform/linux/output_pipe_spawn.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

extern char** environ;

namespace cvn::platform {

class RunningGame {
public:
    RunningGame(pid_t pid, int output) : m_pid(pid), m_output(output) {}
    ~RunningGame()
    {
        if (m_output >= 0)
            ::close(m_output);
    }
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    pid_t pid() const { return m_pid; }
    int output() const { return m_output; }
    void closeOutput()
    {
        ::close(m_output);
        m_output = -1;
    }

private:
    pid_t m_pid;
    int m_output;
};

namespace {

std::string variableName(const char* entry)
{
    const char* equals = std::strchr(entry, '=');
    return equals ? std::string(entry, equals) : std::string(entry);
}

// The launcher's environment without the variables that the launch sets, then those.
std::vector<std::string> environmentFor(const GameLaunch& launch)
{
    std::set<std::string> replaced;
    for (const auto& [name, value] : launch.extraEnvironment)
        replaced.insert(name);
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (!replaced.contains(variableName(*entry)))
            entries.emplace_back(*entry);
    }
    for (const auto& [name, value] : launch.extraEnvironment)
        entries.push_back(name + "=" + value);
    return entries;
}

} // namespace

GameStart startGame(const GameLaunch& launch)
{
    OutputPipeSpawn request;
    request.program = launch.program.string();
    request.arguments = launch.arguments;
    request.errorsToOutput = true;
    request.workingFolder = launch.workingFolder.string();
    request.environment = environmentFor(launch);
    // No descriptor of the launcher's (sockets, files) reaches the game.
    request.closeOtherDescriptors = true;
    const SpawnedChild child = spawnWithOutputPipe(request);

    GameStart result;
    if (child.output < 0)
        result.error = child.error;
    else
        result.game = std::make_shared<RunningGame>(child.pid, child.output);
    return result;
}

void waitForGameExit(RunningGame& game)
{
    // The game may hand its output pipe to programs of its own that outlive it, so
    // the end of the output is not the end of the game: the wait looks at both.
    char buffer[4096];
    for (;;) {
        if (game.output() >= 0) {
            pollfd watched{game.output(), POLLIN, 0};
            if (::poll(&watched, 1, 200) > 0) {
                const ssize_t n = ::read(game.output(), buffer, sizeof buffer);
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                    game.closeOutput();
            }
        } else {
            int status = 0;
            while (::waitpid(game.pid(), &status, 0) < 0 && errno == EINTR) {
            }
            return;
        }
        int status = 0;
        const pid_t ended = ::waitpid(game.pid(), &status, WNOHANG);
        if (ended == game.pid() || (ended < 0 && errno != EINTR))
            return;
    }
}

} // namespace cvn::platform
