#include "launch/play.h"

#include "core/worker_pool.h"
#include "install/manifest_parser.h"
#include "launch/game_command.h"

#include <filesystem>
#include <memory>

namespace cvn {
namespace {

const ToastText kDamaged{"Cannot launch", "Game files look damaged. Try Repair from the gear menu."};

// An executable path that leaves the game folder is refused before any request.
bool refusedExecutable(PlayHost& host, const std::string& gameId, const std::string& executable)
{
    if (isContainedRelativePath(executable))
        return false;
    host.log("launch " + gameId + ": the recorded executable \"" + executable +
             "\" is not a file inside the game folder; nothing started");
    host.toastError(kDamaged);
    return true;
}

bool isFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

QCoro::Task<void> play(PlayHost& host, std::string gameId, int attempt)
{
    const std::optional<GameRecord> game = host.findGame(gameId);
    if (!game)
        co_return;
    if (host.executableOf(gameId).empty()) {
        host.markPlayed(gameId);
        co_return;
    }
    if (refusedExecutable(host, gameId, host.executableOf(gameId)))
        co_return;
    const std::string folder = host.folderOf(*game);
    auto checking = host.preLaunchCheck(*game, folder, attempt);
    const std::optional<LaunchPair> session = co_await checking;
    if (!session)
        co_return;

    // Read after the check, which may have recorded a new build with another executable.
    const std::string executable = host.executableOf(gameId);
    if (refusedExecutable(host, gameId, executable))
        co_return;
    const std::optional<platform::GameLaunch> launch = gameLaunchFor(*game, folder, executable, *session);
    if (!launch || !isFile(launch->program)) {
        host.toastError(kDamaged);
        co_return;
    }
    host.markPlayed(gameId);

    auto starting = runOnWorker([launch = *launch] { return platform::startGame(launch); });
    const platform::GameStart started = co_await starting;
    if (!started.game) {
        host.toastError({"Game closed unexpectedly", started.error});
        co_return;
    }
    host.setRunningGame(gameId);
    host.afterGameStarted();
    auto waiting = runOnLongWaitWorker([running = started.game] { platform::waitForGameExit(*running); });
    co_await waiting;
    host.setRunningGame(std::nullopt);
}

} // namespace cvn
