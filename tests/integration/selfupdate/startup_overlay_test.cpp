// The start-up screen's model through its sequences on the manual clock, with the
// update check answered by a service on loopback: the reveal, the 900 ms minimum,
// the hand-over, a click that skips, the offline retry, optional and mandatory
// updates, the held-back retry after a failed update, and a stored session.
#include "core/files.h"
#include "app/launcher_controller.h"
#include "selfupdate_fixture.h"
#include "ui/models/startup_overlay_model.h"

namespace cvn::test {
namespace {

// Names the version the fixture's updater runs as, so the check finds nothing newer.
const char* kUpToDate = R"({"version":"1.0.15"})";

// Drives the real model with the fixture's updater and a real controller, while the session hooks,
// the browser and the window are replaced by flags and counters. Network answers arrive through
// the event loop in real time and the screen's pauses run on the manual clock, so a test has to
// pump for the first and advance for the second.
class StartupOverlayTest : public SelfUpdateTest {
protected:
    StartupOverlayTest()
        : controller(std::vector<GameRecord>{}, InstallStore{}, dataFolder.path())
    {
        // Answers the report a start may post for a recorded update attempt.
        server.route("POST", "/v1/diagnostics", CannedResponse{200, {}, R"({"ok":true})"});
        // The flag is read when the hook runs, so a test sets storedSession before the start-up
        // reaches that point.
        controller.hooks.hasStoredSession = [this]() -> QCoro::Task<bool> { co_return storedSession; };
        // Stands in for restoring the session: the model can tell whether the player got in from
        // controller.user.signedIn, which signsIn decides.
        controller.hooks.bootLoad = [this]() -> QCoro::Task<void> {
            ++bootLoads;
            controller.user.signedIn = signsIn;
            co_return;
        };
    }

    // The launcher route, the flags and any update record should be in place before this call,
    // because the model starts its sequence and its check from here.
    void open()
    {
        StartupOverlayServices services;
        services.updater = updater.get();
        services.controller = &controller;
        services.installerPage = "halvoragames.com/download";
        services.openInBrowser = [this](const std::string& address) { opened.push_back(address); };
        services.closeWindow = [this] { ++windowCloses; };
        overlay = std::make_unique<StartupOverlayModel>(std::move(services));
        QObject::connect(overlay.get(), &StartupOverlayModel::completed, [this] { ++completions; });
    }

    // The card, the logo and the status line come in at 60, 1000 and 2000 ms.
    void reveal()
    {
        // The three advances add up to the marks: 60, then 60 + 940 = 1000, then 1000 + 1000 =
        // 2000 ms. The negative checks between them show that no element comes in early.
        manual.advance(60ms);
        EXPECT_TRUE(overlay->cardVisible());
        EXPECT_FALSE(overlay->logoRevealed());
        manual.advance(940ms);
        EXPECT_TRUE(overlay->logoRevealed());
        EXPECT_FALSE(overlay->statusVisible());
        manual.advance(1000ms);
        EXPECT_TRUE(overlay->statusVisible());
    }

    // The check has been answered; its result shows 900 ms after the status line.
    void answerCheck()
    {
        // A pending delay of 900 ms is the sign that the answer has arrived and the minimum wait
        // is armed. Advancing before that would use up manual time with no timer to fire.
        ASSERT_TRUE(pumpUntil([&] { return manual.nextDelay() == 900ms; }));
        EXPECT_EQ(overlay->statusText(), "Checking for updates…");
        // 899 ms and then 1 ms pin the limit: the checking text must stay until the last
        // millisecond.
        manual.advance(899ms);
        EXPECT_EQ(overlay->statusText(), "Checking for updates…");
        EXPECT_TRUE(overlay->statusBarIndeterminate());
        manual.advance(1ms);
    }

    // Through the 500 ms before an update is offered.
    void reachUpdatePanel()
    {
        reveal();
        answerCheck();
        manual.advance(500ms);
        EXPECT_TRUE(overlay->updatePanelShown());
    }

