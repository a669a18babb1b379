#include "launcher_suite.h"

#include "app/folder_chooser.h"
#include "app/launcher_controller.h"
#include "support/event_loop.h"
#include "ui/interface_context.h"
#include "ui/models/alert_model.h"
#include "ui/models/router.h"

#include <QTest>
#include <gtest/gtest.h>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// The tests run in order and each leaves the launcher signed out on the sign-in screen.
class InterfaceTest : public test::LauncherSuite {};

// Has to stay the first test: the start-up screen appears once per process, and its hand-over to
// the sign-in card is checked here.
TEST_F(InterfaceTest, WrongThenRightCredentialsOpenTheLibrary)
{
    ASSERT_TRUE(service().running());
    // The start-up screen covers the sign-in card until it hands over.
    ASSERT_TRUE(ui().item("startupOverlay"));
    // item() returns visible items only, so null means that the button is not showing yet.
    EXPECT_FALSE(ui().item("signInButton"));
    ASSERT_TRUE(test::pumpUntil([&] { return ui().text("startupStatus") == "Up to date"; }));
    ASSERT_TRUE(ui().waitForItem("signInButton"));
    EXPECT_FALSE(ui().item("startupOverlay"));

    ASSERT_TRUE(ui().click("signInButton"));
    // The item is looked up again on each pass and tested for null first, since the card may not
    // be showing when the wait begins.
    EXPECT_TRUE(test::pumpUntil([&] { return ui().item("emailField") && ui().item("emailField")->property("error") == "Enter your email"; }));
    EXPECT_EQ(ui().item("passwordField")->property("error").toString(), "Enter your password");

    ui().setText("emailField", "player@example.com");
    ui().setText("passwordField", "not-the-password");
    ASSERT_TRUE(ui().click("signInButton"));
    // The refusal comes from the service, hence the wait; on a time-out the message prints what
    // the form showed instead.
    ASSERT_TRUE(test::pumpUntil([&] { return ui().text("formError") == "Invalid email or password."; }))
        << ui().text("formError").toStdString();
    // A refused sign-in is reported on the form's line, and the "Enter your email" left by the
    // empty attempt is gone.
    EXPECT_EQ(ui().item("emailField")->property("error").toString(), "");
    EXPECT_FALSE(ui().controller().user.signedIn);

    // Only the password is typed again; the address from the refused attempt is still in its
    // field.
    ui().setText("passwordField", "play-demo-1");
    ASSERT_TRUE(ui().click("signInButton"));
    ASSERT_TRUE(ui().waitForItem("libraryScreen"));
    EXPECT_TRUE(ui().controller().user.signedIn);
    EXPECT_TRUE(ui().waitForItem("gameCard_emberfall")) << "the demo catalogue's cards appear";
    EXPECT_TRUE(ui().item("gameCard_iron-circuit"));
    EXPECT_FALSE(ui().item("emptyPanel"));

    ASSERT_TRUE(ui().click("navSignOut"));
    EXPECT_TRUE(ui().waitForItem("signInScreen"));
    EXPECT_FALSE(ui().controller().user.signedIn);
}

