// The download queue on the manual clock: games pressed while a job runs wait their
// turn and start one after the other when the job completes, is cancelled or is
// abandoned; the player reorders and removes them; a game that leaves the catalogue,
// is banned or is uninstalled meanwhile leaves the queue with a toast; a game queued
// behind another process's job starts once that process lets the job go; and the
// queue on disk is the one another process (or the next start) sees.
#include "install_jobs_fixture.h"

#include "app/game_maintenance.h"
#include "app/queued_downloads.h"
#include "platform/job_lock.h"

namespace cvn {
namespace {

using namespace test;

class QueuedDownloadsTest : public InstallJobsTest {
protected:
    QueuedDownloadsTest() : queue(*controller, *jobs, true, 5s)
    {
        for (const auto& [id, title] : {std::pair{"ashen", "Ashen Tide"}, {"cinder", "Cinder Vale"}, {"dusk", "Dusk"}}) {
            GameRecord game = gameNamed(id, title);
            game.version = "1.0.0";
            controller->games.push_back(game);
        }
        queue.install();
        signIn();
    }

    std::vector<std::string> waiting() const
    {
        std::vector<std::string> ids;
        for (const QueuedDownload& entry : controller->downloadQueue.queue())
            ids.push_back(entry.gameId);
        return ids;
    }

    // What the next start (or another process) reads from the file.
    std::vector<std::string> waitingOnDisk() const
    {
        DownloadQueueStore store = DownloadQueueStore::load(dir.path());
        std::vector<std::string> ids;
        for (const QueuedDownload& entry : store.queue())
            ids.push_back(entry.gameId);
        return ids;
    }

    std::string jobGame() const { return controller->currentJob ? controller->currentJob->gameId : "none"; }

    std::vector<std::string> toastMessages() const
    {
        std::vector<std::string> messages;
        for (const Toast& t : toasts)
            messages.push_back(t.title + ": " + t.message.value_or(""));
        return messages;
    }

    void completePass()
    {
        endPass(DownloadResult{.outcome = DownloadOutcome::completed});
    }

