// Updates while the player is away, on the manual clock: with the setting on and the
// launcher idle, installed games behind the catalogue update one at a time, each at
// most once per applied catalogue; a game started meanwhile pauses the update until
// it ends; a job of the player's own or a queued game comes first.
#include "install_jobs_fixture.h"

#include "app/auto_updates.h"
#include "app/queued_downloads.h"

namespace cvn {
namespace {

using namespace test;

class AutoUpdatesTest : public InstallJobsTest {
protected:
    AutoUpdatesTest()
    {
        // Two installed games behind the catalogue's 1.0.0, one up to date.
        for (const auto& [id, title, installed] :
             {std::tuple{"ashen", "Ashen Tide", "0.9.0"}, {"cinder", "Cinder Vale", "0.8.0"}, {"dusk", "Dusk", "1.0.0"}}) {
            GameRecord game = gameNamed(id, title);
            game.version = "1.0.0";
            game.status = std::string(installed) == "1.0.0" ? GameStatus::installed : GameStatus::update;
            controller->games.push_back(game);
            controller->installStore.recordInstall(id, installed, std::nullopt, "Game.exe", 10);
        }
        startWindowParts();
        signIn();
    }

    // The window's queue and automatic updates on the controller.
    void startWindowParts()
    {
        queue.emplace(*controller, *jobs, true);
        updates.emplace(*controller);
        queue->install();
        updates->install();
    }

    // The launcher closes and starts again on the same data folder: a fresh controller
    // (settings and the remembered download read from the disk), jobs and automatic
    // updates; the catalogue is applied (which restores the remembered download) and
    // the player signs in, with gameRunning running meanwhile or not.
    void restartLauncher(std::optional<std::string> gameRunning)
    {
        updates.reset();
        queue.reset();
        jobs.reset();
        const std::vector<GameRecord> catalogue = controller->games;
        makeController(controller->installStore);
        controller->settings.installDir = games.path().string();
        controller->games = catalogue;
        controller->runningGameId = std::move(gameRunning);
        makeJobs(dir.path() / "install_job.lock");
        startWindowParts();
        jobs->restoreRemembered();
        signIn();
        controller->services.resumeRememberedDownload();
        controller->notify();
        clock.advance(0ms);
    }

    void turnOn()
    {
        controller->updateSettings([](Settings& s) { s.autoUpdate = true; });
        clock.advance(0ms);
    }

    // The update of ashen runs when the player starts dusk: it pauses.
    void startGameDuringTheUpdate()
    {
        turnOn();
        answerManifestAndWaitForPass();
        controller->runningGameId = "dusk";
        controller->notify();
        clock.advance(0ms);
        test::pumpEvents();
        ASSERT_EQ(jobGame(), "ashen");
        ASSERT_TRUE(controller->currentJob->paused);
    }

    void catalogueApplied()
    {
        controller->services.catalogueApplied();
        clock.advance(0ms);
    }

    void completePass()
    {
        endPass(DownloadResult{.outcome = DownloadOutcome::completed});
        clock.advance(0ms);
    }

    std::string jobGame() const { return controller->currentJob ? controller->currentJob->gameId : "none"; }

    std::optional<QueuedDownloads> queue;
    std::optional<AutoUpdates> updates;
};

TEST_F(AutoUpdatesTest, GamesBehindTheCatalogueUpdateOneAtATimeAndOncePerCatalogue)
{
    catalogueApplied();
    EXPECT_EQ(jobGame(), "none") << "the setting is off by default";

    turnOn();
    EXPECT_EQ(jobGame(), "ashen");
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().title, "Updating Ashen Tide");
    answerManifestAndWaitForPass();
    completePass();
    EXPECT_EQ(controller->findGame("ashen")->status, GameStatus::installed);
    EXPECT_EQ(jobGame(), "cinder") << "the next one follows the first";

    answerManifestAndWaitForPass();
    jobs->cancelJob();
    test::pumpEvents();
    clock.advance(0ms);
    EXPECT_EQ(jobGame(), "none") << "a cancelled update does not start again at once";
    catalogueApplied();
    EXPECT_EQ(jobGame(), "none") << "nor with the next catalogue, while it offers the same version";