// No download runs here. The job is written straight into the controller, so its numbers stay put
// while the four places that show it are compared.
TEST_F(InterfaceTest, TheInstallJobShowsInThePillTheRailItsCardAndItsPage)
{
    signIn();
    ASSERT_TRUE(ui().waitForItem("gameCard_emberfall"));
    EXPECT_FALSE(ui().item("downloadPill"));
    LauncherController& controller = ui().controller();
    controller.currentJob = DownloadJob{};
    controller.currentJob->gameId = "emberfall";
    // 416 of 1000 bytes is 41.6 percent, which the pill, the card and the panel round to "42%".
    controller.currentJob->percent = 41.6;
    controller.currentJob->received = 416;
    controller.currentJob->total = 1000;
    controller.notify();
    ASSERT_TRUE(ui().waitForItem("downloadPill"));
    // An absent item yields an empty string, so a missing badge fails the comparison with a
    // readable value instead of dereferencing null.
    const auto property = [&](const char* name, const char* property) {
        QQuickItem* item = ui().item(name);
        return item ? item->property(property).toString() : QString();
    };
    EXPECT_EQ(property("downloadPill", "caption"), "Downloading");
    EXPECT_EQ(property("downloadPill", "value"), "42%");
    EXPECT_EQ(property("cardBadge_emberfall", "label"), "42%");
    // The rail's badge is a flag rather than a text; toString() turns the bool into "true".
    EXPECT_EQ(property("navGames", "badge"), "true");

    // Together these fields describe a job that stopped by itself and will try again in 30
    // seconds. The failure kind selects the wording: inUse gives "Files in use" in the pill and
    // the longer sentence in the panel.
    controller.currentJob->paused = true;
    controller.currentJob->interrupted = true;
    controller.currentJob->nextRetryAt = clock().now() + 30s;
    controller.currentJob->failureKind = DownloadFailure::inUse;
    controller.notify();
    ui().settle();
    EXPECT_EQ(property("downloadPill", "caption"), "Files in use");

    // The pill leads to the job's page, whose panel shows the same job.
    ASSERT_TRUE(ui().click("downloadPill"));
    ASSERT_TRUE(ui().waitForItem("downloadPanel"));
    // Only the start is compared, because the text goes on with the time left, which changes while
    // the test runs.
    EXPECT_TRUE(ui().text("panelStatus").startsWith("Game files in use · close the game · retrying in "));
    EXPECT_EQ(ui().text("panelPercent"), "42%");

    controller.currentJob.reset();
    controller.notify();
    EXPECT_TRUE(ui().waitForItemGone("downloadPill"));
    EXPECT_FALSE(ui().item("downloadPanel"));
    ASSERT_TRUE(ui().click("navGames"));
    ASSERT_TRUE(ui().waitForItem("gameCard_emberfall"));
    // Holds when the badge shows something else and also when it is gone, as property() then gives
    // an empty string.
    EXPECT_NE(property("cardBadge_emberfall", "label"), "42%");
    ASSERT_TRUE(ui().click("navSignOut"));
}

// Follows two queued games behind a current job: their places are numbered from 1, and each change
// made on a page is checked against the controller's queue as well.
TEST_F(InterfaceTest, GamesInTheDownloadQueueShowTheirPlaceAndAreMovedOrRemovedFromTheirPages)
{
    LauncherController& controller = ui().controller();
    // Decided before signIn(), so that a skipped test leaves the launcher on the sign-in screen.
    if (!controller.services.queueDownload)
        GTEST_SKIP() << "this build has no download queue";
    signIn();
    // The current job keeps the two games below waiting in the queue, and it is the "current
    // download" that the note on the queued page counts.
    controller.currentJob = DownloadJob{};
    controller.currentJob->gameId = "emberfall";
    controller.notify();
    controller.services.queueDownload("skyreach", std::nullopt, true);
    controller.services.queueDownload("iron-circuit", std::nullopt, true);
    ASSERT_TRUE(ui().waitForItem("cardBadge_skyreach"));
    ui().settle();
    EXPECT_EQ(ui().item("cardBadge_skyreach")->property("label").toString(), "QUEUED #1");
    EXPECT_EQ(ui().item("cardBadge_iron-circuit")->property("label").toString(), "QUEUED #2");

    interfaceContext().router->navigate("/game/iron-circuit");
    ASSERT_TRUE(ui().waitForItem("queuedDownloadPanel"));
    EXPECT_EQ(ui().text("queuedStatus"), "Queued");
    EXPECT_EQ(ui().text("queuedPlace"), "#2");
    // Place 2 has 2 - 1 = 1 game ahead of it in the queue, besides the job that is running.
    EXPECT_EQ(ui().text("queuedNote"), "Starts after the current download and 1 queued game.");
    ASSERT_TRUE(ui().click("moveQueuedToFront"));
    ASSERT_TRUE(test::pumpUntil([&] { return ui().text("queuedPlace") == "#1"; }));
    EXPECT_TRUE(ui().waitForItemGone("moveQueuedToFront")) << "the next game cannot move further";
    // Moving iron-circuit from 2 to 1 pushes skyreach from 1 to 2; nothing drops out of the queue.
    EXPECT_EQ(queuedPlace(controller.downloadQueue.queue(), "skyreach"), 2);

    ASSERT_TRUE(ui().click("removeFromQueue"));
    ASSERT_TRUE(ui().waitForItemGone("queuedDownloadPanel"));
    EXPECT_TRUE(ui().waitForItem("actionButtons"));
    EXPECT_EQ(queuedPlace(controller.downloadQueue.queue(), "iron-circuit"), std::nullopt);

    // The queue is emptied before the job is cleared, so that no queued game is left to start once
    // the current download is gone.
    controller.services.removeQueuedDownload("skyreach");
    controller.currentJob.reset();
    controller.notify();
    ASSERT_TRUE(ui().click("navSignOut"));
}

