#pragma once
// Starting a game and following it until it ends. The game's executable is started
// directly (never through a command shell) with its own working folder and the
// launcher's environment plus a few variables; it reads nothing (its standard input
// is the null device), and its standard output and error go to a pipe that the wait
// reads and throws away, so a chatty game never blocks on a full pipe. The wait
// blocks for as long as the game runs: callers run it on a thread of its own.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cvn::platform {

struct GameLaunch {
    std::filesystem::path program; // full path of the executable
    std::vector<std::string> arguments;
    std::filesystem::path workingFolder;
    // Added to (or replacing) the launcher's own variables, in order.
    std::vector<std::pair<std::string, std::string>> extraEnvironment;
};

// A started game; owned by whoever waits for it.
class RunningGame;

struct GameStart {
    std::shared_ptr<RunningGame> game; // none when it could not be started
    std::string error;                 // the system's reason then
};

GameStart startGame(const GameLaunch& launch);

// Reads and discards the game's output until it has ended; the exit code is not
// looked at. Safe to call once per game.
void waitForGameExit(RunningGame& game);

} // namespace cvn::platform
