/*
 * Connects the C++ view models to QML. registerInterface stores the caller's context in one global
 * object, fills its gaps from the controller and the play wiring, and then registers singletons
 * and types. The order matters: the context must be complete before Shell is built from it, and
 * registration must precede the loading of QML that uses the module. Objects that QML creates
 * itself get no constructor arguments, so interfaceContext() gives them access to the same object.
 */
#include "ui/interface.h"

#include "app/folder_chooser.h"
#include "app/launcher_controller.h"
#include "app/play_wiring.h"
#include "core/debug_log.h"
#include "ui/items/rounded_picture.h"
#include "ui/items/soft_shadow.h"
#include "ui/models/alert_model.h"
#include "ui/models/game_page_model.h"
#include "ui/models/game_settings_model.h"
#include "ui/models/install_dialog_model.h"
#include "ui/models/library_model.h"
#include "ui/models/notifications_model.h"
#include "ui/models/router.h"
#include "ui/models/settings_model.h"
#include "ui/models/shell_model.h"
#include "ui/models/sign_in_form.h"
#include "ui/models/toast_model.h"
#include "ui/theme/theme_object.h"

#include <QQmlEngine>

namespace cvn {
namespace {

// One per process: a later registerInterface() call replaces it. Until the first call its pointers
// are null.
InterfaceContext g_context;

// What the context reads from the controller unless the caller gave its own: the
// failure dialog's Retry, the queue and the pre-launch check from play,
// and the system's folder chooser.
void fillControllerDefaults(InterfaceContext& context)
{
    // The lambdas copy this pointer rather than refer to the context, so they stay valid when the
    // context is moved, but the controller must outlive them.
    LauncherController* controller = context.controller;
    if (!context.retryDownload)
        context.retryDownload = [controller] {
            // Tested on each call, so the service may be set after registration; without it Retry
            // does nothing.
            if (controller->services.resumeJobIfPaused)
                controller->services.resumeJobIfPaused();
        };
    if (!context.playQueue)
        context.playQueue = [controller](const std::string& gameId) -> std::optional<QueueState> {
            // Looked up on each call, so the answer follows the controller's current queue, and
            // the caller receives a copy.
            const auto place = controller->queueStates.find(gameId);
            if (place == controller->queueStates.end())
                return std::nullopt;
            return place->second;
        };
    // Without play, leaveQueue and fileCheckFraction stay empty unless the caller gave them, and
    // calling an empty std::function throws.
    if (PlayWiring* play = context.play) {
        if (!context.leaveQueue)
            context.leaveQueue = [play](const std::string& gameId) { (void)play->leaveQueue(gameId); };
        if (!context.fileCheckFraction)
            context.fileCheckFraction = [play]() -> std::optional<double> {
                const CheckProgress& progress = play->checkProgress();
                // No token means no check to report on, which differs from a check at fraction 0.
                if (!progress.token)
                    return std::nullopt;
                return progress.fraction;
            };
    }
    if (!context.pickFolder)
        context.pickFolder = [](std::string initialPath) { return pickFolder(std::move(initialPath)); };
}

} // namespace

InterfaceContext& interfaceContext()
{
    return g_context;
}

void registerInterface(QQmlEngine& engine, InterfaceContext context)
{
    // A missing font is only logged; the interface still comes up.
    if (!loadBundledFonts())
        debugOutput("interface: a bundled font could not be loaded");
    g_context = std::move(context);
    fillControllerDefaults(g_context);
    // Must come before the registrations: Router is registered from this pointer, and ShellModel
    // receives the context with it already set.
    if (!g_context.router)
        g_context.router = new Router(*g_context.controller, &engine);

    constexpr const char* uri = "Cvn.Ui";
    qmlRegisterSingletonInstance(uri, 1, 0, "Theme", new ThemeObject(&engine));
    qmlRegisterSingletonInstance(uri, 1, 0, "Router", g_context.router);
    qmlRegisterSingletonInstance(uri, 1, 0, "Shell", new ShellModel(g_context, &engine));
    // Unlike the singleton instances above, these are created anew for each use in QML, which
    // needs a default constructor.
    qmlRegisterType<SignInForm>(uri, 1, 0, "SignInForm");
    qmlRegisterType<LibraryModel>(uri, 1, 0, "LibraryModel");
    qmlRegisterType<ToastModel>(uri, 1, 0, "ToastModel");
    qmlRegisterType<AlertModel>(uri, 1, 0, "AlertModel");
    qmlRegisterType<GamePageModel>(uri, 1, 0, "GamePageModel");
    qmlRegisterType<InstallDialogModel>(uri, 1, 0, "InstallDialogModel");
    qmlRegisterType<GameSettingsModel>(uri, 1, 0, "GameSettingsModel");
    qmlRegisterType<SettingsModel>(uri, 1, 0, "SettingsModel");
    qmlRegisterType<NotificationsModel>(uri, 1, 0, "NotificationsModel");
    qmlRegisterType<RoundedPicture>(uri, 1, 0, "RoundedPicture");
    qmlRegisterType<SoftShadow>(uri, 1, 0, "SoftShadow");
}

} // namespace cvn
