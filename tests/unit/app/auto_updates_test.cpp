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
    AutoUpdatesTest() : queue(*controller, *jobs, true), updates(*controller)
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
        queue.install();
        updates.install();
        signIn();
    }

    void turnOn()
    {
        controller->updateSettings([](Settings& s) { s.autoUpdate = true; });
        clock.advance(0ms);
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

    QueuedDownloads queue;
    AutoUpdates updates;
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
    turnOn();
    answerManifestAndWaitForPass();
    controller->runningGameId = "dusk";
    controller->notify();
    clock.advance(0ms);
    test::pumpEvents();
    ASSERT_EQ(jobGame(), "ashen");
    EXPECT_TRUE(controller->currentJob->paused);

    controller->runningGameId.reset();
    controller->notify();
    clock.advance(0ms);
    EXPECT_FALSE(controller->currentJob->paused);
    waitForPasses(2);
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