    controller->findGame("cinder")->version = "1.0.1";
    manifestVersion = "1.0.1";
    catalogueApplied();
    EXPECT_EQ(jobGame(), "cinder");
    ASSERT_TRUE(test::pumpUntil([&] { return pendingManifest != nullptr; }, 5s));
    answerManifestAndWaitForPass();
    completePass();
    EXPECT_EQ(jobGame(), "none") << "dusk is up to date";
}

TEST_F(AutoUpdatesTest, EachGameUpdatesAtMostOncePerCatalogueAndABuildThatFailsIsNotTriedAgain)
{
    turnOn();
    ASSERT_EQ(jobGame(), "ashen");
    answerManifest(kVerificationFails);
    clock.advance(0ms);
    EXPECT_EQ(jobGame(), "cinder") << "the next game's turn";
    answerManifestAndWaitForPass();
    jobs->togglePause(); // the player holds it, then drops it
    test::pumpEvents();
    jobs->cancelJob();
    clock.advance(0ms);
    for (int refresh = 0; refresh < 3; ++refresh) {
        catalogueApplied();
        EXPECT_EQ(jobGame(), "none") << "refresh " << refresh;
    }
    EXPECT_EQ(manifestFetches, 2);
}

TEST_F(AutoUpdatesTest, AGameStartedDuringTheUpdatePausesItUntilItEnds)
{
    ASSERT_NO_FATAL_FAILURE(startGameDuringTheUpdate());

    controller->runningGameId.reset();
    controller->notify();
    clock.advance(0ms);
    EXPECT_FALSE(controller->currentJob->paused);
    waitForPasses(2);
}

// The pause for play outlives a restart of the launcher: the update comes back paused
// and resumes by itself once no game runs, whether the game ended before the restart
// or runs on after it; and being the launcher's own update still, a game started later
// pauses it again.
class AutoUpdateRestartTest : public AutoUpdatesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AutoUpdateRestartTest, AnUpdatePausedForPlayResumesAfterARestartOnceNoGameRuns)
{
    const bool stillPlaying = GetParam();
    ASSERT_NO_FATAL_FAILURE(startGameDuringTheUpdate());

    restartLauncher(stillPlaying ? std::optional<std::string>("dusk") : std::nullopt);
    ASSERT_EQ(jobGame(), "ashen") << "the remembered download comes back";
    if (stillPlaying) {
        EXPECT_TRUE(controller->currentJob->paused) << "the game that paused it still runs";
        controller->runningGameId.reset();
        controller->notify();
        clock.advance(0ms);
    }
    EXPECT_FALSE(controller->currentJob->paused) << "the update waits for nobody";
    answerManifestAndWaitForPass();

    controller->runningGameId = "dusk";
    controller->notify();
    clock.advance(0ms);
    test::pumpEvents();
    EXPECT_TRUE(controller->currentJob->paused) << "a game started after the restart pauses it too";
}

INSTANTIATE_TEST_SUITE_P(GameAtRestart, AutoUpdateRestartTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "StillRunning" : "EndedBefore");
                         });

// A player's own pause is still the player's after a restart: nothing resumes it.
TEST_F(AutoUpdatesTest, AnUpdateThePlayerPausedStaysPausedAfterARestart)
{
    turnOn();
    answerManifestAndWaitForPass();
    jobs->togglePause();
    test::pumpEvents();
    ASSERT_TRUE(controller->currentJob->paused);

    restartLauncher(std::nullopt);
    ASSERT_EQ(jobGame(), "ashen");
    EXPECT_TRUE(controller->currentJob->paused);
    EXPECT_EQ(manifestFetches, 1);
}

TEST_F(AutoUpdatesTest, NothingStartsWhileAGameRunsOrThePlayersDownloadsComeFirst)
{
    controller->runningGameId = "dusk";
    turnOn();
    EXPECT_EQ(jobGame(), "none") << "a game is running";
    controller->runningGameId.reset();

    jobs->startJob(kGame); // the player's own install, with a game queued behind it
    jobs->startJob("dusk");
    clock.advance(0ms);
    EXPECT_EQ(jobGame(), kGame);
    answerManifestAndWaitForPass();
    jobs->togglePause();
    test::pumpEvents();
    clock.advance(0ms);
    EXPECT_EQ(jobGame(), kGame) << "a paused job holds automatic updates back";
    jobs->cancelJob();
    clock.advance(0ms);
    EXPECT_EQ(jobGame(), "dusk") << "the queued game comes before automatic updates";
    ASSERT_TRUE(test::pumpUntil([&] { return pendingManifest != nullptr; }, 5s));
    answerManifestAndWaitForPass();
    completePass();
    EXPECT_EQ(jobGame(), "ashen");
}

} // namespace
} // namespace cvn
