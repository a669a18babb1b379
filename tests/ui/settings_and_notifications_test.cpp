/*
 * Drives the launcher's interface with clicks and key presses, then checks the outcome in up to
 * three places: the visible items, the live controller and the settings file or service behind it.
 * Items are looked up by objectName, and a lookup that finds nothing is how a case proves that a
 * mark, menu or panel is gone. Work that ends later, such as a dialog's answer or a fetch, is
 * waited for by pumping events until a condition holds.
 */
#include "launcher_suite.h"

#include "app/launcher_controller.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// The settings screen and the bell's drawer against the demo account, signed in.
class SettingsAndNotifications : public test::LauncherSuite {
protected:
    // Signing in is skipped when the controller already has a signed-in user, so a case may begin
    // from either state.
    void SetUp() override
    {
        if (!ui().controller().user.signedIn)
            signIn();
    }

    // Takes the player's own route through the account menu. ASSERT_TRUE returns from the function
    // it stands in, so a helper using it must return void.
    void openSettings()
    {
        ASSERT_TRUE(ui().click("accountChip"));
        ASSERT_TRUE(ui().click("menuSettings"));
        ASSERT_TRUE(ui().waitForItem("settingsScreen"));
        ui().settle(200ms);
    }

    // The objectName of the item holding the keyboard focus after one more Tab.
    QString tab()
    {
        // The key goes to the window, not to an item, so Qt's own focus chain picks the next stop.
        // Events are pumped before the focus is read; the result is empty when nothing has focus
        // or the focused item has no objectName.
        QTest::keyClick(&ui().window(), Qt::Key_Tab);
        test::pumpEvents();
        QQuickItem* focused = ui().window().activeFocusItem();
        return focused ? focused->objectName() : QString();
    }
};

TEST_F(SettingsAndNotifications, EachChangeIsSavedAndMarked)
{
    openSettings();
    // A reference, not a copy: the expectations below read the new value after each click without
    // fetching the settings again.
    const Settings& settings = ui().controller().settings;
    EXPECT_EQ(ui().text("versionText"), "v1.0.15");
    EXPECT_EQ(ui().item("autostartRow")->property("label").toString(), "Start with the system");
    // The mark must be absent before the first change, or its later appearance would prove
    // nothing.
    EXPECT_FALSE(ui().item("savedMark"));

    // Copied before the click because settings changes underneath; comparing with the old value
    // keeps the check independent of the starting state.
    const bool minimize = settings.closeOnLaunch;
    ASSERT_TRUE(ui().click("closeOnLaunchSwitch"));
    EXPECT_EQ(settings.closeOnLaunch, !minimize);
    EXPECT_TRUE(ui().waitForItem("savedMark"));
    // The next line dereferences this path, so a store without a file has to end the test here.
    ASSERT_TRUE(ui().controller().settingsStore.file);
    std::ifstream file(*ui().controller().settingsStore.file);
    EXPECT_EQ(Json::parse(file)["closeOnLaunch"], !minimize);
    file.close();

    // Automatic updates are off until the player turns them on (and off again here).
    EXPECT_FALSE(settings.autoUpdate);
    // No wait stands between the click and reading the file, so the save must be finished when
    // click() returns. A new stream is opened to read the file's present contents.
    ASSERT_TRUE(ui().click("autoUpdateSwitch"));
    EXPECT_TRUE(settings.autoUpdate);
    std::ifstream updated(*ui().controller().settingsStore.file);
    EXPECT_EQ(Json::parse(updated)["autoUpdate"], true);
    ASSERT_TRUE(ui().click("autoUpdateSwitch"));
    EXPECT_FALSE(settings.autoUpdate);

    // The language menu: choosing the current entry again still saves.
    ASSERT_TRUE(ui().click("languageDropDown"));
    // The entry can be clicked only once the menu is open; its name is "dropDownEntry_" followed
    // by the language.
    ASSERT_TRUE(ui().waitForItem("dropDownEntry_English"));
    ASSERT_TRUE(ui().click("dropDownEntry_English"));
    ui().settle(200ms);
    EXPECT_FALSE(ui().item("dropDownMenu"));
    EXPECT_EQ(settings.language, "English");
    EXPECT_TRUE(ui().waitForItem("savedMark"));

    // The mark fades 1.4 s after the last change.
    EXPECT_TRUE(test::pumpUntil([&] { return !ui().item("savedMark"); }, 3s));
}

TEST_F(SettingsAndNotifications, BrowseTakesTheFolderTheDialogAnswers)
{
    test::TempDir bin;
    const std::filesystem::path tool = bin.path() / "zenity";
    std::ofstream(tool) << "#!/bin/sh\nprintf '%s\\n' '/srv/Shared Games'\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    // PATH holds nothing but the temporary folder, so a search for zenity can find only this
    // script.
    test::ScopedEnv path("PATH", bin.path().string());

    openSettings();
    ASSERT_TRUE(ui().click("browseInstallDir"));
    ASSERT_TRUE(test::pumpUntil([&] { return ui().text("folderPath") == "/srv/Shared Games"; }))
        << ui().text("folderPath").toStdString();
    EXPECT_EQ(ui().controller().settings.installDir, "/srv/Shared Games");
    EXPECT_TRUE(ui().waitForItem("savedMark"));
}

