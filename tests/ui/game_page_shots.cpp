/*
 * Takes pictures of the game pages in many states by writing each state straight into the
 * launcher's controller, with no real download, queue or uninstall. The steps repeat: change a
 * controller field or an interface hook, call notify() so the window follows, wait for an item
 * where one is expected, then shoot. Emberfall goes through the download, queue, settings and ban
 * states, and three other games show theirs in between. The controller and hooks are shared by the
 * whole run, so replaced hooks are cleared or put back before later pictures, and the saved
 * catalogue returns at the end.
 */
#include "game_page_shots.h"

#include "app/launcher_controller.h"
#include "core/clock.h"
#include "support/event_loop.h"
#include "ui/interface_context.h"
#include "ui/models/router.h"

namespace cvn::test {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kMiB = 1'048'576;

// A job whose byte count is worked out from the percentage, so that the two agree: 41.6 percent of
// 24,600 MiB is 10,233.6 MiB received.
DownloadJob jobAt(double percent, std::int64_t speed)
{
    DownloadJob job;
    job.gameId = "emberfall";
    job.total = 24'600 * kMiB;
    job.received = std::int64_t(double(job.total) * percent / 100.0);
    job.percent = percent;
    job.speed = speed;
    return job;
}

// Sets interrupted as well as paused, unlike the plain pause of picture 23e, which sets paused
// alone. The message stays as the job has it, so a caller that needs one fills it in.
DownloadJob pausedBy(DownloadFailure kind, std::optional<Millis> retryIn, bool fatal)
{
    DownloadJob job = jobAt(63.2, 0);
    job.paused = true;
    job.interrupted = true;
    job.fatal = fatal;
    job.failureKind = kind;
    // Without retryIn no next attempt is set. With it the time counts from this call, which is
    // when the table of panels is built, not when the picture is taken.
    if (retryIn)
        job.nextRetryAt = clock().now() + *retryIn;
    return job;
}

} // namespace