    // A required 1.1.0 whose installer the server does not have, after an attempt at it
    // recorded at `attemptedAt`.
    void offerMissingRequiredUpdateAttemptedAt(const char* attemptedAt)
    {
        // The offer is signed with the key the updater trusts, so the installer is accepted and
        // the failure comes from the download's 404. The made-up digest and size are not reached.
        const InstallerInfo missing{server.baseUrl() + "/setup-1.1.0", std::string(64, 'a'), 10};
        server.route("GET", "/setup-1.1.0", CannedResponse{404, {}, "{}"});
        offerInstaller("1.1.0", true, missing);
        // Same folder as the updater's data folder, so this passes for the record of an earlier
        // run.
        ASSERT_TRUE(writeFileAtomically(
            recordFile(), std::string(R"({"from":"1.0.15","to":"1.1.0","at":")") + attemptedAt + R"("})"));
    }

    // Declared before the overlay, which keeps a pointer to it, so the overlay is destroyed first.
    LauncherController controller;
    std::unique_ptr<StartupOverlayModel> overlay;
    bool storedSession = false;
    bool signsIn = false;
    int bootLoads = 0;
    int completions = 0;
    int windowCloses = 0;
    std::vector<std::string> opened;
};

TEST_F(StartupOverlayTest, UpToDateWithoutASessionGrowsIntoTheSignInCard)
{
    server.route("GET", "/v1/launcher", CannedResponse{200, {}, kUpToDate});
    open();
    EXPECT_TRUE(StartupOverlayModel::shownInThisProcess());
    EXPECT_DOUBLE_EQ(overlay->cardWidth(), 176.72);
    reveal();
    EXPECT_EQ(overlay->statusColour(), QColor(0x9A, 0x9D, 0xA3));
    answerCheck();
    EXPECT_EQ(overlay->statusText(), "Up to date");
    EXPECT_EQ(overlay->statusColour(), QColor(0xE9, 0xB2, 0x3C));
    EXPECT_FALSE(overlay->statusBarIndeterminate());

    // Up to date stays for 1100 ms, checked on both sides of the limit. After that come 400 ms
    // until the card grows, 800 ms until the backdrop clears and 650 ms until the end, 2950 ms in
    // all.
    manual.advance(1099ms);
    EXPECT_TRUE(overlay->statusVisible());
    manual.advance(1ms);
    EXPECT_FALSE(overlay->statusVisible());
    manual.advance(400ms);
    EXPECT_TRUE(overlay->expanded());
    EXPECT_DOUBLE_EQ(overlay->cardHeight(), 458);
    manual.advance(800ms);
    EXPECT_TRUE(overlay->backdropCleared());
    EXPECT_EQ(completions, 0);
    // Without a stored session the boot load waits for the end of the sequence; it must not have
    // run yet.
    EXPECT_EQ(bootLoads, 0);
    manual.advance(650ms);
    EXPECT_TRUE(overlay->finished());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(bootLoads, 1);
}

TEST_F(StartupOverlayTest, AnEarlyClickFinishesAtOnceAndTheCheckIsThenIgnored)
{
    // A mandatory update is the answer most likely to interrupt, so it shows best that a late
    // result is dropped.
    server.route("GET", "/v1/launcher", CannedResponse{200, {}, R"({"version":"2.0.0","mandatory":true})"});
    open();
    manual.advance(60ms);
    overlay->click();
    EXPECT_TRUE(overlay->finished());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(bootLoads, 1);

    // Makes sure the check really went out; otherwise the quiet screen below would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount("/v1/launcher") == 1; }));
    // Pumping lets the answer in and advancing fires whatever it might have armed; ten rounds
    // cover far more than the 900 and 500 ms an update panel takes.
    for (int second = 0; second < 10; ++second) {
        pumpEvents();
        manual.advance(1s);
    }
    EXPECT_FALSE(overlay->statusVisible());
    EXPECT_FALSE(overlay->updatePanelShown());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(bootLoads, 1);
}

TEST_F(StartupOverlayTest, OfflineWaitsForARetryThatReachesTheService)
{
    server.route("GET", "/v1/launcher", CannedResponse{503, {}, "{}"});
    open();
    reveal();
    answerCheck();
    EXPECT_EQ(overlay->statusText(), "Connection Failed");
    EXPECT_EQ(overlay->statusColour(), QColor(0xFF, 0x6A, 0x62));
    EXPECT_FALSE(overlay->statusBarShown());
    manual.advance(500ms);
    EXPECT_TRUE(overlay->connectionFailed());
    EXPECT_EQ(overlay->retryLabel(), "Retry connection");
    EXPECT_DOUBLE_EQ(overlay->cardHeight(), 276);
    // A click skips the opening animation but does not get past a failed connection.
    overlay->click();
    EXPECT_FALSE(overlay->finished());

    // Still offline: the retry ends where it started.
    overlay->retryConnection();
    EXPECT_TRUE(overlay->retrying());
    EXPECT_EQ(overlay->retryLabel(), "Retrying…");
    EXPECT_EQ(overlay->statusText(), "Checking for updates…");
    // A retry keeps the same 900 ms minimum as the first check, so its text does not just flash
    // by.
    ASSERT_TRUE(pumpUntil([&] { return manual.nextDelay() == 900ms; }));
    manual.advance(900ms);
    EXPECT_FALSE(overlay->retrying());
    EXPECT_TRUE(overlay->connectionFailed());

    server.route("GET", "/v1/launcher", CannedResponse{200, {}, kUpToDate});
    overlay->retryConnection();
    ASSERT_TRUE(pumpUntil([&] { return manual.nextDelay() == 900ms; }));
    manual.advance(900ms);
    EXPECT_FALSE(overlay->connectionFailed());
    EXPECT_EQ(overlay->statusText(), "Up to date");
    // The four pauses of the up-to-date path in one step, 2950 ms; each timer armed on the way
    // must fire within the same advance.
    manual.advance(1100ms + 400ms + 800ms + 650ms);
    EXPECT_EQ(completions, 1);
}

TEST_F(StartupOverlayTest, AnOptionalUpdateCanBeSkippedAndAStoredSessionSignsIn)
{
    // The address has spaces around it; the browser must get it trimmed. No installer is offered,
    // so the download page is the way to update.
    server.route("GET", "/v1/launcher",
                 CannedResponse{200, {}, R"({"version":"1.1.0","url":" https://example.com/get ","mandatory":false})"});
    storedSession = true;
    signsIn = true;
    open();
    reachUpdatePanel();
    EXPECT_EQ(overlay->statusText(), "A new launcher is available");
    EXPECT_FALSE(overlay->hasInstaller());
    EXPECT_TRUE(overlay->hasDownloadPage());
    EXPECT_TRUE(overlay->canContinue());
    overlay->click();
    EXPECT_FALSE(overlay->finished());
    overlay->openDownloadPage();
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/get"});
    // An optional update leaves the launcher open after the page is opened; the required one in
    // the next test closes it.
    EXPECT_EQ(windowCloses, 0);

    overlay->continueStartup();
    EXPECT_FALSE(overlay->updatePanelShown());
    // With a stored session the boot load runs straight after the player continues, not at the end
    // of the sign-in sequence.
    ASSERT_TRUE(pumpUntil([&] { return bootLoads == 1; }));
    // Signed in: the library takes over; this screen never shows the sign-in card.
    manual.advance(5s);
    EXPECT_FALSE(overlay->expanded());
    EXPECT_FALSE(overlay->finished());
    EXPECT_EQ(completions, 0);
}

TEST_F(StartupOverlayTest, ARequiredUpdateWithoutInstallerOnlyOffersTheDownloadPage)
{
    server.route("GET", "/v1/launcher", CannedResponse{200, {}, R"({"version":"1.1.0","mandatory":true})"});
    open();
    reachUpdatePanel();
    EXPECT_EQ(overlay->statusText(), "A new launcher is required");
    EXPECT_FALSE(overlay->canContinue());
    EXPECT_FALSE(overlay->hasDownloadPage());
    EXPECT_EQ(overlay->noInstallerLine(), "Get the new installer from the Halvora Games team.");
    // Continuing, clicking and updating must each do nothing here: the update is required, and
    // there is no installer to run.
    overlay->continueStartup();
    overlay->click();
    overlay->updateNow();
    EXPECT_TRUE(overlay->updatePanelShown());
    EXPECT_FALSE(overlay->updating());
    EXPECT_FALSE(overlay->finished());

    server.route("GET", "/v1/launcher",
                 CannedResponse{200, {}, R"({"version":"1.1.0","url":"https://example.com/get","mandatory":true})"});
    // Destroys the first model before the second is built. Assigning in open() alone would
    // construct the new one while the old still had its timers on the shared clock.
    overlay.reset();
    open();
    reachUpdatePanel();
    overlay->openDownloadPage();
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/get"});
    EXPECT_EQ(windowCloses, 1);
}

TEST_F(StartupOverlayTest, ARequiredUpdateThatFailedWithinTheHourWaitsForThePlayer)
{
    // Half an hour before kTestNow, inside the hour, so the panel opens without starting the
    // download.
    ASSERT_NO_FATAL_FAILURE(offerMissingRequiredUpdateAttemptedAt("2026-12-16T05:30:00Z"));
    open();
    reachUpdatePanel();
    EXPECT_FALSE(overlay->updating());
    EXPECT_EQ(overlay->updateError(), "The last update didn't finish. Try again, or get the installer at "
                                      "halvoragames.com/download.");
    EXPECT_EQ(overlay->updateButtonLabel(), "Try again");

    // "Try again" downloads; this one fails, and says why.
    overlay->updateNow();
    // The hold-back stops the automatic start only; the player's own press goes ahead at once.
    EXPECT_TRUE(overlay->updating());
    EXPECT_EQ(overlay->statusText(), "Updating the launcher…");
    EXPECT_EQ(overlay->progressCaption(), "Downloading v1.1.0 · 0%");
    ASSERT_TRUE(pumpUntil([&] { return !overlay->updating(); }));
    EXPECT_EQ(overlay->updateError(), "Update failed: server returned 404.");
}

TEST_F(StartupOverlayTest, ARequiredUpdateThatFailedOverAnHourAgoStartsAtOnce)
{
    // 61 minutes before kTestNow, just past the hour, so the required update starts without a
    // press.
    ASSERT_NO_FATAL_FAILURE(offerMissingRequiredUpdateAttemptedAt("2026-12-16T04:59:00Z"));
    open();
    reachUpdatePanel();
    EXPECT_TRUE(overlay->updating());
    EXPECT_TRUE(overlay->updateError().isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return !overlay->updating(); }));
    EXPECT_EQ(overlay->updateError(), "Update failed: server returned 404.");
}

#ifndef _WIN32
TEST_F(StartupOverlayTest, ARequiredUpdateInstallsAndTheLauncherEnds)
{
    TempDir marker;
    // The installer is a shell script that leaves a file behind, which proves it was really
    // started.
    const std::string script = "#!/bin/sh\ntouch '" + (marker.path() / "ran").string() + "'\n";
    // Digest and size are taken from the script itself, so the download passes its checks.
    offerInstaller("1.1.0", true, serveInstaller("/setup-1.1.0", script));
    open();
    reachUpdatePanel();
    EXPECT_TRUE(overlay->updating());
    ASSERT_TRUE(pumpUntil([&] { return std::filesystem::exists(marker.path() / "ran"); }));
    EXPECT_FALSE(overlay->updateProgressKnown());
    EXPECT_EQ(overlay->progressCaption(), "Installing… the launcher re-opens by itself.");
    // The launcher lingers 300 ms after the hand-over before it ends. The marker may appear before
    // that delay is armed, hence the second wait.
    ASSERT_TRUE(pumpUntil([&] { return manual.nextDelay() == 300ms; }));
    EXPECT_EQ(processEnds, 0);
    manual.advance(300ms);
    EXPECT_EQ(processEnds, 1);
    // The process end takes the place of the rest of the sequence, so the screen must not also
    // report itself finished.
    EXPECT_FALSE(overlay->finished());
}
#endif

} // namespace
} // namespace cvn::test
