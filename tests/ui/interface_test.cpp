#include "launcher_suite.h"

#include "app/launcher_controller.h"
#include "support/event_loop.h"
#include "ui/interface_context.h"

#include <QTest>
#include <gtest/gtest.h>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// The tests run in order and each leaves the launcher signed out on the sign-in screen.
class InterfaceTest : public test::LauncherSuite {};

TEST_F(InterfaceTest, WrongThenRightCredentialsOpenTheLibrary)
{
    ASSERT_TRUE(service().running());
    // The start-up screen covers the sign-in card until it hands over.
    ASSERT_TRUE(ui().item("startupOverlay"));
    EXPECT_FALSE(ui().item("signInButton"));
    ASSERT_TRUE(test::pumpUntil([&] { return ui().text("startupStatus") == "Up to date"; }));
    ASSERT_TRUE(ui().waitForItem("signInButton"));
    EXPECT_FALSE(ui().item("startupOverlay"));

    ASSERT_TRUE(ui().click("signInButton"));
    EXPECT_TRUE(test::pumpUntil([&] { return ui().item("emailField") && ui().item("emailField")->property("error") == "Enter your email"; }));
    EXPECT_EQ(ui().item("passwordField")->property("error").toString(), "Enter your password");

    ui().setText("emailField", "player@example.com");
    ui().setText("passwordField", "not-the-password");
    ASSERT_TRUE(ui().click("signInButton"));
    ASSERT_TRUE(test::pumpUntil([&] { return ui().text("formError") == "Invalid email or password."; }))
        << ui().text("formError").toStdString();
    EXPECT_EQ(ui().item("emailField")->property("error").toString(), "");
    EXPECT_FALSE(ui().controller().user.signedIn);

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

TEST_F(InterfaceTest, TheActiveDownloadShowsInThePillTheRailAndItsCard)
{
    signIn();
    ASSERT_TRUE(ui().waitForItem("gameCard_emberfall"));
    EXPECT_FALSE(ui().item("downloadPill"));
    DownloadJobView job{"emberfall", 41.6};
    interfaceContext().activeJob = [&job] { return std::optional<DownloadJobView>(job); };
    ui().controller().notify();
    ASSERT_TRUE(ui().waitForItem("downloadPill"));
    const auto property = [&](const char* name, const char* property) {
        QQuickItem* item = ui().item(name);
        return item ? item->property(property).toString() : QString();
    };
    EXPECT_EQ(property("downloadPill", "caption"), "Downloading");
    EXPECT_EQ(property("downloadPill", "value"), "42%");
    EXPECT_EQ(property("cardBadge_emberfall", "label"), "42%");
    EXPECT_EQ(property("navGames", "badge"), "true");

    job.paused = true;
    job.retryScheduled = true;
    job.lastFailureInUse = true;
    ui().controller().notify();
    ui().settle();
    EXPECT_EQ(property("downloadPill", "caption"), "Files in use");

    interfaceContext().activeJob = nullptr;
    ui().controller().notify();
    ui().settle();
    EXPECT_FALSE(ui().item("downloadPill"));
    EXPECT_NE(property("cardBadge_emberfall", "label"), "42%");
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
    controller.services.fetchCatalogue = [&fetches]() -> QCoro::Task<CatalogueFetch> {
        ++fetches;
        co_await sleepFor(300ms);
        co_return CatalogueFetch{std::nullopt, "unreachable"};
    };
    controller.games.clear();
    controller.catalogueUnavailable = true;
    controller.notify();

    ASSERT_TRUE(ui().waitForItem("retryNow"));
    EXPECT_EQ(ui().text("emptyTitle"), "Can't reach the game server");
    ASSERT_TRUE(ui().click("retryNow"));
    ASSERT_TRUE(ui().click("retryNow"));
    EXPECT_EQ(ui().item("retryNow")->property("label").toString(), "Trying…");
    EXPECT_EQ(fetches, 1);
    ASSERT_TRUE(test::pumpUntil([&] { return ui().item("retryNow")->property("label").toString() == "Retry now"; }));
    EXPECT_EQ(fetches, 1);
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
    controller.hooks.showAccountBan(BanState{std::string("Exploiting"), std::nullopt});
    ASSERT_TRUE(ui().waitForItem("alertDialog"));
    ui().settle();
    EXPECT_EQ(ui().text("alertTitle"), "Account suspended");

    const QString appeal = "Appeals are handled on our site. Check your email for details.";
    ASSERT_TRUE(ui().click("alert_appeal"));
    EXPECT_EQ(ui().text("appealLine"), appeal);
    ASSERT_TRUE(ui().click("alert_appeal"));
    EXPECT_EQ(ui().text("appealLine"), appeal) << "one line, however often it is pressed";

    ASSERT_TRUE(ui().click("alertBarrier", QPointF(20, 20)));
    QTest::keyClick(&ui().window(), Qt::Key_Escape);
    ui().settle();
    ASSERT_TRUE(ui().item("alertDialog")) << "neither the barrier nor Escape closes it";

    ASSERT_TRUE(ui().click("alert_signOut"));
    EXPECT_TRUE(ui().waitForItem("signInScreen"));
    EXPECT_FALSE(controller.user.signedIn);
}

TEST_F(InterfaceTest, AnyWindowShowsTheWholeCanvasScaled)
{
    struct Case { int width, height; double scale; };
    for (const Case& c : {Case{1000, 800, 1000.0 / 1280}, Case{1280, 600, 600.0 / 800}, Case{2560, 1600, 2.0}}) {
        ui().window().resize(c.width, c.height);
        ui().settle(200ms);
        QQuickItem* canvas = ui().item("canvas");
        ASSERT_TRUE(canvas);
        EXPECT_DOUBLE_EQ(canvas->scale(), c.scale) << c.width << "x" << c.height;
        const QRectF shown = canvas->mapRectToScene(QRectF(0, 0, canvas->width(), canvas->height()));
        EXPECT_NEAR(shown.center().x(), c.width / 2.0, 0.5);
        EXPECT_NEAR(shown.center().y(), c.height / 2.0, 0.5);
        EXPECT_LE(shown.width(), c.width + 0.5);
        EXPECT_LE(shown.height(), c.height + 0.5);
    }
    ui().window().resize(1280, 800);
    ui().settle(200ms);
}

} // namespace
} // namespace cvn
