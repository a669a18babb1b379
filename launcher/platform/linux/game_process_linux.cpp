#include "platform/game_process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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

std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

GameStart startGame(const GameLaunch& launch)
{
    GameStart result;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, launch.workingFolder.c_str());
    // No descriptor of the launcher's (sockets, files) reaches the game.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    std::string program = launch.program.string();
    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> environmentTexts = environmentFor(launch);
    std::vector<char*> argv = pointersTo(argumentTexts);
    std::vector<char*> envp = pointersTo(environmentTexts);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        result.error = std::strerror(spawned);
        return result;
    }
    result.game = std::make_shared<RunningGame>(pid, pipeEnds[0]);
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
