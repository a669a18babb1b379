/*
 * Checks the models behind the game page and its install and settings dialogs against a real
 * controller whose services are replaced by fakes. A test changes the controller or calls a
 * model's method, then reads the model's properties and the fixture's records of calls, toasts,
 * ban dialogs and picker starts. Models refresh when the controller notifies, so a test that
 * writes to the controller directly normally calls notify() before it checks a model. Time moves
 * only when a test advances the manual clock, which also resumes the fakes that sleep.
 */
#include "app/launcher_controller.h"
#include "core/manual_clock.h"
#include "core/paths.h"
#include "support/temp_dir.h"
#include "ui/interface_context.h"
#include "ui/models/game_page_model.h"
#include "ui/models/game_settings_model.h"
#include "ui/models/install_dialog_model.h"
#include "ui/models/router.h"
#include "ui/rules/game_actions.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// The single catalogue entry of these tests. Its size of 5.25 is a true half at one decimal and
// shows as 5.3. Both missions are complete at 1 of 1; they differ in that one has the id 7 and the
// other none, which decides where a claim goes.
GameRecord emberfall(GameStatus status)
{
    GameRecord g;
    g.id = "emberfall";
    g.title = "Emberfall";
    g.status = status;
    g.sizeGb = 5.25;
    g.missions = {{7, "Win a match", 1, 1, "200 XP"}, {std::nullopt, "Log in", 1, 1, "50 XP"}};
    return g;
}

// A controller on the manual clock whose job, play, claim and maintenance services
// record their calls, with the context the game page's models read.
class GamePageModelTest : public ::testing::Test {
protected:
    GamePageModelTest() : use(clock), controller({emberfall(GameStatus::installed)}, InstallStore{}, dir.path()), router(controller)
    {
        controller.settings.installDir = "/games";
        // The context holds plain pointers to fixture members. Models are locals of a test body,
        // so they are gone before the fixture is destroyed.
        context.controller = &controller;
        context.router = &router;
        context.showGameBan = [this](const std::string& id) { bansShown.push_back(id); };
        // The picker never suspends, and a QCoro task starts running at once, so a test can check
        // a dialog right after change() without moving the clock.
        context.pickFolder = [this](std::string start) -> QCoro::Task<std::optional<std::string>> {
            pickStarts.push_back(start);
            co_return std::optional<std::string>(nextPick); // a copy: the task's result is moved from
        };
        // Kind and title are joined into one string, so a single comparison covers both.
        controller.hooks.showToast = [this](const Toast& t) { toasts.push_back(t.kind + ": " + t.title); };
        auto& s = controller.services;
        s.play = [this](const std::string& id, int) { calls.push_back("play " + id); };
        // A missing folder is written as "-" and the suffix is added when the record is not
        // trusted, so "startJob emberfall -" also shows that trustRecord was true.
        s.startJob = [this](const std::string& id, std::optional<std::string> folder, bool trustRecord,
                           std::optional<HandedOverCheck>) {
            calls.push_back("startJob " + id + " " + folder.value_or("-") + (trustRecord ? "" : " full-check"));
        };
        s.installInto = [this](const std::string& id, const std::string& folder) { calls.push_back("installInto " + id + " " + folder); };
        s.moveInstall = [this](const std::string& id, const std::string& folder) { calls.push_back("moveInstall " + id + " " + folder); };
        s.repairGame = [this](const std::string& id) { calls.push_back("repair " + id); };
        // The call is recorded before the sleep, but the task ends only once the clock has moved 3
        // s. That gap lets a test look at the dialog while the uninstall runs. The id is taken by
        // value, so it lives in the coroutine across the sleep.
        s.uninstallGame = [this](std::string id) -> QCoro::Task<void> {
            calls.push_back("uninstall " + id);
            co_await sleepFor(3s);
        };
        // claimAccepted is read after the sleep, so the answer is the value it has when the claim
        // ends, not when it was pressed.
        s.claimMission = [this](std::int64_t id) -> QCoro::Task<bool> {
            calls.push_back("claim " + std::to_string(id));
            co_await sleepFor(1s);
            co_return claimAccepted;
        };
    }

