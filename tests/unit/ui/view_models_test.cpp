/*
 * Exercises the router, shell, alert and library models against a LauncherController, with time
 * moved by hand on a manual clock. Tests either change controller state or call its hooks and read
 * what the models report, or press model buttons and check the effect on the controller, router
 * and clock. The models share one InterfaceContext holding the controller, the router and the
 * retryDownload callback. Controller notifications carry state changes to the router, so signing
 * in or out moves the location without a navigate call.
 */
#include "app/launcher_controller.h"
#include "core/manual_clock.h"
#include "support/temp_dir.h"
#include "ui/interface_context.h"
#include "ui/models/alert_model.h"
#include "ui/models/library_model.h"
#include "ui/models/router.h"
#include "ui/models/shell_model.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// The title starts as a copy of the id, so a test that needs a distinct title overwrites it
// afterwards.
GameRecord game(const std::string& id, GameStatus status)
{
    GameRecord g;
    g.id = id;
    g.title = id;
    g.status = status;
    return g;
}

// A controller on a manual clock with the router and context the view models use.
class ViewModelTest : public ::testing::Test {
protected:
    // Initialisation follows the field order below: the clock must exist before ScopedClock takes
    // it, the folder before its path goes to the controller, and the controller before the router.
    // Reordering the fields breaks this.
    ViewModelTest() : use(clock), controller({}, InstallStore{}, dir.path()), router(controller)
    {
        context.controller = &controller;
        context.router = &router;
    }

    void signIn()
    {
        controller.completeSignIn("Ada", "key", std::nullopt, "sign", "token");
    }

    ManualClock clock;
    ScopedClock use;
    test::TempDir dir;
    LauncherController controller;
    Router router;
    // Declared last and so destroyed first, while the controller and router it points at still
    // exist.
    InterfaceContext context;
};

TEST_F(ViewModelTest, RouterFollowsTheSignedInFlagOnEveryNotification)
{
    EXPECT_EQ(router.location(), "/sign-in");
    router.navigate("/library");
    EXPECT_EQ(router.location(), "/sign-in");
    signIn();
    EXPECT_EQ(router.location(), "/library");
    router.navigate("/game/emberfall");
    // The path /game/emberfall is split into the screen, Game, and the id, emberfall.
    EXPECT_EQ(router.screen(), Router::Game);
    EXPECT_EQ(router.gameId(), "emberfall");
    controller.signOut(); // no user action: the notification re-runs the redirect
    EXPECT_EQ(router.location(), "/sign-in");
    EXPECT_EQ(router.screen(), Router::SignIn);
}

TEST_F(ViewModelTest, ShellShowsTheCurrentGameTileOnlyForAKnownGame)
{
    ShellModel shell(context);
    controller.games = {game("emberfall", GameStatus::installed)};
    signIn();
    router.navigate("/game/emberfall");
    EXPECT_TRUE(shell.hasCurrentGame());
    // Title and id are both "emberfall" here, so the expected result is its first letter in upper
    // case.
    EXPECT_EQ(shell.currentGameInitials(), "E");
    // This id is absent from controller.games, so a game route alone is not enough for a tile.
    router.navigate("/game/unknown");
    EXPECT_FALSE(shell.hasCurrentGame());
    router.navigate("/library");
    EXPECT_FALSE(shell.hasCurrentGame());
    EXPECT_TRUE(shell.brandStripShown());
}

TEST_F(ViewModelTest, GamesBadgeShowsForAnUpdateWithoutADownload)
{
    ShellModel shell(context);
    controller.games = {game("a", GameStatus::installed)};
    // Changing the vector sends no notification by itself, so the test sends one before reading
    // the badge.
    controller.notify();
    EXPECT_FALSE(shell.gamesBadge());
    controller.games.push_back(game("b", GameStatus::update));
    controller.notify();
    EXPECT_TRUE(shell.gamesBadge());
}

