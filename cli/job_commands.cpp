// `cvn install`, `cvn repair`, `cvn move` and `cvn cancel`: the window's install jobs
// run in the foreground of the command line.
#include "cli/commands.h"
#include "cli/command_line_options.h"
#include "cli/job_runner.h"
#include "cli/load_games.h"

#include "app/install_jobs.h"
#include "install/download_limit.h"
#include "install/game_folder.h"
#include "install/partial_files.h"
#include "platform/job_lock.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace cvn::cli {
namespace {

// A game of the catalogue that the service hands out builds of.
const GameRecord* knownGame(const LauncherController& c, const std::string& gameId)
{
    const GameRecord* game = c.findGame(gameId);
    if (!game) {
        std::fprintf(stderr, "cvn: no game \"%s\" in the catalogue (cvn games lists them)\n", gameId.c_str());
        return nullptr;
    }
    if (game->availability != kAvailabilityLive) {
        std::fprintf(stderr, "cvn: %s is not available (%s)\n", game->title.c_str(), game->availability.c_str());
        return nullptr;
    }
    return game;
}

// A remembered download of another game must be finished or cancelled first: one job
// at a time.
bool otherJobRemembered(const LauncherController& c, const std::string& gameId)
{
    if (!c.currentJob || c.currentJob->gameId == gameId)
        return false;
    std::fprintf(stderr,
                 "cvn: the download of %s is not finished; finish it with \"cvn install %s\" or drop it with "
                 "\"cvn cancel\"\n",
                 c.currentJob->gameId.c_str(), c.currentJob->gameId.c_str());
    return true;
}

std::string absoluteFolder(const std::string& folder)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    return ec ? folder : absolute.lexically_normal().string();
}

// Opens the core, checks that the game can have a job now (and whatever else check
// says), and runs the job start creates in the foreground.
int runGameJob(const std::string& gameId, const std::function<bool(const LauncherController&)>& check,
               const std::function<void(LauncherController&)>& start)
{
    LauncherCore core(commandLineOptions());
    const std::shared_ptr<CommandConsole> console = printToasts(core);
    if (!openCoreForJobs(core))
        return kNotSignedIn;
    LauncherController& c = core.controller();
    if (!knownGame(c, gameId) || otherJobRemembered(c, gameId) || (check && !check(c)))
        return kFailed;
    return runJobInForeground(core, *console, gameId, [&] { start(c); });
}

} // namespace

int installCommand(const std::vector<std::string>& args)
{
    const char* usage = "usage: cvn install GAME [--dir FOLDER] [--limit MB_PER_SECOND]\n";
    if (args.empty() || args.size() % 2 != 1) {
        std::fprintf(stderr, "%s", usage);
        return kUsageError;
    }
    std::optional<std::string> folder;
    std::optional<DownloadLimitReading> limit; // for this run, instead of the setting
    for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--dir" && !folder) {
            folder = absoluteFolder(args[i + 1]);
        } else if (args[i] == "--limit" && !limit) {
            limit = downloadLimitFromText(args[i + 1]);
            if (!limit->error.empty())
                std::fprintf(stderr, "cvn: %s\n", limit->error.c_str());
        } else {
            std::fprintf(stderr, "%s", usage);
            return kUsageError;
        }
    }
    const std::string& gameId = args[0];
    return runGameJob(gameId, {}, [&](LauncherController& c) {
        if (limit)
            c.downloadRate->set(downloadLimitBytesPerSecond(limit->limit));
        if (folder && c.services.installInto)
            c.services.installInto(gameId, *folder);
        else
            c.services.startJob(gameId, folder, true, std::nullopt);
    });
}

int repairCommand(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: cvn repair GAME\n");
        return kUsageError;
    }
    const std::string& gameId = args[0];
    const auto installed = [&](const LauncherController& c) {
        if (c.installStore.installedVersion(gameId))
            return true;
        std::fprintf(stderr, "cvn: %s is not installed (cvn install %s)\n", gameId.c_str(), gameId.c_str());
        return false;
    };
    return runGameJob(gameId, installed, [&](LauncherController& c) {
        if (c.services.repairGame)
            c.services.repairGame(gameId);
        else
            c.services.startJob(gameId, std::nullopt, false, std::nullopt);
    });
}

int moveCommand(const std::vector<std::string>& args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: cvn move GAME FOLDER\n");
        return kUsageError;
    }
    const std::string& gameId = args[0];
    const std::string folder = absoluteFolder(args[1]);
    return runGameJob(gameId, {}, [&](LauncherController& c) {
        if (c.services.moveInstall)
            c.services.moveInstall(gameId, folder);
        else
            c.services.startJob(gameId, folder, true, std::nullopt);
    });
}

int cancelCommand(const std::vector<std::string>& args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "usage: cvn cancel\n");
        return kUsageError;
    }
    LauncherCore core(commandLineOptions());
    printToasts(core);
    (void)QCoro::waitFor(loadGames(core));
    LauncherController& c = core.controller();
    const auto remembered = c.rememberedDownload.remembered();
    if (!remembered) {
        std::printf("No remembered download.\n");
        return 0;
    }
    std::optional<platform::JobLock> lock;
    if (core.dataFolder()) {
        platform::JobLockAttempt attempt = platform::JobLock::acquire(jobLockFile(*core.dataFolder()));
        if (attempt.holder) {
            std::fprintf(stderr, "cvn: %s\n", jobLockHeldText(*attempt.holder).c_str());
            return kFailed;
        }
        lock = std::move(attempt.lock);
    }
    // The partial files of the abandoned download go with it.
    std::optional<std::string> folder = remembered->dir;
    if (const GameRecord* game = c.findGame(remembered->id); game && !folder)
        folder = gameFolder(*game, c.installStore, c.settings.installDir);
    if (c.currentJob)
        c.services.cancelJob();
    else
        c.rememberedDownload.forget();
    if (folder && !QCoro::waitFor(removePartialFolder(partialFolderOf(*folder))))
        std::fprintf(stderr, "cvn: the unfinished files in %s could not all be removed\n", folder->c_str());
    std::printf("Cancelled the download of %s.\n", remembered->id.c_str());
    return 0;
}

} // namespace cvn::cli