TEST_F(InterfaceTest, ALibraryCardOpensItsGamePageAndBackLeadsHome)
{
    signIn();
    ASSERT_TRUE(ui().click("gameCard_emberfall"));
    ASSERT_TRUE(ui().waitForItem("gamePage"));
    ASSERT_TRUE(ui().waitForItem("action_Install")) << "a game not installed here offers Install";
    EXPECT_TRUE(ui().item("gameSettingsButton"));
    EXPECT_TRUE(ui().item("newsItem_2"));
    // The items are numbered from 0, so newsItem_2 is the third and newsItem_3 would be a fourth.
    EXPECT_FALSE(ui().item("newsItem_3")) << "three news items at most";
    EXPECT_EQ(ui().text("noteLine"), "");
    EXPECT_TRUE(ui().item("leaderboardTab"));
    EXPECT_TRUE(ui().item("missionsTab"));

    ASSERT_TRUE(ui().click("backLink"));
    ASSERT_TRUE(ui().waitForItem("libraryScreen"));

    // The router takes an id that the catalogue does not have; it is the page that answers with a
    // message and offers no action.
    interfaceContext().router->navigate("/game/no-such-game");
    ASSERT_TRUE(ui().waitForItem("unknownGame"));
    EXPECT_EQ(ui().text("unknownGame"), "That game is not in your library.");
    EXPECT_FALSE(ui().item("action_Install"));
    ASSERT_TRUE(ui().click("navSignOut"));
}

// Uses one game's page to check the layout by geometry: each named item lies within the page, its
// text within its own box, and the hero above the news.
TEST_F(InterfaceTest, TheLongestTitleAndBlurbStayInsideTheHero)
{
    signIn();
    interfaceContext().router->navigate("/game/hollow-tide");
    ASSERT_TRUE(ui().waitForItem("action_Notify me"));
    ui().settle();
    QQuickItem* page = ui().item("gamePage");
    ASSERT_TRUE(page);
    // Both rectangles are mapped to scene coordinates, so items with different parents can be
    // compared directly.
    const QRectF pageRect = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
    for (const char* name : {"gameTitle", "gameBlurb", "noteLine", "newsItem_0"}) {
        QQuickItem* item = ui().item(name);
        ASSERT_TRUE(item) << name;
        const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        EXPECT_TRUE(pageRect.contains(shown)) << name;
        const QVariant contentWidth = item->property("contentWidth"); // texts only
        if (contentWidth.isValid()) {
            // A text can paint beyond its item without the item growing, which the rectangle check
            // above cannot notice. Half a pixel is allowed for rounding.
            EXPECT_LE(contentWidth.toDouble(), item->width() + 0.5) << name << " is wider than its box";
        }
    }
    QQuickItem* blurb = ui().item("gameBlurb");
    QQuickItem* news = ui().item("newsItem_0");
    // y grows downwards: the blurb's bottom edge may touch the top of the news but not pass it.
    EXPECT_LE(blurb->mapToScene(QPointF(0, blurb->height())).y(), news->mapToScene(QPointF(0, 0)).y())
        << "the hero shrinks rather than running into the news";

    ASSERT_TRUE(ui().click("action_Notify me"));
    EXPECT_EQ(ui().text("noteLine"), "We'll let you know when it goes live.");
    ASSERT_TRUE(ui().click("navSignOut"));
}

