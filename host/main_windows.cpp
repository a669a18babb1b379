// The Windows host: a console for its output when started from one (or under a
// debugger), COM for the window's thread, the command line as UTF-8 arguments, then
// the launcher library, which owns the window; the Win32 side of that window comes in
// through host_window_events.
#include "host/windows/host_window_events.h"
#include "platform/windows/com_apartment.h"
#include "platform/windows/entry_arguments.h"
#include "platform/windows/host_console.h"
#include "ui/startup.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    cvn::platform::attachOrOpenConsole();
    const cvn::platform::ComApartment com;

    // Qt takes a program name before the arguments.
    std::vector<std::string> arguments = cvn::platform::entryArguments(::GetCommandLineW());
    arguments.insert(arguments.begin(), "cvn_launcher");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    cvn::LauncherHost host;
    host.applicationStarted = cvn::host::installHostWindowEvents;
    host.windowMade = cvn::host::prepareHostWindow;
    host.windowFailure = "Failed to create view controller.";
    return cvn::runLauncher(static_cast<int>(arguments.size()), argv.data(), host);
}
