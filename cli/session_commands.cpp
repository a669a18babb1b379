/*
 * Signs the player in and out and tells who is signed in, each as one run of a fresh launcher
 * core. Arguments are checked before the core is built, so a malformed call touches no session.
 * The session manager does the work while QCoro::waitFor blocks, and the results are read back
 * from its answer or from the controller's user. Exit codes carry the outcome for scripts, and the
 * password comes from standard input so that it never stands in the argument list.
 */
#include "cli/commands.h"

#include "app/launcher_core.h"
#include "app/session_manager.h"
#include "cli/command_line_options.h"

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <iostream>
#include <string>

#ifndef _WIN32
#include <termios.h>
#include <unistd.h>
#endif

namespace cvn::cli {
namespace {

// One line from standard input, without echo when it is a terminal.
std::string readPassword()
{
    std::string password;
#ifndef _WIN32
    termios saved{};
    // tcgetattr is asked only for a terminal, and saved is used later only if it succeeded. Piped
    // input gets no prompt.
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        // The prompt goes to stderr, so redirected standard output holds only the result.
        std::fprintf(stderr, "Password: ");
        termios quiet = saved;
        // Only echo is switched off; line editing such as backspace keeps working.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::getline(std::cin, password);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter key was not echoed either, so the cursor is still on the prompt's line.
        std::fprintf(stderr, "\n");
    }
#else
    std::getline(std::cin, password);
#endif
    // Input with Windows line ends arrives as "abc\r" because getline removes only the "\n". The
    // empty check comes first since back() needs a character.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return password;
}

} // namespace

int loginCommand(const std::vector<std::string>& args)
{
    std::string email;
    bool remember = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing --email without a value fails this test and ends in the usage branch. The ++i
        // consumes the value, so it is not read as an option itself.
        if (args[i] == "--email" && i + 1 < args.size())
            email = args[++i];
        else if (args[i] == "--no-remember")
            remember = false;
        else {
            std::fprintf(stderr, "usage: cvn login --email EMAIL [--no-remember]  (password on standard input)\n");
            return kUsageError;
        }
    }
    LauncherCore core(commandLineOptions());
    const std::string password = readPassword();
    const SignInOutcome outcome = QCoro::waitFor(core.session().signIn(email, password, remember));
    // More than one of these texts may be set, so each one that is filled gets its own line.
    for (const std::string* text : {&outcome.emailError, &outcome.passwordError, &outcome.errorText})
        if (!text->empty())
            std::fprintf(stderr, "%s\n", text->c_str());
    if (!outcome.signedIn)
        return kFailed;
    // A note accompanies a successful sign-in: it goes to stderr and leaves the exit code at 0.
    if (!outcome.note.empty())
        std::fprintf(stderr, "%s\n", outcome.note.c_str());
    std::printf("Signed in as %s\n", core.controller().user.displayName.c_str());
    return 0;
}

int logoutCommand(const std::vector<std::string>& args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "usage: cvn logout\n");
        return kUsageError;
    }
    LauncherCore core(commandLineOptions());
    const bool stored = QCoro::waitFor(core.session().hasStoredSession());
    // Having nothing to sign out of counts as success, and the cleanup is not run.
    if (!stored) {
        std::printf("Not signed in.\n");
        return 0;
    }
    QCoro::waitFor(core.session().signOutCleanup());
    std::printf("Signed out.\n");
    return 0;
}

int whoamiCommand(const std::vector<std::string>& args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "usage: cvn whoami\n");
        return kUsageError;
    }
    LauncherCore core(commandLineOptions());
    core.session().startStoredTokenRead();
    QCoro::waitFor(core.session().restoreSession());
    const UserState& user = core.controller().user;
    if (!user.signedIn) {
        std::printf("Not signed in.\n");
        // Unlike logout, this has its own exit code, so a script can test for a session.
        return kNotSignedIn;
    }
    std::printf("%s\n", user.displayName.c_str());
    return 0;
}

} // namespace cvn::cli