    // Changes the catalogue entry in place and tells the models. The result of findGame is used
    // unchecked, which holds because the fixture's catalogue contains this id.
    void setStatus(GameStatus status)
    {
        controller.findGame("emberfall")->status = status;
        controller.notify();
    }

    // Expected paths are written with forward slashes and converted here, so the comparisons also
    // hold where the native separator differs.
    std::string folder(const std::string& path) { return toNativeSeparators(path); }

    // Members are built in the order declared here, whatever the constructor's list says. The
    // clock must stand before use, dir before controller and controller before router, because
    // each is an argument to the later one.
    ManualClock clock;
    ScopedClock use;
    test::TempDir dir;
    LauncherController controller;
    Router router;
    InterfaceContext context;
    std::vector<std::string> calls;
    std::vector<std::string> toasts;
    std::vector<std::string> bansShown;
    std::vector<std::string> pickStarts;
    // The folder that picks return; empty stands for a cancelled picker. It stays set, so a second
    // change() gets the same answer.
    std::optional<std::string> nextPick;
    bool claimAccepted = true;
};

// The settle time is 2600 ms from the press. A launch ends when that time is over and no
// pre-launch check is running for the game, whichever comes last.
TEST_F(GamePageModelTest, PlayStartsOneLaunchAndStaysPlayingForAtLeastTheSettleTime)
{
    GamePageModel page(context, nullptr);
    page.setGameId("emberfall");
    page.play();
    page.play(); // a second press while launching is ignored
    EXPECT_EQ(calls, std::vector<std::string>{"play emberfall"});
    EXPECT_EQ(page.buttons().front().toMap()["label"], "Playing…");
    EXPECT_FALSE(page.buttons().front().toMap()["enabled"].toBool());

    clock.advance(2599ms); // the launch failed at once, yet the button waits
    EXPECT_TRUE(page.launching());
    clock.advance(1ms);
    EXPECT_FALSE(page.launching());
    EXPECT_EQ(page.buttons().front().toMap()["label"], "Play");

    // A pre-launch check that outlasts the settle time keeps the launch going.
    page.play();
    // Set without notify(), so launching() stays true after the settle time only if the
    // controller's state is looked at by then.
    controller.launchCheckGameId = "emberfall";
    clock.advance(2600ms);
    EXPECT_TRUE(page.launching());
    EXPECT_EQ(page.buttons().front().toMap()["label"], "Verifying…");
    controller.launchCheckGameId.reset();
    // The settle time has already passed, so the notification alone ends the launch, with no
    // further clock step.
    controller.notify();
    EXPECT_FALSE(page.launching());

    controller.runningGameId = "emberfall";
    page.play(); // the running game is not launched again
    // The two entries come from the two accepted presses above; a third would mean the running
    // game was launched again.
    EXPECT_EQ(calls.size(), 2u);
}

// Each press restarts the timer. The first press alone would clear the message at 2600 ms; with
// the second at 1500 ms it stays until 4100 ms.
TEST_F(GamePageModelTest, NotifyMeKeepsItsMessageForTheSettleTimeAfterTheLastPress)
{
    setStatus(GameStatus::comingSoon);
    GamePageModel page(context, nullptr);
    page.setGameId("emberfall");
    page.notifyMe();
    clock.advance(1500ms);
    page.notifyMe();
    clock.advance(2000ms); // 3.5 s after the first press, 2 s after the second
    EXPECT_EQ(page.noteText(), kNotifyMeMessage);
    clock.advance(600ms);
    EXPECT_EQ(page.noteText(), "");
    EXPECT_TRUE(calls.empty()) << "nothing is sent anywhere";
}

