/*
 * Runs the settings screen and the notification drawer against a real controller whose settings
 * file lives in a temporary folder. A change goes from the model into the controller's settings,
 * to the file and to a hook, and then shows a "saved" mark for a limited time or an error toast.
 * Time moves only when a test advances the manual clock. Browsing for a folder starts a small
 * script in place of the system dialog and returns through a worker and the event loop, so those
 * tests must wait for it.
 */
#include "app/launcher_controller.h"
#include "core/json.h"
#include "core/manual_clock.h"
#include "core/worker_pool.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"
#include "ui/interface_context.h"
#include "ui/models/notifications_model.h"
#include "ui/models/settings_model.h"
#include "ui/theme/theme_object.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// A controller with its settings file in a temporary data folder, on a manual clock.
class ScreenModelTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, not as listed here, so the manual clock is
    // in use before the controller exists. The context only points at the controller and is
    // declared after it, so it is destroyed first.
    ScreenModelTest() : use(clock), controller({}, InstallStore{}, dir.path()) { context.controller = &controller; }

    Json settingsFile() const
    {
        // Reads the file afresh on each call, so the tests compare what was really written and not
        // the values in memory. The store must have a file path set.
        std::ifstream in(*controller.settingsStore.file);
        return Json::parse(in);
    }

    // A stand-in for the folder dialog on an otherwise empty PATH: prints output,
    // exits with exitCode.
    void installFolderDialog(const std::string& output, int exitCode)
    {
        const std::filesystem::path tool = bin.path() / "zenity";
        // The output sits in single quotes, which keeps the space in "/srv/My Games" but means it
        // must not contain a single quote itself. The temporary stream closes the file at the end
        // of this statement, before anything can run it.
        std::ofstream(tool) << "#!/bin/sh\nprintf '%s\\n' '" << output << "'\nexit " << exitCode << "\n";
        // Without the execute permission the script could not be started as a program.
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    }

    // Lets the dialog's worker finish and the waiting coroutine move on.
    static void finishDialog()
    {
        // The order matters: pumping events first could find no result to deliver yet.
        workerPool().waitForDone();
        test::pumpEvents();
    }

    ManualClock clock;
    ScopedClock use;
    test::TempDir dir;
    test::TempDir bin;
    // PATH holds nothing but the bin folder, so a dialog tool installed on the machine cannot be
    // found in place of the script.
    test::ScopedEnv path{"PATH", bin.path().string()};
    LauncherController controller;
    InterfaceContext context;
};