TEST_F(InterfaceTest, TheMissionsDrawerClaimsACompletedMission)
{
    signIn();
    LauncherController& controller = ui().controller();
    // The missions arrive from the service after the sign-in. Waiting for entry 101 also matters
    // for the at(101) calls below, which throw when the key is missing.
    ASSERT_TRUE(test::pumpUntil([&] { return controller.missionProgress.count(101) > 0; }));
    interfaceContext().router->navigate("/game/emberfall");
    ASSERT_TRUE(ui().click("missionsTab"));
    ASSERT_TRUE(ui().waitForItem("claim_0"));
    ui().settle();
    EXPECT_EQ(ui().text("missionsFooter"), "2 OF 3 COMPLETED TODAY");
    ASSERT_TRUE(ui().click("claim_0"));
    // The claim goes through the service, so the flag turns true some time after the click.
    ASSERT_TRUE(test::pumpUntil([&] { return controller.missionProgress.at(101).claimed; }));
    EXPECT_EQ(controller.missionProgress.at(101).progress, 3);

    // The tab of the open drawer closes it; the other tab switches.
    ASSERT_TRUE(ui().click("leaderboardTab"));
    ui().settle();
    EXPECT_EQ(ui().item("ownLeaderboardRow")->property("entry").toMap()["score"], "Unranked");
    // The leaderboard is open at this point, so the first click switches to the missions and the
    // second one closes them.
    ASSERT_TRUE(ui().click("missionsTab"));
    ASSERT_TRUE(ui().click("missionsTab"));
    ui().settle();
    QQuickItem* drawer = ui().item("missionsDrawer");
    ASSERT_TRUE(drawer);
    // A closed drawer is still found by item(), so its position is tested rather than its absence:
    // an x of at least the parent's width puts it fully outside.
    EXPECT_GE(drawer->x(), drawer->parentItem()->width()) << "closed drawers wait beyond the right edge";
    ASSERT_TRUE(ui().click("navSignOut"));
}

TEST_F(InterfaceTest, TheInstallAndSettingsDialogsPickFoldersAndCloseWithEscape)
{
    signIn();
    LauncherController& controller = ui().controller();
    const std::string picked = (root().path() / "fast-disk").string();
    // Replaces the system's folder dialog with an immediate answer. A QCoro task starts running
    // when it is called and this one never suspends, so the choice is there without a wait.
    interfaceContext().pickFolder = [picked](std::string) -> QCoro::Task<std::optional<std::string>> { co_return std::optional<std::string>(picked); };
    interfaceContext().router->navigate("/game/emberfall");
    ASSERT_TRUE(ui().waitForItem("action_Install"));
    // Tab walks the window in reading order (the rail and the top bar come first, then
    // the page); Enter presses the focused button.
    QStringList order;
    // Stops at the settings button, or after 24 presses if the focus never gets there. Only the
    // last three stops are compared, so the number of items in the rail and the top bar does not
    // matter.
    for (int i = 0; i < 24 && !order.contains("gameSettingsButton"); ++i) {
        QTest::keyClick(&ui().window(), Qt::Key_Tab);
        QQuickItem* focused = ui().window().activeFocusItem();
        order << (focused ? focused->objectName() : QString());
    }
    ASSERT_GE(order.size(), 3) << order.join(", ").toStdString();
    EXPECT_EQ(order.mid(order.size() - 3), (QStringList{"backLink", "action_Install", "gameSettingsButton"}))
        << order.join(", ").toStdString();
    // The focus is on gameSettingsButton, so one step back reaches action_Install, which Return
    // then presses.
    QTest::keyClick(&ui().window(), Qt::Key_Backtab);
    QTest::keyClick(&ui().window(), Qt::Key_Return);
    ASSERT_TRUE(ui().waitForItem("installDialog"));
    EXPECT_EQ(ui().text("installHeading"), "Install Emberfall");
    const double sizeGb = controller.findGame("emberfall")->sizeGb; // the published build's size
    // Built from the catalogue's own figure with one decimal, so a size of 24.64 would read "~24.6
    // GB".
    EXPECT_EQ(ui().text("installSize"), "~" + QString::number(sizeGb, 'f', 1) + " GB");
    EXPECT_TRUE(ui().text("installTarget").endsWith("Emberfall"));
    ASSERT_TRUE(ui().click("installChange"));
    // The chosen folder is the parent; the game gets a folder of its own name inside it.
    EXPECT_EQ(ui().text("installTarget").toStdString(), picked + "/Emberfall");
    QTest::keyClick(&ui().window(), Qt::Key_Escape);
    EXPECT_TRUE(ui().waitForItemGone("installDialog"));

    // Another game's job leaves Change disabled.
    controller.currentJob = DownloadJob{};
    controller.currentJob->gameId = "skyreach";
    controller.notify();
    ASSERT_TRUE(ui().click("gameSettingsButton"));
    ASSERT_TRUE(ui().waitForItem("gameSettingsDialog"));
    ui().settle();
    EXPECT_FALSE(ui().item("settingsChange")->property("enabled_").toBool());
    EXPECT_FALSE(ui().item("settingsRepair")) << "repair needs an installed game";
    controller.currentJob.reset();
    controller.notify();
    // The dialog stayed open throughout: notify() alone enables the button again once the other
    // game's job is gone.
    EXPECT_TRUE(ui().item("settingsChange")->property("enabled_").toBool());
    QTest::keyClick(&ui().window(), Qt::Key_Escape);
    EXPECT_TRUE(ui().waitForItemGone("gameSettingsDialog"));
    // The interface context is shared by the tests, so the real chooser goes back in.
    interfaceContext().pickFolder = [](std::string start) { return pickFolder(std::move(start)); };
    ASSERT_TRUE(ui().click("navSignOut"));
}

