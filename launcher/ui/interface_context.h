#pragma once
// What the interface's view models work with: the controller, the session, the
// window operations and the router. Start-up (or a UI test) builds one with
// registerInterface(); view models that QML creates per screen read it through
// interfaceContext().

#include "ui/rules/play_queue_view.h"

#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

class LauncherController;
class PlayWiring;
class Router;
class SelfUpdater;
class SessionManager;

struct InterfaceContext {
    LauncherController* controller = nullptr;
    SessionManager* session = nullptr;
    // The launcher's own updater; without one the sign-in screen opens without the
    // start-up screen (tests start the boot load themselves).
    SelfUpdater* updater = nullptr;
    Router* router = nullptr;
    // Play: the queue places and "Leave queue", the pre-launch check's progress.
    PlayWiring* play = nullptr;
    std::function<void()> minimizeWindow;
    std::function<void()> closeWindow;   // closing the window ends the launcher
    // Retries the active download (the download-failure dialog's "Retry").
    std::function<void()> retryDownload;
    // Opens the "Banned from this game" dialog; set by the shell's alert layer while
    // it exists.
    std::function<void(const std::string& gameId)> showGameBan;
    // A game's place in a full server's queue; none while not queued. leaveQueue
    // drops the place. Read from play unless the caller gave its own.
    std::function<std::optional<QueueState>(const std::string& gameId)> playQueue;
    std::function<void(const std::string& gameId)> leaveQueue;
    // The pre-launch file check's progress (0…1) while one runs and reports it.
    std::function<std::optional<double>()> fileCheckFraction;
    // The folder chooser; registerInterface() sets the system's own when none is given
    // (tests answer without a dialog).
    std::function<QCoro::Task<std::optional<std::string>>(std::string initialPath)> pickFolder;
};

// The context in force; registerInterface() sets it.
InterfaceContext& interfaceContext();

} // namespace cvn
