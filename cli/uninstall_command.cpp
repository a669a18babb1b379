/*
 * Removes one game after a confirmation. The arguments give the id, the catalogue gives the record
 * and title, and the install store tells whether there is anything to remove. Only then is the
 * player asked, unless --yes was given, and the controller's uninstall service is run to its end.
 * Refusals and failed lookups return before that service is called.
 */
#include "cli/commands.h"

#include "app/game_maintenance.h"
#include "app/launcher_core.h"
#include "cli/command_line_options.h"
#include "cli/load_games.h"
#include "install/game_folder.h"

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace cvn::cli {
namespace {

// End of input counts as no, so a run without an answer deletes nothing. The match is exact: "yES"
// or "y " is a no too.
bool answeredYes()
{
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

} // namespace

int uninstallCommand(const std::vector<std::string>& args)
{
    std::optional<std::string> gameId;
    bool confirmed = false;
    bool wellFormed = true;
    for (const std::string& arg : args) {
        // The flag may stand before or after the game. A second name, an empty argument or an
        // unknown option makes the call malformed.
        if (arg == "--yes")
            confirmed = true;
        else if (!gameId && !arg.empty() && !arg.starts_with("-"))
            gameId = arg;
        else
            wellFormed = false;
    }
    if (!wellFormed || !gameId) {
        std::fprintf(stderr, "usage: cvn uninstall GAME [--yes]\n");
        return kUsageError;
    }
    LauncherCore core(commandLineOptions());
    const CatalogueFetch fetched = QCoro::waitFor(loadGames(core));
    LauncherController& controller = core.controller();
    const GameRecord* game = controller.findGame(*gameId);
    // A failed fetch does not stop the command by itself; it only changes the message when the
    // game is not found.
    if (!game) {
        if (!fetched.error.empty())
            std::fprintf(stderr, "cvn: the catalogue could not be fetched (%s)\n", fetched.error.c_str());
        else
            std::fprintf(stderr, "cvn: no game \"%s\" in the catalogue\n", gameId->c_str());
        return kFailed;
    }
    // Copied, so the closing message does not depend on the record after the uninstall has run.
    const std::string title = game->title;
    const bool installed = controller.installStore.installedVersion(*gameId).has_value();
    // A chosen folder without an installed version still goes on to the uninstall; only a game
    // with neither stops here.
    if (!installed && !controller.installStore.folderOf(*gameId)) {
        std::printf("%s is not installed.\n", title.c_str());
        return kFailed;
    }
    if (!confirmed) {
        std::printf("Uninstall %s?\n", title.c_str());
        // Names the folder only when a version is installed there.
        if (installed)
            std::printf("This deletes %s.\n",
                        gameFolder(*game, controller.installStore, controller.settings.installDir).c_str());
        std::printf("Type y to uninstall: ");
        // The question has no line end, so without the flush it could stay in the buffer while the
        // program waits for input.
        std::fflush(stdout);
        if (!answeredYes()) {
            std::printf("Nothing was uninstalled.\n");
            return kFailed;
        }
    }
    QCoro::waitFor(controller.services.uninstallGame(*gameId));
    const UninstalledNotice notice = uninstalledNotice(title);
    std::printf("%s: %s\n", notice.title.c_str(), notice.message.c_str());
    return 0;
}

} // namespace cvn::cli