// The dialog is raised in a deferred step and not inside setGameId, so advance(0ms) is needed to
// let it run. Repeated notifications must not raise it again within a visit, while leaving the
// banned status makes it due once more. The counts of 1, 2 and 3 add up over the whole test.
TEST_F(GamePageModelTest, TheBanDialogRisesOncePerVisitAndAgainAfterAnUnban)
{
    controller.gameBans["emberfall"] = BanState{"Cheating", std::nullopt};
    setStatus(GameStatus::banned);
    {
        GamePageModel page(context, nullptr);
        page.setGameId("emberfall");
        EXPECT_TRUE(bansShown.empty()) << "raised after the frame";
        clock.advance(0ms);
        controller.notify();
        clock.advance(0ms);
        EXPECT_EQ(bansShown.size(), 1u);
        EXPECT_EQ(page.noteText(), "Cheating · Permanent");
        EXPECT_TRUE(page.noteDanger());

        // The entry in gameBans stays throughout; the change of status alone marks the unban and
        // the new ban.
        setStatus(GameStatus::installed);
        setStatus(GameStatus::banned);
        clock.advance(0ms);
        EXPECT_EQ(bansShown.size(), 2u);
    }
    GamePageModel again(context, nullptr); // a new visit
    again.setGameId("emberfall");
    clock.advance(0ms);
    EXPECT_EQ(bansShown.size(), 3u);
}

// claim() takes a row index, not a mission id: row 0 is mission 7 and row 1 has no id. A claim
// with an id reaches missionProgress once the service accepts it, while one without an id changes
// this page only.
TEST_F(GamePageModelTest, ClaimsGoToTheServiceOnlyForMissionsWithAnIdInASession)
{
    controller.completeSignIn("Ada", "key", std::nullopt, "sign", "token");
    GamePageModel page(context, nullptr);
    page.setGameId("emberfall");

    page.claim(1); // no id: claimed here only
    EXPECT_TRUE(page.missionRows()[1].toMap()["claimed"].toBool());
    EXPECT_EQ(toasts.back(), "success: Reward claimed");

    page.claim(0);
    page.claim(0); // ignored while the first claim runs
    EXPECT_EQ(calls, std::vector<std::string>{"claim 7"});
    // Ends the fake's 1 s sleep; the answer, and with it the account's entry, arrives only now.
    clock.advance(1s);
    EXPECT_TRUE(controller.missionProgress.at(7).claimed);
    EXPECT_EQ(controller.missionProgress.at(7).progress, 1) << "the shown progress is kept";
    EXPECT_EQ(page.missionRows()[0].toMap()["claimLabel"], "CLAIMED");

    claimAccepted = false;
    // Drops the accepted claim, so the refused one below starts without an entry and can be seen
    // to leave none.
    controller.missionProgress.clear();
    page.claim(0);
    clock.advance(1s);
    EXPECT_EQ(toasts.back(), "error: Claim failed");
    EXPECT_FALSE(controller.missionProgress.count(7));

    // The first page still exists, with row 1 claimed in it. A second model that starts unclaimed
    // shows that such claims belong to the model and not to the controller.
    GamePageModel revisit(context, nullptr);
    revisit.setGameId("emberfall");
    EXPECT_FALSE(revisit.missionRows()[1].toMap()["claimed"].toBool()) << "local claims end with the visit";
}

TEST_F(GamePageModelTest, AClaimFinishingAfterThePageIsLeftStillReachesTheAccount)
{
    controller.completeSignIn("Ada", "key", std::nullopt, "sign", "token");
    auto page = std::make_unique<GamePageModel>(context, nullptr);
    page->setGameId("emberfall");
    page->claim(0);
    // Destroys the model while the service call is asleep. Whatever runs after the answer must not
    // touch the model, and must write the result to the controller, which outlives it.
    page.reset();
    clock.advance(1s);
    EXPECT_TRUE(controller.missionProgress.at(7).claimed);
}