void shootGamePages(LauncherWindow& ui, const std::function<void(const char*)>& shot,
                    const std::function<void(bool, const char*)>& check)
{
    LauncherController& controller = ui.controller();
    Router& router = *interfaceContext().router;
    GameRecord* game = controller.findGame("emberfall");
    check(game != nullptr, "emberfall in the catalogue");
    // Everything below uses the game's record without another null check.
    if (!game)
        return;
    // A full copy, so that one assignment at the end undoes every status and last-played text
    // written to the records.
    const std::vector<GameRecord> catalogue = controller.games;
    // Finds the record anew on each call, so no pointer has to outlive a change to the list.
    const auto setStatus = [&](GameStatus status) {
        controller.findGame("emberfall")->status = status;
        controller.notify();
    };

    router.navigate("/library");
    ui.click("gameCard_emberfall");
    check(ui.waitForItem("action_Install"), "emberfall's page");
    shot("20-game-not-installed.png");

    setStatus(GameStatus::installed);
    // setStatus() gave its notice before this text was written, so a second one has to follow.
    controller.findGame("emberfall")->lastPlayed = "2 hours ago";
    controller.notify();
    shot("21-game-installed-last-played.png");
    setStatus(GameStatus::update);
    shot("22-game-update.png");

    setStatus(GameStatus::installing);
    // The status stays "installing" for all of these; only the job tells the panels apart. No
    // progress and no speed is connecting, progress without speed is waiting, and a running job
    // with hadWarning is retrying.
    const struct { const char* name; DownloadJob job; } panels[] = {
        {"23a-panel-connecting.png", jobAt(0, 0)},
        {"23b-panel-downloading.png", jobAt(41.6, 38 * kMiB)},
        {"23c-panel-retrying.png", [] { DownloadJob j = jobAt(52.4, 12 * kMiB); j.hadWarning = true; return j; }()},
        {"23d-panel-waiting.png", jobAt(58.0, 0)},
        {"23e-panel-paused.png", [] { DownloadJob j = jobAt(63.2, 0); j.paused = true; return j; }()},
        {"23f-panel-connection-problem.png", pausedBy(DownloadFailure::network, 12s, false)},
        {"23g-panel-files-in-use.png", pausedBy(DownloadFailure::inUse, 7s, false)},
        {"23h-panel-interrupted.png", pausedBy(DownloadFailure::network, std::nullopt, false)},
        {"23i-panel-stopped.png", [] {
             // Fatal and without a retry time: this failure does not go on by itself, so the panel
             // gets a message to explain it.
             DownloadJob j = pausedBy(DownloadFailure::diskFull, std::nullopt, true);
             j.failureMessage = "Not enough free disk space on the install drive";
             return j;
         }()},
        {"23j-panel-verifying.png", [] { DownloadJob j = jobAt(100, 0); j.received = j.total; j.verifyingFile = "Data/pak03.bin"; return j; }()},
    };
    for (const auto& panel : panels) {
        controller.currentJob = panel.job;
        controller.notify();
        check(ui.waitForItem("downloadPanel"), panel.name);
        shot(panel.name);
    }
    // The limit is a setting and not part of the job, so it is taken off again after the picture
    // and the panels that follow are drawn without it.
    controller.updateSettings([](Settings& s) { s.downloadLimit = 12.5; });
    controller.currentJob = [] { DownloadJob j = jobAt(47.0, 12 * kMiB); j.copied = 310 * kMiB; return j; }();
    controller.notify();
    shot("23l-panel-moved-with-a-limit.png");
    controller.updateSettings([](Settings& s) { s.downloadLimit.reset(); });
    // The job `cvn install --limit 2` runs in a terminal, seen from the window.
    controller.currentJob = [] {
        DownloadJob j = jobAt(31.0, 0);
        j.paused = true;
        // This limit belongs to the process that holds the job, 2 MiB or 2,097,152 bytes a second;
        // the window's own was reset above.
        j.heldElsewhere = platform::JobLockHolder{.processId = 4242, .program = "cvn", .limitBytesPerSecond = 2 * kMiB};
        return j;
    }();
    controller.notify();
    shot("23m-panel-another-process-with-its-limit.png");
    controller.launchCheckGameId = "emberfall";
    // A fixed answer keeps the picture the same on each run. It differs from the job's 12 percent,
    // so the picture tells which of the two is shown.
    interfaceContext().fileCheckFraction = [] { return std::optional<double>(0.37); };
    controller.currentJob = jobAt(12, 0);
    controller.notify();
    shot("23k-panel-checking-files.png");
    controller.launchCheckGameId.reset();
    interfaceContext().fileCheckFraction = nullptr;
    controller.currentJob.reset();

    setStatus(GameStatus::installed);
    // The hook answers alike for whichever game asks, so it has to be cleared before other games'
    // pages are opened.
    interfaceContext().playQueue = [](const std::string&) -> std::optional<QueueState> {
        return QueueState{4, 3, 12, false};
    };
    controller.notify();
    check(ui.waitForItem("queuePanel"), "queue panel");
    shot("24a-queue-waiting.png");
    // Once admitted, the first two values are absent and the flag is true; the 12 stays.
    interfaceContext().playQueue = [](const std::string&) -> std::optional<QueueState> {
        return QueueState{std::nullopt, std::nullopt, 12, true};
    };
    controller.notify();
    shot("24b-queue-admitted.png");
    interfaceContext().playQueue = nullptr;
    controller.notify();

    // Waiting in the download queue behind another game's job and one queued game.
    controller.currentJob = jobAt(30, 20 * kMiB);
    // The job must belong to another game, or emberfall would count as downloading and not as
    // queued.
    controller.currentJob->gameId = "skyreach";
    controller.downloadQueue.save({QueuedDownload{"iron-circuit", std::nullopt, true},
                                   QueuedDownload{"emberfall", std::nullopt, true}});
    controller.notify();
    check(ui.waitForItem("queuedDownloadPanel"), "queued download panel");
    shot("24c-download-queued.png");
    // The queue was saved, not just set, so an empty one is saved over it.
    controller.downloadQueue.save({});
    controller.currentJob.reset();
    controller.notify();

    ui.click("leaderboardTab");
    shot("25a-drawer-leaderboard.png");
    ui.click("missionsTab");
    shot("25b-drawer-missions.png");
    // The same tab again closes the drawer; the pause lets that finish before the next clicks.
    ui.click("missionsTab");
    ui.settle(400ms);

    // The settings dialog's phases; the uninstall is held open so its phase shows.
    controller.installStore.recordInstall("emberfall", "2.3.1", std::nullopt, "Emberfall.exe", 26'412'000'000);
    const auto realPicker = interfaceContext().pickFolder;
    const auto realUninstall = controller.services.uninstallGame;
    // Answers at once with a made-up folder, so no system dialog opens and waits for a person.
    interfaceContext().pickFolder = [](std::string) -> QCoro::Task<std::optional<std::string>> {
        co_return std::string("/mnt/fast-disk/Games");
    };
    controller.services.uninstallGame = [](std::string) -> QCoro::Task<void> { co_await sleepFor(60s); };
    ui.click("gameSettingsButton");
    check(ui.waitForItem("gameSettingsDialog"), "settings dialog");
    shot("26a-settings-main.png");
    ui.click("settingsChange");
    check(ui.waitForItem("confirmFolder"), "folder confirmation");
    shot("26b-settings-confirm-folder.png");
    // Cancelled, so the made-up folder is not taken over.
    ui.click("confirmCancel");
    ui.click("settingsUninstall");
    check(ui.waitForItem("confirmUninstall"), "uninstall confirmation");
    shot("26c-settings-confirm-uninstall.png");
    ui.click("confirmUninstall");
    shot("26d-settings-uninstalling.png");
    ui.click("modalClose");
    // Later calls reach the real functions again.
    interfaceContext().pickFolder = realPicker;
    controller.services.uninstallGame = realUninstall;
    controller.installStore.remove("emberfall");

    setStatus(GameStatus::notInstalled);
    ui.click("action_Install");
    check(ui.waitForItem("installDialog"), "install dialog");
    shot("27-install-dialog.png");
    // Clicks near the barrier's corner, clear of the dialog that lies over it.
    ui.click("installBarrier", QPointF(20, 20));

    // These games show the status they have in the catalogue. The awaited names contain the
    // button's text, so a new wording there has to be followed here.
    router.navigate("/game/iron-circuit");
    check(ui.waitForItem("action_Under maintenance"), "maintenance page");
    shot("28-game-maintenance.png");
    router.navigate("/game/hollow-tide");
    check(ui.waitForItem("action_Notify me"), "coming-soon page");
    ui.click("action_Notify me");
    shot("29-game-coming-soon-notify.png");
    router.navigate("/game/skyreach");
    // An empty set is not the same as none: it says that the invites are known and this game is
    // not among them.
    controller.invites = std::set<std::string>{};
    controller.notify();
    check(ui.waitForItem("action_Closed alpha"), "closed alpha page");
    shot("30-game-closed-alpha.png");
    controller.invites.reset();

    // The ban's details go in before the status, so they are there when the dialog opens.
    controller.gameBans["emberfall"] = BanState{std::string("Exploiting a duplication bug"), std::string("2027-03-05T12:00:00Z")};
    router.navigate("/game/emberfall");
    setStatus(GameStatus::banned);
    check(ui.waitForItem("alertDialog"), "ban dialog");
    shot("31a-game-banned-dialog.png");
    ui.click("alert_backToLibrary");
    controller.gameBans.erase("emberfall");

    // Brings back the records as they were on entry, and the library page follows, ready for
    // whatever uses the window next.
    controller.games = catalogue;
    controller.notify();
    router.navigate("/library");
}

} // namespace cvn::test
