// `cvn install`, `cvn repair`, `cvn move` and `cvn cancel`: the window's install jobs
// run in the foreground of the command line.
#include "cli/commands.h"
#include "cli/command_line_options.h"
#include "cli/job_runner.h"
#include "cli/job_text.h"
#include "cli/load_games.h"
#include "cli/queue_wait.h"

#include "app/install_jobs.h"
#include "install/automatic_updates.h"
#include "install/download_limit.h"
#include "install/game_folder.h"
#include "install/partial_files.h"
#include "platform/data_folder.h"
#include "platform/job_lock.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cvn::cli {
namespace {

// A game of the catalogue that the service hands out builds of.
const GameRecord* knownGame(const LauncherController& c, const std::string& gameId)
{
    // A null answer means that the reason is already printed; the caller only has to stop.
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
    // Loading the core can bring the remembered download back as the current job. One of the same
    // game passes, because the job runner resumes it.
    if (!c.currentJob || c.currentJob->gameId == gameId)
        return false;
    std::fprintf(stderr,
                 "cvn: the download of %s is not finished; finish it with \"cvn install %s\" or drop it with "
                 "\"cvn cancel\"\n",
                 c.currentJob->gameId.c_str(), c.currentJob->gameId.c_str());
    return true;
}

// Works on the text of the path, so the folder need not exist and symbolic links are not followed:
// "../games/./x" typed in /home/a becomes /home/games/x. If the current directory cannot be found,
// the text is used as typed.
std::string absoluteFolder(const std::string& folder)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    return ec ? folder : absolute.lexically_normal().string();
}

// What a command asks for: a job for the game, possible when check says so, created
// by start; wait: a game queued behind another process's job waits for its turn here.
struct JobRequest {
    std::string gameId;
    std::function<bool(const LauncherController&)> check;
    std::function<void(LauncherController&)> start;
    bool wait = false;
};

// Opens the core and runs the job in the foreground (an exit code), or, while another
// process runs the machine's job, queues the game behind it the first time (the
// "Queued" toast says where) and answers none when the command is to wait for its turn.
// The core stays in cores until the command ends: work it started and nobody waits for
// (a feed refresh) may still resume while the command waits in the queue.
std::optional<int> runOrQueue(const JobRequest& request, bool& queued,
                              std::vector<std::unique_ptr<LauncherCore>>& cores)
{
    LauncherCore& core = *cores.emplace_back(std::make_unique<LauncherCore>(commandLineOptions()));
    const std::shared_ptr<CommandConsole> console = printToasts(core);
    if (!openCoreForJobs(core))
        return kNotSignedIn;
    LauncherController& c = core.controller();
    const std::string& gameId = request.gameId;
    if (!knownGame(c, gameId) || (request.check && !request.check(c)))
        return kFailed;
    const std::optional<platform::JobLockHolder> holder =
        core.dataFolder() ? platform::JobLock::acquire(jobLockFile(*core.dataFolder())).holder : std::nullopt;
    // The other process's job is this game's own: the job runner says who holds it.
    if (!holder || (c.currentJob && c.currentJob->gameId == gameId)) {
        if (otherJobRemembered(c, gameId))
            return kFailed;
        return runJobInForeground(core, *console, gameId, [&] { request.start(c); });
    }
    // This core only waits now: its polling stops, and the turn opens a core that reads
    // the launcher's files afresh.
    c.feedTimer.cancel();
    c.countsTimer.cancel();
    c.accessToken.reset();
    if (queued)
        return std::nullopt;
    request.start(c); // queues it: the job is another process's
    if (!queuedPlace(c.downloadQueue.queue(), gameId)) {
        std::fprintf(stderr, "cvn: %s was not queued\n", gameId.c_str()); // a toast above says why
        return kFailed;
    }
    queued = true;
    std::printf("The download %s goes first.\n", heldJobText(*holder, std::chrono::system_clock::now()).c_str());
    if (request.wait)
        return std::nullopt;
    std::printf("The launcher window starts it after that download; \"cvn install %s --wait\" waits and runs it "
                "here.\n",
                gameId.c_str());
    return kQueued;
}

// Runs the request, waiting for the game's turn in the download queue when it asks to.
int runGameJob(const JobRequest& request)
{
    bool queued = false;
    std::vector<std::unique_ptr<LauncherCore>> cores;
    for (;;) {
        if (const std::optional<int> done = runOrQueue(request, queued, cores))
            return *done;
        const std::optional<std::filesystem::path> dataFolder = platform::dataFolder();
        if (!dataFolder)
            return kFailed; // no queue to wait in: runOrQueue found no other process
        switch (waitForQueuedTurn(*dataFolder, request.gameId)) {
        case QueueWaitEnd::turnCame:
            std::printf("It is %s's turn.\n", request.gameId.c_str());
            break;
        case QueueWaitEnd::startedElsewhere:
            std::printf("%s is downloading in another launcher process now.\n", request.gameId.c_str());
            return 0;
        case QueueWaitEnd::removed:
            std::fprintf(stderr, "cvn: %s is no longer in the download queue\n", request.gameId.c_str());
            return kFailed;
        }
    }
}

} // namespace