// The area follows from the controller's current job and the play queue, and a job counts only if
// its gameId equals the page's.
TEST_F(GamePageModelTest, TheActionAreaShowsThisGamesJobAndIgnoresAnotherGames)
{
    GamePageModel page(context, nullptr);
    page.setGameId("emberfall");
    controller.currentJob = DownloadJob{};
    controller.currentJob->gameId = "skyreach";
    controller.notify();
    EXPECT_EQ(page.area(), GamePageModel::Buttons);
    controller.currentJob->gameId = "emberfall";
    controller.currentJob->paused = true;
    controller.notify();
    EXPECT_EQ(page.area(), GamePageModel::DownloadPanel);
    EXPECT_EQ(page.panelStatus(), "Paused");
    EXPECT_TRUE(page.panelPaused());
    // No notify() is needed here: updateSettings refreshes the page as well, as the check after it
    // shows.
    controller.currentJob->paused = false;
    controller.updateSettings([](Settings& s) { s.downloadLimit = 12.5; });
    EXPECT_EQ(page.panelDetail(), "Speed limit 12.5 MB/s") << "the panel says the limit is on";
    controller.updateSettings([](Settings& s) { s.downloadLimit.reset(); });

    // The download panel outranks the queue, so the job has to go before the queue panel can
    // appear.
    controller.currentJob.reset();
    // Position 2 in a queue entered at 4 gives a bar of (4 - 2 + 1) / 4 = 0.75. Other games get no
    // state, which means they are not queued.
    context.playQueue = [](const std::string& id) -> std::optional<QueueState> {
        return id == "emberfall" ? std::optional<QueueState>(QueueState{2, 3, 4, false}) : std::nullopt;
    };
    controller.notify();
    EXPECT_EQ(page.area(), GamePageModel::QueuePanel);
    EXPECT_EQ(page.queueStatus(), "In queue · about 3 min left");
    EXPECT_DOUBLE_EQ(page.queueBar(), 0.75);
}