// The whole life of an install driven through the screens: the dialog with a chosen
// folder, pause and resume on the panel, repair, a move with its confirmation, and the
// uninstall with its phases.
TEST_F(InterfaceTest, AGameIsInstalledRepairedMovedAndUninstalledThroughItsPage)
{
    LauncherController& controller = ui().controller();
    const ControllerServices& services = controller.services;
    // The controller's services are optional functions. This test needs all six, and checks them
    // before signing in so that a skip changes nothing.
    if (!services.startJob || !services.installInto || !services.togglePause || !services.repairGame
        || !services.moveInstall || !services.uninstallGame)
        GTEST_SKIP() << "this build has no install jobs to drive";
    signIn();
    const auto playable = [&] { return ui().waitForItem("action_Play", 120s); };
    const std::string first = (root().path() / "disk-a").string();
    const std::string second = (root().path() / "disk-b").string();
    std::string nextPick = first;
    // Holds nextPick by reference, so assigning to it later redirects the next choice. The
    // function must therefore be replaced before this test's locals go away, which happens at the
    // end.
    interfaceContext().pickFolder = [&nextPick](std::string) -> QCoro::Task<std::optional<std::string>> {
        co_return std::optional<std::string>(nextPick); // a copy: the task's result is moved from
    };

    interfaceContext().router->navigate("/game/emberfall");
    ASSERT_TRUE(ui().click("action_Install"));
    ASSERT_TRUE(ui().click("installChange"));
    EXPECT_EQ(ui().text("installTarget").toStdString(), first + "/Emberfall");
    ASSERT_TRUE(ui().click("installConfirm"));
    ASSERT_TRUE(controller.currentJob.has_value()) << "Install starts the job at once";
    ASSERT_TRUE(ui().click("pauseResume"));
    ASSERT_TRUE(test::pumpUntil([&] { return ui().text("panelStatus") == "Paused"; }));
    EXPECT_EQ(ui().item("pauseResume")->property("label").toString(), "Resume");
    ASSERT_TRUE(ui().click("pauseResume"));
    ASSERT_TRUE(playable()) << "the panel gives way to Play once installed";
    EXPECT_EQ(controller.installStore.folderOf("emberfall"), first + "/Emberfall");

    ASSERT_TRUE(ui().click("gameSettingsButton"));
    ASSERT_TRUE(ui().click("settingsRepair"));
    EXPECT_TRUE(ui().waitForItemGone("gameSettingsDialog")) << "the dialog closes when the repair starts";
    // A repair runs as the current job like an install does, so it is over when the job is gone.
    ASSERT_TRUE(test::pumpUntil([&] { return !controller.currentJob.has_value(); }, 120s));
    ASSERT_TRUE(playable());

    nextPick = second;
    ASSERT_TRUE(ui().click("gameSettingsButton"));
    ASSERT_TRUE(ui().click("settingsChange"));
    ASSERT_TRUE(ui().waitForItem("confirmFolder"));
    EXPECT_EQ(ui().text("confirmTitle"), "Use this folder for Emberfall?");
    ASSERT_TRUE(ui().click("confirmFolder"));
    // Both conditions are needed: without the folder, the wait could end before the move has
    // started; without the job, it could end while the move is still finishing.
    ASSERT_TRUE(test::pumpUntil([&] {
        return !controller.currentJob && controller.installStore.folderOf("emberfall") == second + "/Emberfall";
    }, 120s));
    ASSERT_TRUE(playable());

    ASSERT_TRUE(ui().click("gameSettingsButton"));
    ASSERT_TRUE(ui().click("settingsUninstall"));
    ASSERT_TRUE(ui().click("confirmUninstall"));
    ASSERT_TRUE(ui().waitForItem("action_Install", 60s));
    EXPECT_TRUE(ui().waitForItemGone("gameSettingsDialog"));
    EXPECT_FALSE(controller.installStore.folderOf("emberfall") == second + "/Emberfall");
    interfaceContext().pickFolder = [](std::string start) { return pickFolder(std::move(start)); };
    ASSERT_TRUE(ui().click("navSignOut"));
}

