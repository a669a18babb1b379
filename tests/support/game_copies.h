#pragma once
// Real running programs for tests of finding and ending game processes: a small
// system program (sleep) copied to a path inside a test folder and started from
// there, so that its executable is exactly that file. Linux only.

#include <filesystem>
#include <vector>

#include <sys/types.h>

namespace cvn::test {

class GameCopies {
public:
    GameCopies() = default;
    // Kills and reaps every copy still running.
    ~GameCopies();
    GameCopies(const GameCopies&) = delete;
    GameCopies& operator=(const GameCopies&) = delete;

    // Copies the sleep program to executable (creating its folders) once.
    static void install(const std::filesystem::path& executable);
    // Starts executable (sleeping for a long time); answers its process id.
    pid_t start(const std::filesystem::path& executable);
    // Whether the copy is still running (not ended, not a zombie).
    bool running(pid_t id);

private:
    std::vector<pid_t> m_started;
};

} // namespace cvn::test
