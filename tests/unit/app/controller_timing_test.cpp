/*
 * Moves the manual clock and reads the fixture's counters to pin down when the controller fetches
 * the catalogue, the player counts and the account state, and what it announces afterwards. Window
 * activity, a running game and the sign-in state are set by hand, since they decide which
 * refreshes are due. Tasks discarded with (void) still run: a QCoro task starts when it is called,
 * and the scripted services answer without waiting, so results can be checked on the next line.
 */
#include "controller_fixture.h"
#include "support/task_runner.h"

#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

namespace cvn {
namespace {

using test::ControllerTest;
using test::gameNamed;

TEST_F(ControllerTest, EmptyCatalogueIsRetriedAfter3Then10Then30SecondsUntilAListArrives)
{
    // A refused fetch and an empty list must both count as failures. Only the sixth answer holds a
    // game.
    catalogueAnswers = {CatalogueFetch{std::nullopt, "refused"}, listOf({}), listOf({}), listOf({}), listOf({}),
                        listOf({gameNamed("g1", "One")})};
    (void)controller->bootLoad();
    EXPECT_TRUE(controller->catalogueUnavailable);
    clock.advance(200s);
    // The waits are 3, 10 and then 30 s each time: 0, 3, 13, 43, 73, 103. The clock runs on to 200
    // s, so a retry after the list arrived would show up here.
    EXPECT_EQ(fetchMoments, (std::vector<Millis>{0s, 3s, 13s, 43s, 73s, 103s}));
    EXPECT_FALSE(controller->catalogueUnavailable);
    EXPECT_EQ(controller->games.size(), 1u);
    EXPECT_FALSE(controller->catalogueRetryTimer.active());
}

TEST_F(ControllerTest, AFailureReportRestartsTheScheduleAt3Seconds)
{
    (void)controller->bootLoad();                         // fails: retries at 3, 13, 43 s
    clock.advance(20s);                                   // attempts at 3 s and 13 s so far
    // Drops the attempts made so far, so that only those after the report are compared.
    fetchMoments.clear();
    controller->scheduleCatalogueRetry(0);                // at 20 s; the 43 s attempt is dropped
    clock.advance(60s);
    // Counted from the report at 20 s: 20+3, 23+10, 33+30. The clock stops at 80 s, before the
    // next attempt at 93 s.
    EXPECT_EQ(fetchMoments, (std::vector<Millis>{23s, 33s, 63s})) << "3, 10, 30 from the report";
}

TEST_F(ControllerTest, ReloadWithAListLoadedDoesNotFetch)
{
    catalogueAnswers = {listOf({gameNamed("g1", "One")})};
    (void)controller->bootLoad();
    const int before = catalogueFetches;
    // Reports success although nothing is fetched, because a loaded list is enough.
    EXPECT_EQ(test::runTask(controller->reloadCatalogue()).value, true);
    EXPECT_EQ(catalogueFetches, before);
}

TEST_F(ControllerTest, PlayerCountsEvery30SecondsOnlyWhileActiveAndNoGameRuns)
{
    catalogueAnswers = {listOf({gameNamed("g1", "One")})};
    (void)controller->bootLoad();
    const int atBoot = countRefreshes;
    EXPECT_EQ(atBoot, 1) << "one refresh at boot";
    clock.advance(60s);
    // Two ticks in 60 s, at 30 and 60 s.
    EXPECT_EQ(countRefreshes, atBoot + 2);
    controller->windowActive = false;
    clock.advance(60s);
    EXPECT_EQ(countRefreshes, atBoot + 2) << "minimised: no counts";
    controller->windowActive = true;
    controller->runningGameId = "g1";
    clock.advance(60s);
    EXPECT_EQ(countRefreshes, atBoot + 2) << "a game runs: no counts";
    controller->runningGameId.reset();
    // After two skipped minutes one tick brings one refresh; the missed ones are not made up.
    clock.advance(30s);
    EXPECT_EQ(countRefreshes, atBoot + 3);
}

TEST_F(ControllerTest, FeedDelayStaysWithinItsJitterBounds)
{
    signIn();
    struct Case {
        bool active;
        bool gameRunning;
        Millis low, high;
    };
    // The long delay applies if the window is inactive or a game runs; one of the two is enough.
    const Case cases[] = {{true, false, 40s, 55s}, {false, false, 110s, 130s}, {true, true, 110s, 130s}};
    for (const Case& c : cases) {
        controller->windowActive = c.active;
        controller->runningGameId = c.gameRunning ? std::optional<std::string>("g") : std::nullopt;
        Millis lowest = Millis::max(), highest = Millis::min();
        // The ranges hold 16 and 21 whole-second values, so 400 draws make it very unlikely that
        // either end is missed. The clock stands still, so no timer fires between draws.
        for (int i = 0; i < 400; ++i) {
            controller->scheduleFeeds();
            const Millis delay = clock.nextDelay();
            lowest = std::min(lowest, delay);
            highest = std::max(highest, delay);
            EXPECT_EQ(delay.count() % 1000, 0) << "whole seconds";
        }
        EXPECT_EQ(lowest, c.low);
        EXPECT_EQ(highest, c.high);
        EXPECT_EQ(clock.pendingTimers(), 1u) << "rescheduling replaces the timer";
    }
}

TEST_F(ControllerTest, FeedTimerRefreshesOnlyTheAccountStateWhileMinimised)
{
    signIn();
    controller->windowActive = false;
    controller->scheduleFeeds();
    // Just over the longest minimised delay of 130 s and well under two of the shortest, 220 s, so
    // the timer fires exactly once.
    clock.advance(131s);
    EXPECT_EQ(accountStateRefreshes, 1);
    EXPECT_EQ(catalogueFetches, 0) << "no full refresh while minimised";
    EXPECT_TRUE(controller->feedTimer.active()) << "rescheduled while signed in";
    // The timer already pending still fires once more, which gives the second refresh, but it must
    // not set up another.
    controller->accessToken.reset();
    clock.advance(131s);
    EXPECT_EQ(accountStateRefreshes, 2);
    EXPECT_FALSE(controller->feedTimer.active()) << "signed out: not rescheduled";
}

TEST_F(ControllerTest, FocusTriggersAFullRefreshOnlyAfterMoreThan40WholeSeconds)
{
    signIn();
    (void)controller->refreshAll();
    ASSERT_EQ(catalogueFetches, 1);
    controller->setWindowActive(false);
    clock.advance(40s);
    controller->setWindowActive(true);
    EXPECT_EQ(catalogueFetches, 1) << "exactly 40 s is not more than 40";
    controller->setWindowActive(false);
    // Now 41 s after the full refresh. Regaining focus at 40 s did not restart the count.
    clock.advance(1s);
    controller->setWindowActive(true);
    EXPECT_EQ(catalogueFetches, 2);
    EXPECT_EQ(controller->lastFullRefresh, clock.now());
}

TEST_F(ControllerTest, FocusWhileAGameRunsNeverTriggersAFullRefresh)
{
    signIn();
    controller->runningGameId = "g1";
    controller->setWindowActive(false);
    // Far beyond the 40 s limit, so only the running game can be what holds the refresh back.
    clock.advance(10min);
    controller->setWindowActive(true);
    EXPECT_EQ(catalogueFetches, 0);
    EXPECT_TRUE(controller->feedTimer.active());
}

TEST_F(ControllerTest, ActivityChangesDoNothingWhileSignedOut)
{
    controller->setWindowActive(false);
    clock.advance(10min);
    controller->setWindowActive(true);
    EXPECT_EQ(catalogueFetches, 0);
    EXPECT_FALSE(controller->feedTimer.active());
}

TEST_F(ControllerTest, FullRefreshShowsEachNoticeAndLogsASanitisedPollFailure)
{
    signIn();
    std::vector<std::string> log;
    std::vector<std::optional<std::string>> shown;
    controller->services.appendCatalogueLog = [&](const std::string& line) { log.push_back(line); };
    // Wraps the text visibly, so the log line proves that the error went through this function.
    controller->services.sanitiseError = [](const std::string& e) { return "clean(" + e + ")"; };
    controller->services.fetchNotices = []() -> QCoro::Task<std::optional<std::vector<NoticeMessage>>> {
        // The second notice has no text and must still reach the hook, as an empty optional.
        co_return std::vector<NoticeMessage>{{"first"}, {std::nullopt}};
    };
    controller->hooks.showNotice = [&](const NoticeMessage& n) { shown.push_back(n.message); };
    Notification unread;
    unread.id = 7;
    unread.title = "Season 2 is live";
    controller->services.fetchNotifications = [&]() -> QCoro::Task<std::optional<std::vector<Notification>>> {
        co_return std::vector<Notification>{unread};
    };
    int notified = 0;
    controller->addListener([&] { ++notified; });
    (void)controller->refreshAll();
    // No catalogue answer is queued, so the poll fails with the fixture's "no answer"; the rest of
    // the refresh must go on regardless.
    EXPECT_EQ(log, (std::vector<std::string>{"poll: clean(no answer)"}));
    EXPECT_EQ(accountStateRefreshes, 1);
    EXPECT_EQ(shown, (std::vector<std::optional<std::string>>{"first", std::nullopt}));
    ASSERT_EQ(controller->notifications.size(), 1u);
    EXPECT_EQ(controller->notifications[0].title, "Season 2 is live");
    EXPECT_EQ(notified, 1);

    controller->services.fetchNotifications = []() -> QCoro::Task<std::optional<std::vector<Notification>>> {
        // An empty optional means no answer, which differs from an answer with an empty list.
        co_return std::nullopt;
    };
    (void)controller->refreshAll();
    EXPECT_EQ(controller->notifications.size(), 1u) << "no answer keeps the list";
}

TEST_F(ControllerTest, GameBanPresentAtSignInIsSilentAndEachLaterBanToastsOnce)
{
    controller->games = {gameNamed("g1", "Night Harbor"), gameNamed("g2", "Ashfall")};
    controller->gameBans = {{"g1", BanState{"Cheating", std::nullopt}}};
    // The first call only takes note of the bans already there; later calls announce what has been
    // added since.
    controller->announceBans();
    EXPECT_TRUE(toasts.empty());
    controller->gameBans["g2"] = BanState{"Abuse", "2030-01-01T00:00:00Z"};
    controller->gameBans["unknown"] = BanState{std::nullopt, std::nullopt};
    controller->announceBans();
    // Repeated with nothing changed, so the count of 2 shows that a ban is not announced twice.
    controller->announceBans();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].kind, "error");
    EXPECT_EQ(toasts[0].title, "You've been banned from Ashfall");
    EXPECT_EQ(toasts[0].message, "Abuse");
    // No game has this id, so the title falls back to the id itself.
    EXPECT_EQ(toasts[1].title, "You've been banned from unknown");
    controller->gameBans.erase("g2");
    // This call lets the controller see that the ban is gone; the same id then counts as new when
    // it returns.
    controller->announceBans();
    controller->gameBans["g2"] = BanState{"Again", std::nullopt};
    controller->announceBans();
    EXPECT_EQ(toasts.size(), 3u) << "a lifted and renewed ban is announced again";
}

TEST_F(ControllerTest, AccountBanScreenIsShownOncePerRun)
{
    int shown = 0;
    controller->hooks.showAccountBan = [&](const BanState&) { ++shown; };
    controller->accountBan = BanState{"Cheating / third-party tools", "2030-01-01T00:00:00Z"};
    controller->announceBans();
    // The ban is still set, so only the memory of having shown it keeps the screen from opening
    // again.
    controller->announceBans();
    EXPECT_EQ(shown, 1);
}

TEST_F(ControllerTest, NotifyCallsListenersInOrderAndToleratesRemovalDuringNotification)
{
    std::vector<int> calls;
    // Captured by reference, because the id is known only after the first listener has been added.
    LauncherController::ListenerId second = 0;
    controller->addListener([&] {
        calls.push_back(1);
        controller->removeListener(second);
    });
    second = controller->addListener([&] { calls.push_back(2); });
    controller->addListener([&] { calls.push_back(3); });
    controller->notify();
    controller->notify();
    // A listener removed during a round is still called in that round, so the first gives 1, 2, 3
    // and the second 1, 3. In the second round the first listener removes an id that is already
    // gone, which must do no harm.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 1, 3}));
}

} // namespace
} // namespace cvn