    QueuedDownloads queue;
};

TEST_F(QueuedDownloadsTest, GamesPressedDuringAJobStartOneAfterTheOtherWhenItEndsInAnyWay)
{
    jobs->startJob(kGame);
    jobs->startJob("ashen");
    jobs->startJob("cinder", std::nullopt, false); // a repair keeps its options while it waits
    jobs->startJob("dusk", "/games/elsewhere");
    jobs->startJob("ashen"); // pressed again: keeps its place
    EXPECT_EQ(jobGame(), kGame);
    EXPECT_EQ(waiting(), (std::vector<std::string>{"ashen", "cinder", "dusk"}));
    EXPECT_EQ(waitingOnDisk(), waiting());
    EXPECT_EQ(toastMessages(),
              (std::vector<std::string>{
                  "Queued: Ashen Tide is number 1 in the download queue. It starts when the downloads before it have finished.",
                  "Queued: Cinder Vale is number 2 in the download queue. It starts when the downloads before it have finished.",
                  "Queued: Dusk is number 3 in the download queue. It starts when the downloads before it have finished.",
                  "Queued: Ashen Tide is number 1 in the download queue. It starts when the downloads before it have finished."}));
    toasts.clear();

    // Completed: the first waiting game starts after the "Installed" toast.
    answerManifestAndWaitForPass();
    completePass();
    EXPECT_EQ(jobGame(), "ashen");
    EXPECT_EQ(toastTitles(), (std::vector<std::string>{"Installed"}));
    EXPECT_EQ(waitingOnDisk(), (std::vector<std::string>{"cinder", "dusk"}));

    // Cancelled: the next one starts, with the options it was queued with.
    answerManifestAndWaitForPass();
    jobs->cancelJob();
    EXPECT_EQ(jobGame(), "cinder");
    EXPECT_FALSE(controller->installOptions.at("cinder").trustRecord);
    ASSERT_TRUE(test::pumpUntil([&] { return pendingManifest != nullptr; }, 5s)) << "waits for the cancelled pass";

    // Abandoned after a build that fails verification: the last one starts.
    answerManifest(kVerificationFails);
    EXPECT_EQ(jobGame(), "dusk");
    EXPECT_EQ(controller->installOptions.at("dusk").folder, "/games/elsewhere");
    EXPECT_TRUE(waiting().empty());

    answerManifestAndWaitForPass();
    completePass();
    EXPECT_EQ(jobGame(), "none");
}

TEST_F(QueuedDownloadsTest, APausedJobHoldsTheQueueUntilItIsGone)
{
    jobs->startJob(kGame);
    answerManifestAndWaitForPass();
    jobs->startJob("ashen");
    jobs->togglePause();
    test::pumpEvents();
    clock.advance(10min);
    EXPECT_EQ(jobGame(), kGame);
    EXPECT_EQ(waiting(), (std::vector<std::string>{"ashen"}));
}

TEST_F(QueuedDownloadsTest, ThePlayerMovesAGameToTheFrontOrTakesItOut)
{
    jobs->startJob(kGame);
    for (const char* id : {"ashen", "cinder", "dusk"})
        jobs->startJob(id);
    controller->services.moveQueuedDownloadToFront("dusk");
    EXPECT_EQ(waiting(), (std::vector<std::string>{"dusk", "ashen", "cinder"}));
    controller->services.removeQueuedDownload("ashen");
    controller->services.moveQueuedDownloadToFront("nobody");
    EXPECT_EQ(waitingOnDisk(), (std::vector<std::string>{"dusk", "cinder"}));
    jobs->cancelJob();
    EXPECT_EQ(jobGame(), "dusk");
}

TEST_F(QueuedDownloadsTest, AGameThatLeavesTheCatalogueIsBannedOrUninstalledLeavesTheQueueWithAToast)
{
    jobs->startJob(kGame);
    for (const char* id : {"ashen", "cinder", "dusk"})
        jobs->startJob(id);
    toasts.clear();

    std::erase_if(controller->games, [](const GameRecord& g) { return g.id == "ashen"; });
    controller->findGame("cinder")->status = GameStatus::banned;
    controller->services.pruneDownloadQueue();
    GameMaintenance maintenance(*controller);
    QCoro::waitFor(maintenance.uninstallGame("dusk"));

    EXPECT_TRUE(waitingOnDisk().empty());
    EXPECT_EQ(toastMessages(), (std::vector<std::string>{"Removed from the download queue: ashen is no longer in the catalogue.",
                                                         "Removed from the download queue: You're banned from Cinder Vale.",
                                                         "Removed from the download queue: Dusk was uninstalled."}));

    // An empty catalogue (none loaded yet) says nothing about the waiting games.
    jobs->startJob("dusk");
    const std::vector<GameRecord> loaded = std::exchange(controller->games, {});
    controller->services.pruneDownloadQueue();
    EXPECT_EQ(waiting(), (std::vector<std::string>{"dusk"}));
    controller->games = loaded;
}

TEST_F(QueuedDownloadsTest, AGameQueuedBehindAnotherProcessStartsWhenThatProcessLetsTheJobGo)
{
    platform::JobLockAttempt other = platform::JobLock::acquire(dir.path() / "install_job.lock");
    ASSERT_TRUE(other.lock);
    jobs->startJob("ashen");
    EXPECT_EQ(jobGame(), "none");
    EXPECT_EQ(toastTitles(), (std::vector<std::string>{"Queued"})) << "not \"Download already running\"";
    clock.advance(30s);
    EXPECT_EQ(jobGame(), "none");

    // The other process queued a game of its own meanwhile: it waits behind ours.
    DownloadQueueStore theirs = DownloadQueueStore::load(dir.path());
    DownloadQueue both = theirs.queue();
    enqueueDownload(both, QueuedDownload{"cinder", std::nullopt, true});
    theirs.save(both);

    other.lock.reset();
    clock.advance(4999ms);
    EXPECT_EQ(jobGame(), "none") << "looked before the next 5 s";
    clock.advance(1ms);
    EXPECT_EQ(jobGame(), "ashen");
    answerManifestAndWaitForPass();
    completePass();
    EXPECT_EQ(jobGame(), "cinder");
}

TEST_F(QueuedDownloadsTest, GamesQueuedBeforeARestartStartOnceSignedIn)
{
    DownloadQueueStore saved = DownloadQueueStore::load(dir.path());
    saved.save({QueuedDownload{"ashen", std::nullopt, true}, QueuedDownload{"cinder", std::nullopt, true}});
    controller->downloadQueue = DownloadQueueStore::load(dir.path());
    controller->accessToken.reset();
    controller->services.startNextQueuedDownload();
    EXPECT_EQ(jobGame(), "none") << "no job without a session";
    signIn();
    controller->services.resumeRememberedDownload();
    EXPECT_EQ(jobGame(), "ashen");
    EXPECT_EQ(waitingOnDisk(), (std::vector<std::string>{"cinder"}));
}

} // namespace
} // namespace cvn
