/*
 * Prints the settings, or changes one by name and prints the result. The change is made on a copy,
 * checked there, and then handed to the controller whole.
 */
#include "cli/commands.h"

#include "app/launcher_core.h"
#include "cli/command_line_options.h"
#include "install/download_limit.h"

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace cvn::cli {
namespace {

void printSettings(const Settings& s)
{
    std::printf("installDir %s\n", s.installDir.c_str());
    std::printf("language %s\n", s.language.c_str());
    std::printf("startWithWindows %s\n", s.startWithWindows ? "true" : "false");
    std::printf("closeOnLaunch %s\n", s.closeOnLaunch ? "true" : "false");
    std::printf("downloadLimit %s\n", downloadLimitValueText(s.downloadLimit).c_str());
    std::printf("autoUpdate %s\n", s.autoUpdate ? "true" : "false");
}

} // namespace

int settingsCommand(const std::vector<std::string>& args)
{
    LauncherCore core(commandLineOptions());
    LauncherController& controller = core.controller();
    if (args.empty()) {
        printSettings(controller.settings);
        return 0;
    }
    if (args.size() != 3 || args[0] != "set") {
        std::fprintf(stderr, "usage: cvn settings set NAME VALUE\n");
        return kUsageError;
    }
    // Working on a copy means that a refused name or value leaves the controller's settings as
    // they were.
    Settings changed = controller.settings;
    if (const std::string error = setSettingByName(changed, args[1], args[2]); !error.empty()) {
        std::fprintf(stderr, "cvn: %s\n", error.c_str());
        return kUsageError;
    }
    if (args[1] == "downloadLimit") {
        // The value has already been accepted here, so this text is a warning: it goes to stderr
        // and the change still goes through.
        if (const std::string why = downloadLimitFromText(args[2]).error; !why.empty())
            std::fprintf(stderr, "cvn: %s\n", why.c_str());
    }
    if (!core.dataFolder())
        std::fprintf(stderr, "cvn: no data folder (HOME is not set); the change lasts for this run only\n");
    controller.updateSettings([&](Settings& s) { s = changed; });
    // The start-at-logon entry is changed on a worker. Waiting keeps the core alive and the
    // process running until the requests made so far are applied.
    QCoro::waitFor(core.autostart().settled());
    printSettings(controller.settings);
    return 0;
}

} // namespace cvn::cli