TEST_F(ScreenModelTest, EveryChangeIsSavedAndMarkedUntilOnePointFourSecondsAfterTheLast)
{
    SettingsModel settings(context, nullptr);
    EXPECT_FALSE(settings.savedShown());
    settings.toggleCloseOnLaunch();
    EXPECT_TRUE(settings.savedShown());
    EXPECT_FALSE(settings.closeOnLaunch());
    EXPECT_EQ(settingsFile()["closeOnLaunch"], false);

    clock.advance(1000ms);
    // The first mark would end 400 ms from here. Staying until 1399 ms and going at 1400 ms proves
    // that this change started the time anew.
    settings.chooseLanguage("English"); // the same language again still saves and marks
    EXPECT_TRUE(settings.savedShown());
    clock.advance(1399ms);
    EXPECT_TRUE(settings.savedShown()) << "the second change restarted the mark's time";
    clock.advance(1ms);
    EXPECT_FALSE(settings.savedShown());
    // The first change must not leave its own timer behind.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ScreenModelTest, AChangeTheFileRefusesIsReportedNotMarked)
{
    std::vector<Toast> toasts;
    controller.hooks.showToast = [&](const Toast& toast) { toasts.push_back(toast); };
    SettingsModel settings(context, nullptr);
    settings.toggleCloseOnLaunch();
    ASSERT_TRUE(settings.savedShown());

    // A plain file where the settings folder should be: nothing can be written.
    std::ofstream(dir / "blocker") << "x";
    // A plain file cannot contain anything, so creating "settings.json" below it fails.
    controller.settingsStore.file = dir / "blocker" / "settings.json";
    settings.toggleCloseOnLaunch();
    EXPECT_FALSE(settings.savedShown()) << "an earlier change's mark does not vouch for this one";
    // Two toggles bring the value back to true in memory, although the second never reached the
    // file.
    EXPECT_TRUE(settings.closeOnLaunch()) << "the change still applies";
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, "error");
    EXPECT_EQ(toasts[0].title, SettingsModel::kNotSavedTitle);
    // The clock has not moved since the first change, so its timer must have been cancelled along
    // with the mark.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ScreenModelTest, AutostartSwitchHandsTheNewValueToTheSettingsHook)
{
    std::vector<bool> applied;
    // Records one value per call, which shows that each toggle reaches the hook once and in order.
    controller.hooks.onSettingsChanged = [&](const Settings& s) { applied.push_back(s.startWithWindows); };
    SettingsModel settings(context, nullptr);
    settings.toggleStartWithSystem();
    settings.toggleStartWithSystem();
    EXPECT_EQ(applied, (std::vector<bool>{true, false}));
    EXPECT_EQ(settingsFile()["startWithWindows"], false);
}

TEST_F(ScreenModelTest, LanguageMenuMarksTheCurrentEntry)
{
    SettingsModel settings(context, nullptr);
    const QVariantMap english = settings.languages().at(0).toMap();
    EXPECT_EQ(english["text"].toString(), "English");
    EXPECT_EQ(english["colour"].value<QColor>(), toQColor(palette::kAccent));
    EXPECT_TRUE(english["bold"].toBool());
    // The value is put straight into the controller, so notify() has to be called by hand.
    // "Deutsch" is not in the menu: the model still reports it, and the English entry merely loses
    // its bold.
    controller.settings.language = "Deutsch"; // written by a newer launcher
    controller.notify();
    EXPECT_EQ(settings.language(), "Deutsch");
    EXPECT_FALSE(settings.languages().at(0).toMap()["bold"].toBool());
}

TEST_F(ScreenModelTest, BrowseStoresTheChosenFolderExactly)
{
    installFolderDialog("/srv/My Games", 0);
    SettingsModel settings(context, nullptr);
    settings.browse();
    // The answer arrives later from a worker, so the events are pumped until the folder changes or
    // the wait gives up.
    ASSERT_TRUE(test::pumpUntil([&] { return settings.installDir() == "/srv/My Games"; }))
        << settings.installDir().toStdString();
    EXPECT_EQ(settingsFile()["installDir"], "/srv/My Games") << "no game folder is appended";
    EXPECT_TRUE(settings.savedShown());
}

TEST_F(ScreenModelTest, CancelledBrowseOrAGoneScreenChangesNothing)
{
    const std::string before = controller.settings.installDir;
    installFolderDialog("", 1); // cancelled
    SettingsModel settings(context, nullptr);
    settings.browse();
    finishDialog();
    EXPECT_EQ(controller.settings.installDir, before);
    EXPECT_FALSE(settings.savedShown());

    installFolderDialog("/srv/Elsewhere", 0);
    // Held by pointer so that the screen can be destroyed while its dialog is still open.
    auto leaving = std::make_unique<SettingsModel>(context, nullptr);
    leaving->browse();
    leaving.reset();
    // The late answer must get its chance to arrive after the screen is gone; otherwise an
    // unchanged folder would prove nothing.
    finishDialog();
    EXPECT_EQ(controller.settings.installDir, before);
}

Notification notification(std::int64_t id, const std::string& kind, bool read, WallTime createdAt)
{
    Notification n;
    n.id = id;
    n.kind = kind;
    // The id is part of the title, so a row can be traced back to its notification.
    n.title = "Title " + std::to_string(id);
    n.read = read;
    n.createdAt = createdAt;
    return n;
}

TEST_F(ScreenModelTest, DrawerRowsAreTakenInListOrderWhenItOpens)
{
    const WallTime now = clock.now();
    // The second one has a kind without an icon of its own, so it gets the bell, and its 30 hours
    // fall between 24 and 48, which reads "Yesterday".
    controller.notifications = {notification(7, "reward", false, now - 5min),
                                notification(3, "something-new", true, now - 30h)};
    NotificationsModel drawer(context, nullptr);
    ASSERT_EQ(drawer.rowCount(), 2);
    const auto at = [&](int row, NotificationsModel::Role role) { return drawer.data(drawer.index(row), role); };
    EXPECT_EQ(at(0, NotificationsModel::TitleRole).toString(), "Title 7");
    EXPECT_EQ(at(0, NotificationsModel::IconRole).toString(), "gift");
    EXPECT_TRUE(at(0, NotificationsModel::BoldRole).toBool());
    EXPECT_EQ(at(0, NotificationsModel::TimeRole).toString(), "5 minutes ago");
    EXPECT_EQ(at(1, NotificationsModel::IconRole).toString(), "bell");
    EXPECT_EQ(at(1, NotificationsModel::IconColourRole).value<QColor>(), toQColor(palette::kTextSecondary));
    EXPECT_EQ(at(1, NotificationsModel::TimeRole).toString(), "Yesterday");

    // Arrivals while open wait for the next opening.
    controller.notifications.push_back(notification(9, "download", false, now));
    controller.notify();
    EXPECT_EQ(drawer.rowCount(), 2);
    // A drawer built now copies all three, while the open one keeps its two rows.
    EXPECT_EQ(NotificationsModel(context, nullptr).rowCount(), 3);
}

TEST_F(ScreenModelTest, MarkAllReadAsksTheServiceEvenWithNothingToMark)
{
    int requests = 0;
    // Counts the calls in place of the real service. The list is empty here, and one request is
    // still expected.
    controller.services.markAllNotificationsRead = [&] { ++requests; };
    NotificationsModel drawer(context, nullptr);
    EXPECT_TRUE(drawer.empty());
    drawer.markAllRead();
    EXPECT_EQ(requests, 1);
}

} // namespace
} // namespace cvn