// Calls the failure hook directly, with and without a message, so no download has to fail.
TEST_F(InterfaceTest, TheFailureDialogNamesThisSystemsInstallFolderAndRetryResumesTheJob)
{
    signIn();
    LauncherController& controller = ui().controller();
    ASSERT_TRUE(controller.hooks.showDownloadFailed) << "the shell registers the jobs' failure handler";
    // The real function is kept and a counter takes its place: Retry is then measured by calls,
    // with no paused job needed. It is restored before the counter goes out of scope.
    const auto realResume = controller.services.resumeJobIfPaused;
    int resumes = 0;
    controller.services.resumeJobIfPaused = [&resumes] { ++resumes; };

    controller.hooks.showDownloadFailed("emberfall", std::string("write failed: Data/pak03.bin"));
    ASSERT_TRUE(ui().waitForItem("alertDialog"));
    QQuickItem* layer = ui().item("toastLayer");
    auto* alerts = layer ? layer->findChild<AlertModel*>() : nullptr;
    ASSERT_TRUE(alerts);
    // The expected folder is taken from the default settings instead of being written out, since
    // it differs between systems.
    EXPECT_TRUE(alerts->causes().front().contains(QString::fromStdString("(" + defaultSettings().installDir + ")")));
    ASSERT_TRUE(ui().click("alert_retry"));
    EXPECT_EQ(resumes, 1);
    EXPECT_TRUE(ui().waitForItemGone("alertDialog"));

    controller.hooks.showDownloadFailed("emberfall", std::nullopt);
    ASSERT_TRUE(ui().waitForItem("alertDialog"));
    QTest::keyClick(&ui().window(), Qt::Key_Escape);
    EXPECT_TRUE(ui().waitForItemGone("alertDialog")) << "Escape closes the failure dialog";
    // Still 1 from the Retry above: closing with Escape does not resume anything.
    EXPECT_EQ(resumes, 1);
    controller.services.resumeJobIfPaused = realResume;
    ASSERT_TRUE(ui().click("navSignOut"));
}