TEST_F(ViewModelTest, SuspensionCannotBeDismissedAndAppealKeepsOneLine)
{
    // Must exist before the hooks are called, since the hook calls below reach this model.
    AlertModel alerts(context, nullptr);
    signIn();
    controller.hooks.showAccountBan(BanState{});
    ASSERT_TRUE(alerts.open());
    alerts.dismiss();
    alerts.press("close");
    // A failed download arriving during the suspension must not take over the title.
    controller.hooks.showDownloadFailed("emberfall", std::string("disk full"));
    EXPECT_EQ(alerts.title(), "Account suspended");
    alerts.press("appeal");
    // The second press must leave the line as it is rather than append another copy.
    alerts.press("appeal");
    EXPECT_EQ(alerts.appealLine(), "Appeals are handled on our site. Check your email for details.");
    // One press closes the alert, signs the user out and, through the resulting notification,
    // sends the router to the sign-in page.
    alerts.press("signOut");
    EXPECT_FALSE(alerts.open());
    EXPECT_FALSE(controller.user.signedIn);
    EXPECT_EQ(router.location(), "/sign-in");
}

TEST_F(ViewModelTest, GameBanOpensThroughTheShellOnlyWhileTheAlertLayerExists)
{
    ShellModel shell(context);
    GameRecord emberfall = game("emberfall", GameStatus::banned);
    emberfall.title = "Emberfall";
    controller.games = {emberfall};
    signIn();
    shell.showGameBan("emberfall"); // no layer yet: dropped
    {
        // The inner block limits this model's lifetime: it ends while the shell lives on, which
        // sets up the last call of the test.
        AlertModel alerts(context, nullptr);
        shell.showGameBan("emberfall");
        ASSERT_TRUE(alerts.open());
        EXPECT_EQ(alerts.title(), "Banned from this game");
        alerts.dismiss(); // the barrier does not close it
        EXPECT_TRUE(alerts.open());
        alerts.press("backToLibrary");
        EXPECT_FALSE(alerts.open());
        EXPECT_EQ(router.location(), "/library");
    }
    shell.showGameBan("emberfall"); // the layer is gone: nothing is called
}

TEST_F(ViewModelTest, AlertsStackAndASuspensionEndsThemAll)
{
    GameRecord emberfall = game("emberfall", GameStatus::banned);
    emberfall.title = "Emberfall";
    controller.games = {emberfall};
    signIn();
    AlertModel alerts(context, nullptr);
    alerts.showGameBan("emberfall");
    controller.hooks.showDownloadFailed("emberfall", std::string("disk full"));
    // Replaces the failure already on top, so the stack is still the ban with one failure over it.
    // If it were added instead, the dismiss below would uncover "disk full" and not the ban.
    controller.hooks.showDownloadFailed("emberfall", std::string("disk still full"));
    EXPECT_EQ(alerts.detailsText(), "Details: disk still full") << "the same kind replaces";
    alerts.dismiss();
    // The ban under it comes back, still closed only by its own button.
    EXPECT_EQ(alerts.title(), "Banned from this game");
    alerts.dismiss();
    EXPECT_EQ(alerts.title(), "Banned from this game");

    controller.hooks.showAccountBan(BanState{});
    controller.hooks.showDownloadFailed("emberfall", std::nullopt); // ignored under the suspension
    EXPECT_TRUE(alerts.hasAppealLine());
    // The ban was still open under the suspension, so a single press has to clear the whole stack.
    alerts.press("signOut");
    EXPECT_FALSE(alerts.open()) << "nothing from before the suspension reappears";
}

TEST_F(ViewModelTest, DownloadFailureClosesFromTheBarrierAndRetryAsksForTheDownload)
{
    int retries = 0;
    // Counts requests instead of downloading. The final count of 1 also shows that dismissing the
    // first alert asked for nothing.
    context.retryDownload = [&] { ++retries; };
    AlertModel alerts(context, nullptr);
    controller.hooks.showDownloadFailed("emberfall", std::nullopt);
    EXPECT_EQ(alerts.detailsText(), "");
    alerts.dismiss();
    EXPECT_FALSE(alerts.open());
    controller.hooks.showDownloadFailed("emberfall", std::string("disk full"));
    EXPECT_EQ(alerts.detailsText(), "Details: disk full");
    alerts.press("retry");
    EXPECT_FALSE(alerts.open());
    EXPECT_EQ(retries, 1);
}

