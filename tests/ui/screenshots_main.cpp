// Renders the interface's states to PNG files for review. Starts its own `cvn-service
// --demo`.
//   ui_screenshots <output folder>: the start-up screen (logo, checking, up to date),
//     the sign-in screen (empty, with field errors, with a form error), the library (loading,
//     unreachable, loaded, with a download running), the account menu, the About box,
//     every toast kind, the three alert dialogs, a game location with its rail tile,
//     the not-found page, the settings screen with its saved mark and language menu,
//     the notifications drawer full and empty, and the game page in every state
//     (tests/ui/game_page_shots.h).
//   ui_screenshots --startup offline|update|required-update <output folder>: the
//     start-up screen when the service cannot be reached, or offers an optional or a
//     required launcher update. The screen shows once per process, hence one run each.
#include "game_page_shots.h"
#include "launcher_window.h"

#include "app/launcher_controller.h"
#include "app/old_copy_offer.h"
#include "app/toast.h"
#include "core/clock.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"
#include "ui/interface_context.h"
#include "ui/models/alert_model.h"
#include "ui/models/router.h"

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>

using namespace cvn;
using namespace std::chrono_literals;

namespace {

int g_failures = 0;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "screenshots: %s\n", what);
        ++g_failures;
    }
}

void save(test::LauncherWindow& ui, const std::filesystem::path& out, const char* name,
          std::chrono::milliseconds wait = 500ms)
{
    ui.settle(wait);
    const std::string path = (out / name).string();
    check(ui.grab().save(QString::fromStdString(path)), name);
    std::printf("%s\n", path.c_str());
}

void shootStartup(test::LauncherWindow& ui, const std::filesystem::path& out, const QString& mode)
{
    const QString expected = mode == "offline"  ? "Connection Failed"
                             : mode == "update" ? "A new launcher is available"
                                                : "A new launcher is required";
    check(test::pumpUntil([&] { return ui.text("startupStatus") == expected; }), "start-up status");
    const std::string name = "00-startup-" + mode.toStdString() + ".png";
    save(ui, out, name.c_str(), 900ms);
}

// The settings screen (saved mark, language menu) and the bell's drawer, full and
// empty. Leaves the launcher on the library.
void shootSettingsAndNotifications(test::LauncherWindow& ui, const std::filesystem::path& out)
{
    LauncherController& controller = ui.controller();
    interfaceContext().router->navigate("/settings");
    check(ui.waitForItem("settingsScreen"), "settings screen");
    // Off and on again: the switch shows on, and the mark is up.
    ui.click("closeOnLaunchSwitch");
    ui.click("closeOnLaunchSwitch");
    save(ui, out, "40-settings-saved.png", 300ms);
    ui.click("languageDropDown");
    save(ui, out, "41-settings-language-menu.png", 300ms);
    ui.click("dropDownEntry_English");

    // The demo's notifications, a long title and one old enough to show its date.
    check(test::pumpUntil([&] { return !controller.notifications.empty(); }), "notifications");
    const std::vector<Notification> fetched = controller.notifications;
    Notification longTitle;
    longTitle.kind = "reward";
    longTitle.title = "Season of Cinders: your Ember rank III reward crate is waiting in the armoury";
    longTitle.createdAt = cvn::clock().now() - std::chrono::hours(5);
    Notification old;
    old.title = "Welcome to Halvora Games";
    old.createdAt = cvn::clock().now() - std::chrono::hours(24 * 12);
    old.read = true;
    controller.notifications.insert(controller.notifications.begin() + 1, longTitle);
    controller.notifications.push_back(old);
    controller.notify();
    ui.click("bell");
    save(ui, out, "42-notifications.png");
    ui.click("notificationsPanel", QPointF(20, 700));
    controller.notifications.clear();
    controller.notify();
    ui.click("bell");
    save(ui, out, "43-notifications-empty.png");
    ui.click("notificationsPanel", QPointF(20, 700));
    controller.notifications = fetched;
    controller.notify();
    interfaceContext().router->navigate("/library");
    ui.settle();
}