TEST_F(InterfaceTest, RetryNowStartsExactlyOneReload)
{
    signIn();
    LauncherController& controller = ui().controller();
    // Let the refresh that follows a sign-in finish, so that nothing else fetches.
    ASSERT_TRUE(test::pumpUntil([&] { return !controller.notifications.empty(); }));
    ui().settle(1000ms);
    // The service goes quiet: the list is empty and every fetch fails after a while.
    int fetches = 0;
    const auto realFetch = controller.services.fetchCatalogue;
    // The 300 ms before the failure keep the first reload under way long enough for the second
    // press and the "Trying…" label to be seen.
    controller.services.fetchCatalogue = [&fetches]() -> QCoro::Task<CatalogueFetch> {
        ++fetches;
        co_await sleepFor(300ms);
        co_return CatalogueFetch{std::nullopt, "unreachable"};
    };
    controller.games.clear();
    // The flag is what makes an empty list show the unreachable panel with its Retry button; an
    // empty list without it shows as loading.
    controller.catalogueUnavailable = true;
    controller.notify();

    ASSERT_TRUE(ui().waitForItem("retryNow"));
    EXPECT_EQ(ui().text("emptyTitle"), "Can't reach the game server");
    ASSERT_TRUE(ui().click("retryNow"));
    ASSERT_TRUE(ui().click("retryNow"));
    EXPECT_EQ(ui().item("retryNow")->property("label").toString(), "Trying…");
    // The second press fell into the running reload and started no other; the count is checked
    // again after the failure.
    EXPECT_EQ(fetches, 1);
    ASSERT_TRUE(test::pumpUntil([&] { return ui().item("retryNow")->property("label").toString() == "Retry now"; }));
    EXPECT_EQ(fetches, 1);
    // Cancelled before the real fetch returns, so that no scheduled retry runs beside the reload
    // awaited below.
    controller.catalogueRetryTimer.cancel();
    controller.services.fetchCatalogue = realFetch;
    ASSERT_TRUE(test::await(controller.reloadCatalogue()));
    EXPECT_TRUE(ui().waitForItem("gameCard_emberfall"));

    ASSERT_TRUE(ui().click("navSignOut"));
    EXPECT_TRUE(ui().waitForItem("signInScreen"));
}

TEST_F(InterfaceTest, SuspensionDialogLeavesOnlyThroughSignOut)
{
    signIn();
    LauncherController& controller = ui().controller();
    ASSERT_TRUE(controller.hooks.showAccountBan) << "the shell's toast layer installs the hook";
    // About is open when the suspension arrives: the alert still lies on top.
    ASSERT_TRUE(ui().click("launcherIcon"));
    ASSERT_TRUE(ui().waitForItem("aboutClose"));
    // The suspension exists only in the launcher; the service is not told, so the demo player can
    // sign in again in the next test.
    controller.hooks.showAccountBan(BanState{std::string("Exploiting"), std::nullopt});
    ASSERT_TRUE(ui().waitForItem("alertDialog"));
    ui().settle();
    EXPECT_EQ(ui().text("alertTitle"), "Account suspended");

    const QString appeal = "Appeals are handled on our site. Check your email for details.";
    ASSERT_TRUE(ui().click("alert_appeal"));
    EXPECT_EQ(ui().text("appealLine"), appeal);
    ASSERT_TRUE(ui().click("alert_appeal"));
    EXPECT_EQ(ui().text("appealLine"), appeal) << "one line, however often it is pressed";

    // Pressed near the barrier's corner, not at its centre, so that the click falls outside the
    // dialog.
    ASSERT_TRUE(ui().click("alertBarrier", QPointF(20, 20)));
    QTest::keyClick(&ui().window(), Qt::Key_Escape);
    ui().settle();
    ASSERT_TRUE(ui().item("alertDialog")) << "neither the barrier nor Escape closes it";

    ASSERT_TRUE(ui().click("alert_signOut"));
    EXPECT_TRUE(ui().waitForItem("signInScreen"));
    EXPECT_FALSE(controller.user.signedIn);
}

