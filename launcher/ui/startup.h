#pragma once
// The launcher's entry point, called by the host executable. Brings up the toolkit,
// makes sure this is the only running copy, prepares the window, loads local state,
// creates the controller, wires it to the window, autostart and sign-in, and starts
// the interface. Returns the process exit code when the event loop ends.

#include <functional>

class QQuickWindow;

namespace cvn {

// What a host adds around the launcher (the Windows host: its Win32 side); the Linux
// host adds nothing.
struct LauncherHost {
    // Once the application object exists, before the window is made.
    std::function<void()> applicationStarted;
    // With the window once it is made, before it is first shown.
    std::function<void(QQuickWindow&)> windowMade;
    // Written to standard error (with a line break) when the interface cannot be loaded;
    // the launcher then ends with exit code 1.
    const char* windowFailure = "The launcher window could not be created.";
};

int runLauncher(int argc, char** argv, const LauncherHost& host = {});

} // namespace cvn