TEST_F(ViewModelTest, RetryNowStartsOneReloadAndRestartsTheScheduleOnFailure)
{
    int fetches = 0;
    controller.services.fetchCatalogue = [&]() -> QCoro::Task<CatalogueFetch> {
        ++fetches;
        // Waits on the manual clock, so the fetch stays in flight until the test advances it,
        // leaving room for a second press.
        co_await sleepFor(1000ms); // the service takes its time
        co_return CatalogueFetch{std::nullopt, "unreachable"};
    };
    controller.catalogueUnavailable = true;
    LibraryModel library(context, nullptr);
    EXPECT_TRUE(library.empty());
    EXPECT_TRUE(library.unreachable());
    EXPECT_EQ(library.emptyTitle(), "Can't reach the game server");

    library.retryNow();
    // Pressed while the first reload is still waiting, so it is ignored and the fetch count stays
    // at 1.
    library.retryNow();
    EXPECT_TRUE(library.retrying());
    EXPECT_EQ(library.retryLabel(), "Trying…");
    EXPECT_EQ(fetches, 1);
    clock.advance(1000ms);
    EXPECT_FALSE(library.retrying());
    EXPECT_EQ(library.retryLabel(), "Retry now");
    EXPECT_EQ(clock.nextDelay(), 3000ms); // the automatic retries start again at 3 s
}

TEST_F(ViewModelTest, RetryNowFinishingAfterTheScreenIsGoneLeavesTheScheduleAlone)
{
    controller.services.fetchCatalogue = []() -> QCoro::Task<CatalogueFetch> {
        co_await sleepFor(1000ms);
        co_return CatalogueFetch{std::nullopt, "unreachable"};
    };
    controller.catalogueUnavailable = true;
    // Gives the clock a pending delay that differs from the 3 s restart, so the two outcomes can
    // be told apart at the end.
    controller.scheduleCatalogueRetry(2); // the automatic attempt 30 s from now
    auto library = std::make_unique<LibraryModel>(context, nullptr);
    library->retryNow();
    // Destroys the model while its fetch is suspended; the coroutine then finishes without it.
    library.reset();
    clock.advance(1000ms);
    // 30000 ms less the 1000 ms advanced. A restarted schedule would show 3000 ms instead.
    EXPECT_EQ(clock.nextDelay(), 29000ms);
}

TEST_F(ViewModelTest, LibraryCardsFollowTheSortAndShowTheCataloguesPlayerFigure)
{
    GameRecord soon = game("soon", GameStatus::comingSoon);
    soon.players = 500;
    GameRecord open = game("open", GameStatus::installed);
    open.players = 1500;
    GameRecord uncounted = game("uncounted", GameStatus::installed);
    // The given order is soon, uncounted, open, while the cards are expected as open, uncounted,
    // soon, so passing proves a sort took place.
    controller.games = {soon, uncounted, open};
    // The live online counts belong to the game page; the cards keep the catalogue's figure.
    controller.playerCounts = {{"open", 7}, {"uncounted", 90000}};
    LibraryModel library(context, nullptr);
    ASSERT_EQ(library.rowCount(), 3);
    EXPECT_EQ(library.data(library.index(0), LibraryModel::GameIdRole).toString(), "open");
    EXPECT_EQ(library.data(library.index(0), LibraryModel::PlayersTextRole).toString(), "1.5K");
    EXPECT_EQ(library.data(library.index(1), LibraryModel::GameIdRole).toString(), "uncounted");
    // This record sets no player figure, and the live count of 90000 must not stand in for it.
    EXPECT_FALSE(library.data(library.index(1), LibraryModel::PlayersShownRole).toBool());
    // The coming-soon card hides its figure although the record holds 500.
    EXPECT_FALSE(library.data(library.index(2), LibraryModel::PlayersShownRole).toBool());
    EXPECT_EQ(library.data(library.index(2), LibraryModel::BadgeLabelRole).toString(), "COMING SOON");
}

TEST_F(ViewModelTest, ACardWithARedirectNeverOpensTheGamePage)
{
    GameRecord elsewhere = game("elsewhere", GameStatus::installed);
    elsewhere.redirectUrl = "file:///not-a-web-page"; // refused by the browser check, logged only
    controller.games = {elsewhere};
    signIn();
    LibraryModel library(context, nullptr);
    // Row 0 is the only card. Following its id instead of the redirect would move the router away
    // from the library.
    library.open(0);
    EXPECT_EQ(router.location(), "/library");
}

} // namespace
} // namespace cvn