int installCommand(const std::vector<std::string>& args)
{
    const char* usage = "usage: cvn install GAME [--dir FOLDER] [--limit MB_PER_SECOND] [--wait]\n";
    std::optional<std::string> folder;
    std::optional<DownloadLimitReading> limit; // for this run, instead of the setting
    bool wait = false;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--wait") {
            wait = true;
        } else if (args[i] == "--dir" && i + 1 < args.size() && !folder) {
            folder = absoluteFolder(args[++i]);
        } else if (args[i] == "--limit" && i + 1 < args.size() && !limit) {
            limit = downloadLimitFromText(args[++i]);
            if (!limit->error.empty())
                std::fprintf(stderr, "cvn: %s\n", limit->error.c_str());
        } else {
            rest.push_back(args[i]);
        }
    }
    if (rest.size() != 1 || rest[0].starts_with("--")) {
        std::fprintf(stderr, "%s", usage);
        return kUsageError;
    }
    const std::string gameId = rest[0];
    return runGameJob({gameId, {}, [&](LauncherController& c) {
                           if (limit)
                               c.downloadRate->set(downloadLimitBytesPerSecond(limit->limit));
                           if (folder && c.services.installInto)
                               c.services.installInto(gameId, *folder);
                           else
                               c.services.startJob(gameId, folder, true, std::nullopt);
                       },
                       wait});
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
    return runGameJob({gameId, installed, [&](LauncherController& c) {
                           if (c.services.repairGame)
                               c.services.repairGame(gameId);
                           else
                               c.services.startJob(gameId, std::nullopt, false, std::nullopt);
                       }});
}

int moveCommand(const std::vector<std::string>& args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: cvn move GAME FOLDER\n");
        return kUsageError;
    }
    const std::string& gameId = args[0];
    const std::string folder = absoluteFolder(args[1]);
    return runGameJob({gameId, {}, [&](LauncherController& c) {
                           if (c.services.moveInstall)
                               c.services.moveInstall(gameId, folder);
                           else
                               c.services.startJob(gameId, folder, true, std::nullopt);
                       }});
}

int updateCommand(const std::vector<std::string>& args)
{
    if (args != std::vector<std::string>{"--all"}) {
        std::fprintf(stderr, "usage: cvn update --all\n");
        return kUsageError;
    }
    LauncherCore core(commandLineOptions());
    const std::shared_ptr<CommandConsole> console = printToasts(core);
    if (!openCoreForJobs(core))
        return kNotSignedIn;
    LauncherController& c = core.controller();
    if (core.dataFolder())
        if (const auto holder = platform::JobLock::acquire(jobLockFile(*core.dataFolder())).holder) {
            std::fprintf(stderr, "cvn: %s\n", jobLockHeldText(*holder).c_str());
            return kFailed;
        }
    // The same round as the window's automatic updates: each game behind the catalogue
    // once, in catalogue order, one job after the other.
    std::set<std::string> tried;
    int failed = 0;
    while (const std::optional<std::string> next = nextAutomaticUpdate(c.games, tried)) {
        tried.insert(*next);
        if (otherJobRemembered(c, *next))
            return kFailed;
        const GameRecord& game = *c.findGame(*next);
        std::printf("Updating %s to %s\n", game.title.c_str(), game.version.c_str());
        const int code = runJobInForeground(core, *console, *next,
                                            [&] { c.services.startJob(*next, std::nullopt, true, std::nullopt); });
        if (code == 130)
            return code;
        failed += code != 0;
    }
    if (tried.empty())
        std::printf("Every installed game is up to date.\n");
    return failed > 0 ? kFailed : 0;
}

int cancelCommand(const std::vector<std::string>& args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "usage: cvn cancel\n");
        return kUsageError;
    }
    LauncherCore core(commandLineOptions());
    // The games are loaded directly and not through openCoreForJobs, and the result is dropped:
    // cancelling must also work when nobody is signed in or the catalogue cannot be fetched.
    printToasts(core);
    (void)QCoro::waitFor(loadGames(core));
    LauncherController& c = core.controller();
    const auto remembered = c.rememberedDownload.remembered();
    // Nothing to cancel counts as success, so the command can be repeated.
    if (!remembered) {
        std::printf("No remembered download.\n");
        return 0;
    }
    // Declared outside the block so that the lock is held until the command returns, over the
    // removal of the files as well. If another process holds the job, the command stops here,
    // before anything is forgotten or removed. Without a data folder there is no lock file, and
    // the command goes on without one.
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
    // A download remembered without a folder gets the one worked out from the install store and
    // the settings. That needs the game's catalogue entry; without it the folder stays empty and
    // no files are removed.
    if (const GameRecord* game = c.findGame(remembered->id); game && !folder)
        folder = gameFolder(*game, c.installStore, c.settings.installDir);
    // The remembered download may not have become a job, for instance when no catalogue was
    // loaded; then only the memory of it is dropped.
    if (c.currentJob)
        c.services.cancelJob();
    else
        c.rememberedDownload.forget();
    // Files that stay behind bring a warning only: the download is already forgotten, so the
    // command still reports it as cancelled and exits 0.
    if (folder && !QCoro::waitFor(removePartialFolder(partialFolderOf(*folder))))
        std::fprintf(stderr, "cvn: the unfinished files in %s could not all be removed\n", folder->c_str());
    std::printf("Cancelled the download of %s.\n", remembered->id.c_str());
    return 0;
}

} // namespace cvn::cli