// The panel names the limit the download really runs with: a one-run limit of this
// process (`cvn install --limit`), or the one the process that runs it announced,
// rather than this window's setting.
TEST_F(GamePageModelTest, ThePanelShowsTheLimitTheDownloadRunsWithNotTheSetting)
{
    GamePageModel page(context, nullptr);
    page.setGameId("emberfall");
    controller.updateSettings([](Settings& s) { s.downloadLimit = 12.5; });
    controller.currentJob = DownloadJob{};
    controller.currentJob->gameId = "emberfall";
    controller.currentJob->percent = 40;

    struct Case {
        const char* name;
        std::int64_t thisRun;                             // bytes/s this process's run keeps to
        std::optional<platform::JobLockHolder> elsewhere; // the process that runs it, if another
        std::string status;
        std::string detail;
    };
    // The setting of 12.5 MB/s equals 13'107'200 bytes per second. In the second case the rate in
    // force is 2'097'152, so 2.0 MB/s must show although the setting is unchanged. The job has
    // received no bytes, hence "Connecting…".
    const Case cases[] = {
        {"the setting", 13'107'200, std::nullopt, "Connecting…", "Speed limit 12.5 MB/s"},
        {"a one-run limit here", 2'097'152, std::nullopt, "Connecting…", "Speed limit 2.0 MB/s"},
        {"another process's one-run limit", 13'107'200, platform::JobLockHolder{4242, "cvn", std::nullopt, "", 4'194'304},
         "Downloading in cvn (process 4242)", "Speed limit 4.0 MB/s"},
        {"another process without a limit", 13'107'200, platform::JobLockHolder{4242, "cvn"},
         "Downloading in cvn (process 4242)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit shown for a run of this process comes from this rate. It is set in each round
        // because the controller lives through all the cases and would keep the previous value.
        controller.downloadRate->set(c.thisRun);
        controller.currentJob->paused = c.elsewhere.has_value();
        controller.currentJob->heldElsewhere = c.elsewhere;
        controller.notify();
        EXPECT_EQ(page.panelStatus().toStdString(), c.status);
        // Where the panel has no detail the model gives an empty string, so the last case expects
        // "".
        EXPECT_EQ(page.panelDetail().toStdString(), c.detail);
        EXPECT_EQ(page.panelPercent().toStdString(), "40%");
    }
}

// Toggling the open drawer closes it, and toggling another switches straight over, so at most one
// is open.
TEST_F(GamePageModelTest, DrawerTabsOpenSwitchAndClose)
{
    GamePageModel page(context, nullptr);
    page.setGameId("emberfall");
    page.toggleDrawer(GamePageModel::MissionsDrawer);
    EXPECT_EQ(page.openDrawer(), GamePageModel::MissionsDrawer);
    page.toggleDrawer(GamePageModel::LeaderboardDrawer);
    EXPECT_EQ(page.openDrawer(), GamePageModel::LeaderboardDrawer);
    page.toggleDrawer(GamePageModel::LeaderboardDrawer);
    EXPECT_EQ(page.openDrawer(), GamePageModel::NoDrawer);
    EXPECT_FALSE(page.hasLeaderboard());
    EXPECT_TRUE(page.hasMissions());

    // Another game in the same page is a new visit.
    page.toggleDrawer(GamePageModel::MissionsDrawer);
    page.claim(1);
    // The catalogue has no skyreach; the change of id alone ends the visit, which drops the open
    // drawer and the claims made on this page.
    page.setGameId("skyreach");
    page.setGameId("emberfall");
    EXPECT_EQ(page.openDrawer(), GamePageModel::NoDrawer);
    EXPECT_FALSE(page.missionRows()[1].toMap()["claimed"].toBool());
}

// The target starts as the install folder from the settings plus the game's title. Changing it
// only alters the dialog; install() then chooses between startJob and installInto by comparing the
// target with that usual folder.
TEST_F(GamePageModelTest, TheInstallDialogNamesThePickedFolderOnceAndStartsTheJobThere)
{
    setStatus(GameStatus::notInstalled);
    InstallDialogModel dialog(context, nullptr);
    int closes = 0;
    QObject::connect(&dialog, &InstallDialogModel::closeRequested, [&] { ++closes; });
    dialog.setGameId("emberfall");
    EXPECT_EQ(dialog.target().toStdString(), folder("/games/Emberfall"));
    EXPECT_EQ(dialog.downloadSize(), "~5.3 GB");
    EXPECT_EQ(dialog.heading(), "Install Emberfall");

    nextPick = std::nullopt; // cancelled: nothing changes
    dialog.change();
    EXPECT_EQ(dialog.target().toStdString(), folder("/games/Emberfall"));

    // The pick already ends in the game's name, ignoring case, so no second Emberfall is appended
    // and the picked spelling is kept.
    nextPick = "/GAMES/emberfall";
    dialog.change();
    // The picker opens at the target in force, which the cancelled pick had left alone.
    EXPECT_EQ(pickStarts.back(), folder("/games/Emberfall"));
    EXPECT_EQ(dialog.target(), "/GAMES/emberfall");
    dialog.install(); // the usual folder in another case: no folder is passed
    EXPECT_EQ(calls.back(), "startJob emberfall -");

    nextPick = "/mnt/fast";
    dialog.change();
    dialog.install();
    EXPECT_EQ(calls.back(), "installInto emberfall " + folder("/mnt/fast/Emberfall"));
    // One close for each install(); picking or cancelling a folder closes nothing.
    EXPECT_EQ(closes, 2);
}

// For an installed game a pick of the current folder, ignoring case, does nothing, and another
// folder leads to ConfirmFolder. The move itself starts only with useChosenFolder().
TEST_F(GamePageModelTest, SettingsChangeAsksBeforeMovingAnInstalledGame)
{
    GameSettingsModel dialog(context, nullptr);
    int closes = 0;
    QObject::connect(&dialog, &GameSettingsModel::closeRequested, [&] { ++closes; });
    dialog.setGameId("emberfall");
    EXPECT_EQ(dialog.heading(), "Emberfall settings");
    EXPECT_EQ(dialog.installSize(), "5.3 GB") << "the catalogue size without an install record";

    nextPick = "/games/EMBERFALL"; // the current folder again
    dialog.change();
    EXPECT_EQ(dialog.phase(), GameSettingsModel::Main);

    nextPick = "/mnt/fast";
    dialog.change();
    EXPECT_EQ(dialog.phase(), GameSettingsModel::ConfirmFolder);
    EXPECT_EQ(dialog.confirmTitle(), "Use this folder for Emberfall?");
    EXPECT_EQ(dialog.chosenFolder().toStdString(), folder("/mnt/fast/Emberfall"));
    // Going back neither moves the game nor closes the dialog, so the single close counted at the
    // end belongs to the confirmed move.
    dialog.back();
    EXPECT_EQ(dialog.phase(), GameSettingsModel::Main);
    dialog.change();
    EXPECT_EQ(dialog.chosenFolder().toStdString(), folder("/mnt/fast/Emberfall"));
    dialog.useChosenFolder();
    EXPECT_EQ(calls.back(), "moveInstall emberfall " + folder("/mnt/fast/Emberfall"));
    EXPECT_EQ(toasts.back(), "info: Moving Emberfall");
    EXPECT_EQ(closes, 1);
}

// A game that is not installed needs no question: the choice goes to moveInstall at once, and the
// toast speaks of a location instead of a move.
TEST_F(GamePageModelTest, SettingsChangeRecordsTheFolderOfAGameNotYetInstalled)
{
    setStatus(GameStatus::notInstalled);
    GameSettingsModel dialog(context, nullptr);
    dialog.setGameId("emberfall");
    EXPECT_FALSE(dialog.maintenanceShown());
    nextPick = "/mnt/fast";
    dialog.change();
    EXPECT_EQ(calls.back(), "moveInstall emberfall " + folder("/mnt/fast/Emberfall"));
    EXPECT_EQ(toasts.back(), "info: Install location set");
}

TEST_F(GamePageModelTest, MaintenanceWaitsForAnyJobAndUninstallShowsItsPhases)
{
    // The recorded 3 MB replaces the catalogue's 5.25 GB, both in the size shown and in the
    // uninstall question.
    controller.installStore.recordInstall("emberfall", "1.0.0", std::nullopt, "game", 3 * 1'048'576);
    GameSettingsModel dialog(context, nullptr);
    int closes = 0;
    QObject::connect(&dialog, &GameSettingsModel::closeRequested, [&] { ++closes; });
    dialog.setGameId("emberfall");
    EXPECT_EQ(dialog.installSize(), "3.0 MB");

    controller.currentJob = DownloadJob{};
    controller.currentJob->gameId = "skyreach"; // another game's job also blocks
    controller.notify();
    EXPECT_EQ(dialog.maintenanceHint(), "Available when the current download finishes.");
    // A pick is ready, so a change() that got past the block would show in pickStarts and in the
    // phase.
    nextPick = "/mnt/fast";
    dialog.change();
    dialog.repair();
    dialog.askUninstall();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(pickStarts.empty());
    EXPECT_EQ(dialog.phase(), GameSettingsModel::Main);

    controller.currentJob.reset();
    controller.notify();
    dialog.askUninstall();
    EXPECT_EQ(dialog.phase(), GameSettingsModel::ConfirmUninstall);
    EXPECT_EQ(dialog.confirmText(), "This removes the game and frees 3.0 MB. Cloud saves are kept.");
    dialog.uninstall();
    // The fake is still asleep, so the dialog stays in this phase; the close and the toast follow
    // when the task ends.
    EXPECT_EQ(dialog.phase(), GameSettingsModel::Uninstalling);
    EXPECT_EQ(closes, 0) << "the dialog waits for the uninstall";
    clock.advance(3s);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(toasts.back(), "success: Uninstalled");

    // The fake uninstall removes nothing itself, so a new dialog can still repair the same game.
    GameSettingsModel second(context, nullptr);
    second.setGameId("emberfall");
    second.repair();
    EXPECT_EQ(calls.back(), "repair emberfall");
    EXPECT_EQ(toasts.back(), "info: Repairing Emberfall");
}

} // namespace
} // namespace cvn