TEST_F(InterfaceTest, QueuedGamesInstallOneAfterTheOtherAndAnUpdateComesWhileThePlayerIsAway)
{
    LauncherController& controller = ui().controller();
    if (!controller.services.queueDownload || !controller.services.startJob || !controller.services.uninstallGame)
        GTEST_SKIP() << "this build has no download queue to drive";
    signIn();
    // Gives an optional version: empty while the game is not installed, so it serves as a yes or
    // no and as a value to compare.
    const auto installed = [&](const char* id) { return controller.installStore.installedVersion(id); };

    interfaceContext().router->navigate("/game/emberfall");
    ASSERT_TRUE(ui().click("action_Install"));
    ASSERT_TRUE(ui().click("installConfirm"));
    ASSERT_TRUE(ui().click("pauseResume")); // held while the next game is queued
    ASSERT_TRUE(test::pumpUntil([&] { return ui().text("panelStatus") == "Paused"; }));
    interfaceContext().router->navigate("/game/skyreach");
    ASSERT_TRUE(ui().click("action_Install"));
    ASSERT_TRUE(ui().click("installConfirm"));
    ASSERT_TRUE(ui().waitForItem("queuedDownloadPanel"));
    EXPECT_EQ(ui().text("queuedPlace"), "#1");
    interfaceContext().router->navigate("/game/emberfall");
    ASSERT_TRUE(ui().click("pauseResume"));
    // Waits for the job to end as well as for both versions, so that the update below starts with
    // no download running.
    ASSERT_TRUE(test::pumpUntil([&] { return installed("emberfall") && installed("skyreach") && !controller.currentJob; },
                                120s));

    // The service publishes a new build; with automatic updates on, the next catalogue
    // brings it in without the player.
    const std::string before = *installed("emberfall");
    // The new build is published and the setting switched on before the refresh, which has to find
    // both to start the update.
    ASSERT_TRUE(service().admin({"demo-update", "emberfall"}));
    controller.updateSettings([](Settings& s) { s.autoUpdate = true; });
    test::await(controller.refreshAll());
    // refreshAll() brings the catalogue; the update it sets off is a job that runs on afterwards,
    // hence the second, longer wait.
    EXPECT_TRUE(test::pumpUntil([&] { return installed("emberfall") != before && !controller.currentJob; }, 120s));
    EXPECT_EQ(installed("skyreach"), "0.9.4") << "only what is behind updates";

    // Switched off before the uninstalls, so that the setting and the shared data folder are left
    // without traces of this test.
    controller.updateSettings([](Settings& s) { s.autoUpdate = false; });
    for (const char* id : {"emberfall", "skyreach"})
        test::await(controller.services.uninstallGame(id));
    ASSERT_TRUE(ui().click("navSignOut"));
}

// Needs no sign-in, as the canvas is there on the sign-in screen too.
TEST_F(InterfaceTest, AnyWindowShowsTheWholeCanvasScaled)
{
    struct Case { int width, height; double scale; };
    // The scale is the smaller of width / 1280 and height / 800. 1000 × 800 gives min(0.78125, 1)
    // = 0.78125, 1280 × 600 gives min(1, 0.75) = 0.75, and 2560 × 1600 gives 2 on both sides.
    for (const Case& c : {Case{1000, 800, 1000.0 / 1280}, Case{1280, 600, 600.0 / 800}, Case{2560, 1600, 2.0}}) {
        ui().window().resize(c.width, c.height);
        ui().settle(200ms);
        QQuickItem* canvas = ui().item("canvas");
        ASSERT_TRUE(canvas);
        EXPECT_DOUBLE_EQ(canvas->scale(), c.scale) << c.width << "x" << c.height;
        const QRectF shown = canvas->mapRectToScene(QRectF(0, 0, canvas->width(), canvas->height()));
        // The spare room is split evenly: at 1280 × 600 the canvas is 960 wide, which leaves 160
        // on the left and on the right.
        EXPECT_NEAR(shown.center().x(), c.width / 2.0, 0.5);
        EXPECT_NEAR(shown.center().y(), c.height / 2.0, 0.5);
        EXPECT_LE(shown.width(), c.width + 0.5);
        EXPECT_LE(shown.height(), c.height + 0.5);
    }
    // Back to the size at which the canvas has scale 1, since the window is shared by the suite.
    ui().window().resize(1280, 800);
    ui().settle(200ms);
}

} // namespace
} // namespace cvn
