#include "ui/startup.h"

#include "app/host_resolver.h"
#include "app/launcher_core.h"
#include "app/session_manager.h"
#include "app/single_instance.h"
#include "app/window_manager.h"
#include "core/build_settings.h"
#include "core/debug_log.h"
#include "selfupdate/self_updater.h"
#include "ui/interface.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace cvn {
namespace {

// Everything start-up creates; lives until the process ends.
struct RunningLauncher {
    SingleInstance instance;
    QQmlApplicationEngine engine;
    std::unique_ptr<QuickWindowManager> window;
    std::unique_ptr<LauncherCore> core;
    std::unique_ptr<SelfUpdater> updater;
    SystemHostResolver resolver;
    std::unique_ptr<WindowEventListener> windowEvents;
};

QCoro::Task<void> startUp(RunningLauncher& launcher)
{
    WindowManager& window = *launcher.window;
    co_await prepareMainWindow(window);

    launcher.core = std::make_unique<LauncherCore>(); // install store, then the controller with its settings
    LauncherController& controller = launcher.core->controller();

    controller.startConnectivityWatch(launcher.resolver, buildSettings().probeHost);

    // The logon entry follows the loaded setting; later changes re-sync it through
    // the controller's settings hook that LauncherCore installed.
    launcher.core->autostart().request(controller.settings.startWithWindows);
    co_await launcher.core->autostart().settled();

    launcher.windowEvents = std::make_unique<WindowEventListener>(controller, window);
    window.setPreventClose(true);
    window.setListener(launcher.windowEvents.get());

    controller.hooks.minimizeWindow = [&window] { window.minimize(); };

    launcher.instance.listenForWake([&window] {
        debugOutput("single-instance: woken by another copy");
        showMainWindow(window);
    });

    // Sign-in renewal, sign-out clean-up, the boot load and the stored-session
    // question were wired by LauncherCore; the one vault read starts now, and the boot
    // load and the start-up screen share it.
    launcher.core->session().startStoredTokenRead();

    launcher.updater = std::make_unique<SelfUpdater>(
        launcher.core->api(), SelfUpdaterConfig::fromBuildSettings(launcher.core->dataFolder()));
    InterfaceContext ui;
    ui.controller = &controller;
    ui.session = &launcher.core->session();
    ui.play = &launcher.core->play();
    ui.updater = launcher.updater.get(); // the start-up screen checks for updates, then runs the boot load
    ui.minimizeWindow = [&window] { window.minimize(); };
    ui.closeWindow = [&window] { window.close(); }; // the close event ends the launcher
    registerInterface(launcher.engine, std::move(ui));
    launcher.window->window()->setProperty("started", true);
    debugOutput("startup: interface started");
}

} // namespace

int runLauncher(int argc, char** argv, const LauncherHost& host)
{
    installStartupDebugSink();
    QGuiApplication app(argc, argv);
    if (host.applicationStarted)
        host.applicationStarted();
    // Errors while building or drawing the interface go to the console (Qt's default
    // message handler); nothing here stops the process for them.

    auto launcher = std::make_unique<RunningLauncher>();
    if (launcher->instance.claim() == SingleInstance::Claim::AnotherIsRunning)
        return 0;

    launcher->engine.load(QUrl(QStringLiteral("qrc:/Cvn/Launcher/ui/qml/Main.qml")));
    auto* quickWindow = launcher->engine.rootObjects().isEmpty()
                            ? nullptr
                            : qobject_cast<QQuickWindow*>(launcher->engine.rootObjects().first());
    if (!quickWindow) {
        std::fprintf(stderr, "%s\n", host.windowFailure);
        return 1;
    }
    if (host.windowMade)
        host.windowMade(*quickWindow);
    launcher->window = std::make_unique<QuickWindowManager>(quickWindow);

    (void)startUp(*launcher); // event-driven from here on
    const int code = app.exec();
    // The window is gone; end without unwinding the controller's pending work.
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace cvn