void shootEverything(test::LauncherWindow& ui, const std::filesystem::path& out)
{
    LauncherController& controller = ui.controller();
    const auto shot = [&](const char* name, std::chrono::milliseconds wait = 500ms) { save(ui, out, name, wait); };

    shot("00a-startup-logo.png", 1400ms);
    check(ui.waitForStartupArea("statusVisible") && ui.text("startupStatus") == "Checking for updates…", "checking");
    shot("00b-startup-checking.png", 0ms);
    check(test::pumpUntil([&] { return ui.text("startupStatus") == "Up to date"; }), "start-up status");
    shot("00c-startup-up-to-date.png", 300ms);
    check(ui.waitForItem("signInButton"), "sign-in screen");
    shot("01-sign-in.png");
    ui.click("signInButton");
    shot("02-sign-in-field-errors.png");
    ui.setText("emailField", "player@example.com");
    ui.setText("passwordField", "wrong-password");
    ui.click("signInButton");
    check(test::pumpUntil([&] { return !ui.text("formError").isEmpty(); }), "form error");
    shot("03-sign-in-form-error.png");

    ui.setText("passwordField", "play-demo-1");
    ui.click("signInButton");
    check(ui.waitForItem("libraryScreen"), "library");
    check(ui.waitForItem("gameCard_emberfall"), "library cards");
    shot("04-library.png", 900ms);
    // A download as the install layer reports it: the top bar's pill, the rail's badge
    // and the card's progress badge.
    controller.currentJob = DownloadJob{};
    controller.currentJob->gameId = "emberfall";
    controller.currentJob->percent = 41.6;
    controller.notify();
    shot("04b-library-downloading.png");
    controller.currentJob.reset();
    controller.notify();

    const std::vector<GameRecord> games = controller.games;
    controller.games.clear();
    controller.notify();
    shot("05-library-loading.png");
    controller.catalogueUnavailable = true;
    controller.notify();
    shot("06-library-unreachable.png");
    controller.games = games;
    controller.catalogueUnavailable = false;
    controller.notify();
    ui.settle();

    ui.click("accountChip");
    shot("07-account-popover.png");
    ui.click("accountPopover", QPointF(20, 700));
    ui.click("launcherIcon");
    shot("08-about.png");
    ui.click("aboutClose");

    controller.toastSuccess("Emberfall is ready", "Installed 24.6 GB in 3 min.");
    controller.toastError("Download failed", "The connection dropped. The launcher will retry.", [] {});
    controller.toastInfo("Notice", "Servers restart at 04:00 UTC.");
    controller.hooks.showToast(offlineBanner());
    shot("09-toasts.png", 700ms);
    controller.dismissToast("offline");
    ui.settle(5500ms);
    offerOldCopyRemoval(controller, OldCopy{"emberfall", "Emberfall", "/home/player/CorvaneGames/Emberfall", "Emberfall"});
    shot("09b-toast-old-copy.png", 700ms);
    controller.dismissToast("old-copy:emberfall");
    ui.settle(600ms);

    controller.hooks.showDownloadFailed("emberfall", std::string("write failed: Data/pak03.bin (No space left on device)"));
    shot("10-alert-download-failed.png");
    ui.click("alert_close");

    QQuickItem* layer = ui.item("toastLayer");
    auto* alerts = layer ? layer->findChild<AlertModel*>() : nullptr;
    check(alerts != nullptr, "alert model");
    if (alerts) {
        controller.gameBans["emberfall"] = BanState{std::string("Exploiting a duplication bug"), std::string("2027-03-05T12:00:00Z")};
        alerts->showGameBan("emberfall");
        shot("11-alert-game-banned.png");
        ui.click("alert_backToLibrary");
    }

    Router& router = *interfaceContext().router;
    router.navigate("/game/emberfall");
    shot("12-game-location-rail-tile.png");
    router.navigate("/nowhere");
    shot("13-not-found.png");
    router.navigate("/library");
    ui.settle();
    shootSettingsAndNotifications(ui, out);

    test::shootGamePages(ui, [&](const char* name) { shot(name); }, check);
    ui.settle();

    controller.hooks.showAccountBan(BanState{std::nullopt, std::nullopt});
    shot("14-alert-account-suspended.png");
    ui.click("alert_appeal");
    shot("15-alert-account-suspended-appeal.png");
    ui.click("alert_signOut");
    check(ui.waitForItem("signInScreen"), "signed out");
    shot("16-signed-out.png");

}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const bool startupOnly = arguments.size() == 3 && arguments[0] == "--startup";
    if (arguments.size() != 1 && !startupOnly) {
        std::fprintf(stderr, "usage: ui_screenshots [--startup offline|update|required-update] <output folder>\n");
        return 2;
    }
    const std::filesystem::path out = arguments.back().toStdString();
    std::filesystem::create_directories(out);

    test::TempDir root;
    test::ServiceProcess service(CVN_SERVICE_BIN);
    if (!service.running()) {
        std::fprintf(stderr, "screenshots: cvn-service did not start\n");
        return 1;
    }
    if (startupOnly) {
        const QString mode = arguments[1];
        if (mode == "offline")
            service.stop();
        else if (mode == "update" || mode == "required-update")
            check(service.admin(test::unreachableInstallerOffer(service, mode == "required-update")), "launcher offer");
        else {
            std::fprintf(stderr, "screenshots: no start-up state called %s\n", qPrintable(mode));
            return 2;
        }
        test::LauncherWindow ui(service, root.path());
        shootStartup(ui, out, mode);
    } else {
        test::LauncherWindow ui(service, root.path());
        shootEverything(ui, out);
    }
    std::printf("screenshots: %d problem(s)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
