// The start-up screen's states in the real interface: the service unreachable, an
// optional update and a required one offered by cvn-service. The screen shows once
// per process, so each case builds its own launcher (CTest runs every case in a
// process of its own).
#include "launcher_window.h"

#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using namespace std::chrono_literals;

QString labelOf(test::LauncherWindow& ui, const QString& button)
{
    QQuickItem* item = ui.item(button);
    return item ? item->property("label").toString() : QString();
}

TEST(StartupScreen, UnreachableServiceKeepsTheScreenWithARetry)
{
    test::TempDir root;
    test::ServiceProcess service(CVN_SERVICE_BIN);
    ASSERT_TRUE(service.running());
    service.stop();
    test::LauncherWindow ui(service, root.path());

    ASSERT_TRUE(test::pumpUntil([&] { return ui.text("startupStatus") == "Connection Failed"; }));
    // A click elsewhere does not skip a screen that waits for the player, not even in
    // the moment before the retry area opens.
    ASSERT_TRUE(ui.click("startupOverlay", QPointF(10, 10)));
    ASSERT_TRUE(ui.waitForStartupArea("connectionProblem"));
    EXPECT_TRUE(ui.item("startupOverlay"));
    EXPECT_FALSE(ui.item("signInButton"));
    EXPECT_EQ(labelOf(ui, "retryConnection"), "Retry connection");

    ASSERT_TRUE(ui.click("retryConnection"));
    EXPECT_EQ(labelOf(ui, "retryConnection"), "Retrying…");
    ASSERT_TRUE(test::pumpUntil([&] { return labelOf(ui, "retryConnection") == "Retry connection"; }));
    EXPECT_EQ(ui.text("startupStatus"), "Connection Failed");
    EXPECT_TRUE(ui.item("startupOverlay"));
}

// The scene rectangle of a visible item.
QRectF sceneRect(test::LauncherWindow& ui, const QString& name)
{
    QQuickItem* item = ui.item(name);
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

// A launcher started against a service that offers version 99.0.0.
struct OfferedUpdate {
    explicit OfferedUpdate(bool mandatory) : service(CVN_SERVICE_BIN)
    {
        if (service.running() && service.admin(test::unreachableInstallerOffer(service, mandatory)))
            ui.emplace(service, root.path());
    }
    test::TempDir root;
    test::ServiceProcess service;
    std::optional<test::LauncherWindow> ui;
};

TEST(StartupScreen, OptionalUpdateThatFailedCanStillBeSkipped)
{
    OfferedUpdate started(false);
    ASSERT_TRUE(started.ui) << "the service runs and offers the update";
    test::LauncherWindow& ui = *started.ui;

    ASSERT_TRUE(test::pumpUntil([&] { return ui.text("startupStatus") == "A new launcher is available"; }));
    ASSERT_TRUE(ui.waitForStartupArea("updatePanelShown"));
    EXPECT_EQ(labelOf(ui, "updateNow"), "Update now");

    ASSERT_TRUE(ui.click("updateNow"));
    ASSERT_TRUE(ui.waitForItem("updateError"));
    ui.settle(std::chrono::milliseconds(600)); // the area grows for the error line
    EXPECT_EQ(labelOf(ui, "updateNow"), "Try again");
    // The error, "Try again" and "Continue" stack without overlapping, inside the card.
    const QRectF error = sceneRect(ui, "updateError");
    const QRectF tryAgain = sceneRect(ui, "updateNow");
    const QRectF skip = sceneRect(ui, "continueStartup");
    EXPECT_LE(error.bottom(), tryAgain.top());
    EXPECT_DOUBLE_EQ(skip.top() - tryAgain.bottom(), 8);
    EXPECT_LE(skip.bottom(), sceneRect(ui, "startupCard").bottom());

    ASSERT_TRUE(ui.click("continueStartup"));
    ASSERT_TRUE(ui.waitForItem("signInButton"));
    EXPECT_FALSE(ui.item("startupOverlay"));
}

TEST(StartupScreen, RequiredUpdateCannotBeSkippedAndSaysWhyItFailed)
{
    OfferedUpdate started(true);
    ASSERT_TRUE(started.ui) << "the service runs and offers the update";
    test::LauncherWindow& ui = *started.ui;

    ASSERT_TRUE(test::pumpUntil([&] { return ui.text("startupStatus") == "A new launcher is required"; }));
    ASSERT_TRUE(ui.waitForStartupArea("updatePanelShown"));
    EXPECT_FALSE(ui.item("continueStartup"));

    ASSERT_TRUE(ui.click("updateNow"));
    ASSERT_TRUE(ui.waitForItem("updateError"));
    EXPECT_EQ(ui.text("updateError"), "Update failed: server returned 404.");
    EXPECT_EQ(labelOf(ui, "updateNow"), "Try again");
    EXPECT_TRUE(ui.item("startupOverlay"));
    EXPECT_FALSE(ui.item("signInButton"));
}

} // namespace
} // namespace cvn
