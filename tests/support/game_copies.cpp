/*
 * Runs copies of /bin/sleep as child processes and keeps their ids until each end has been
 * collected. A path needs install before start can run it; start records the child, running drops
 * it once it has ended, and the destructor kills and reaps what is left.
 */
#include "support/game_copies.h"

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace cvn::test {

GameCopies::~GameCopies()
{
    for (const pid_t id : m_started) {
        ::kill(id, SIGKILL);
        ::waitpid(id, nullptr, 0);
    }
}

void GameCopies::install(const std::filesystem::path& executable)
{
    std::filesystem::create_directories(executable.parent_path());
    std::filesystem::copy_file("/bin/sleep", executable, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
}

pid_t GameCopies::start(const std::filesystem::path& executable)
{
    const std::string program = executable.string();
    std::string seconds = "600";
    char* argv[] = {const_cast<char*>(program.c_str()), seconds.data(), nullptr};
    pid_t id = 0;
    if (::posix_spawn(&id, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start " + program);
    m_started.push_back(id);
    return id;
}

bool GameCopies::running(pid_t id)
{
    int status = 0;
    const pid_t reaped = ::waitpid(id, &status, WNOHANG);
    // waitpid answers the id once, when it reaps the ended child. The id must then leave
    // m_started, because the system may reuse it and the destructor would kill a stranger.
    if (reaped == id) {
        m_started.erase(std::remove(m_started.begin(), m_started.end(), id), m_started.end());
        return false;
    }
    return reaped == 0;
}

} // namespace cvn::test