TEST_F(SettingsAndNotifications, TabReachesEveryControlInReadingOrderAndSpacePresses)
{
    openSettings();
    // Gives the first Tab a known starting point, whatever held the focus before.
    ui().window().contentItem()->forceActiveFocus();
    // The rail, the top bar, the card's rows, the footer.
    const QStringList expected = {"navGames", "navSettings", "navSignOut", "bell", "accountChip",
                                  "windowMinimize", "windowClose", "browseInstallDir", "languageDropDown",
                                  "closeOnLaunchSwitch", "autoUpdateSwitch", "autostartSwitch", "linkCommunity", "linkWebsite"};
    QStringList order;
    // Twenty presses bound the loop if the last link is never reached: 14 expected controls leave
    // room for six other stops.
    for (int i = 0; i < 20 && !order.contains("linkWebsite"); ++i)
        order << tab();
    // Stops outside the expected list are tolerated, but a missing, swapped or repeated control
    // still makes the lists differ. The failure message prints the unfiltered order.
    QStringList reached;
    for (const QString& name : order)
        if (expected.contains(name))
            reached << name;
    EXPECT_EQ(reached, expected) << order.join(", ").toStdString();

    // Space flips the switch and Return flips it back, so both keys are proven and the setting
    // ends as it began.
    ui().item("autostartSwitch")->forceActiveFocus();
    const bool before = ui().controller().settings.startWithWindows;
    QTest::keyClick(&ui().window(), Qt::Key_Space);
    test::pumpEvents();
    EXPECT_EQ(ui().controller().settings.startWithWindows, !before);
    QTest::keyClick(&ui().window(), Qt::Key_Return);
    test::pumpEvents();
    EXPECT_EQ(ui().controller().settings.startWithWindows, before);
}

TEST_F(SettingsAndNotifications, MarkAllReadClearsTheDotHereAndAtTheService)
{
    LauncherController& controller = ui().controller();
    // The notifications come in while events are pumped, so they are awaited before the dot is
    // looked for.
    ASSERT_TRUE(test::pumpUntil([&] { return !controller.notifications.empty(); }));
    ASSERT_TRUE(ui().waitForItem("unreadDot"));

    // The keyboard opens the drawer from the bell and Escape closes it.
    ui().item("bell")->forceActiveFocus();
    QTest::keyClick(&ui().window(), Qt::Key_Return);
    ASSERT_TRUE(ui().waitForItem("notificationsPanel"));
    QTest::keyClick(&ui().window(), Qt::Key_Escape);
    ui().settle(100ms);
    EXPECT_FALSE(ui().item("notificationsPanel"));
    // Closing with Escape must hand the focus back to the bell, so that a keyboard user goes on
    // from the same place.
    EXPECT_EQ(ui().window().activeFocusItem(), ui().item("bell"));

    ASSERT_TRUE(ui().click("bell"));
    ASSERT_TRUE(ui().waitForItem("notification_0"));
    EXPECT_FALSE(ui().item("noNotifications"));
    EXPECT_EQ(ui().text("notificationTime"), "20 minutes ago") << "the demo's newest notification";
    ASSERT_TRUE(ui().click("markAllRead"));
    ui().settle(100ms);
    EXPECT_FALSE(ui().item("notificationsPanel"));
    EXPECT_FALSE(ui().item("unreadDot"));
    for (const Notification& n : controller.notifications)
        EXPECT_TRUE(n.read) << n.title;

    // The service has them read too: a fresh fetch says so.
    ASSERT_TRUE(test::pumpUntil([&] {
        // Each poll makes a new fetch, because the service may not have taken in the change at the
        // first one. A failed fetch counts as "not yet" and is tried again.
        const auto fetched = test::await(controller.services.fetchNotifications());
        return fetched && std::all_of(fetched->begin(), fetched->end(), [](const Notification& n) { return n.read; });
    }));
}

TEST_F(SettingsAndNotifications, AnEmptyDrawerSaysSo)
{
    // Only the controller's own list is emptied; notify() then tells the interface to show the
    // change.
    ui().controller().notifications.clear();
    ui().controller().notify();
    ASSERT_TRUE(ui().click("bell"));
    ASSERT_TRUE(ui().waitForItem("noNotifications"));
    EXPECT_EQ(ui().text("noNotifications"), "No notifications yet");
    ASSERT_TRUE(ui().click("notificationsPanel", QPointF(20, 700))); // outside the panel
    ui().settle(100ms);
    EXPECT_FALSE(ui().item("notificationsPanel"));
}

} // namespace
} // namespace cvn
