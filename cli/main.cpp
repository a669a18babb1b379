// cvn: the launcher's command-line face. It runs the same core as the window
// (settings, controller, later sign-in and installs) without an interface.
#include "cli/commands.h"

#include "core/build_settings.h"
#include "core/debug_log.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The caller picks the stream: standard output when help was asked for, standard error after a
// mistake, so that redirected output stays free of it.
void printUsage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: cvn --version\n"
                 "       cvn settings\n"
                 "       cvn settings set NAME VALUE\n"
                 "       cvn login --email EMAIL [--no-remember]   (password on standard input)\n"
                 "       cvn logout\n"
                 "       cvn whoami\n"
                 "       cvn games [--json]\n"
                 "       cvn status\n"
                 "       cvn uninstall GAME [--yes]\n"
                 "       cvn play GAME\n"

                 "       cvn install GAME [--dir FOLDER] [--limit MB_PER_SECOND] [--wait]\n"
                 "       cvn update --all\n"
                 "       cvn repair GAME\n"
                 "       cvn move GAME FOLDER\n"
                 "       cvn cancel\n");
}

} // namespace

int main(int argc, char** argv)
{
    cvn::installStartupDebugSink();
    // Has to exist before a command runs, because their event loops and timers need an application
    // object. It lives until main returns.
    QCoreApplication app(argc, argv);
    // Copied after the application object is built, since Qt may take options of its own out of
    // argc and argv. The program's name is left out.
    std::vector<std::string> args(argv + 1, argv + argc);
    // Guards each args[0] below, and the begin() + 1 that forms rest.
    if (args.empty()) {
        printUsage(stderr);
        return cvn::cli::kUsageError;
    }
    if (args[0] == "--version") {
        std::printf("cvn %s\n", cvn::launcherVersion().c_str());
        return 0;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        printUsage(stdout);
        return 0;
    }
    // A command gets its arguments without its own name: "cvn move GAME FOLDER" passes GAME and
    // FOLDER. Checking their number is left to the command, as playCommand does.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Names must match exactly, case included, and what the command returns becomes the exit code
    // of the process.
    if (args[0] == "settings")
        return cvn::cli::settingsCommand(rest);
    if (args[0] == "login")
        return cvn::cli::loginCommand(rest);
    if (args[0] == "logout")
        return cvn::cli::logoutCommand(rest);
    if (args[0] == "whoami")
        return cvn::cli::whoamiCommand(rest);
    if (args[0] == "games")
        return cvn::cli::gamesCommand(rest);
    if (args[0] == "status")
        return cvn::cli::statusCommand(rest);
    if (args[0] == "uninstall")
        return cvn::cli::uninstallCommand(rest);
    if (args[0] == "play")
        return cvn::cli::playCommand(rest);
    if (args[0] == "install")
        return cvn::cli::installCommand(rest);
    if (args[0] == "update")
        return cvn::cli::updateCommand(rest);
    if (args[0] == "repair")
        return cvn::cli::repairCommand(rest);
    if (args[0] == "move")
        return cvn::cli::moveCommand(rest);
    if (args[0] == "cancel")
        return cvn::cli::cancelCommand(rest);
    // Misspelled options such as "--Version" end up here too, as the first argument is compared as
    // plain text.
    std::fprintf(stderr, "cvn: unknown command \"%s\"\n", args[0].c_str());
    printUsage(stderr);
    return cvn::cli::kUsageError;
}
